/*
 * Checks that the radio group emits ItemIndexChanged only when a different item becomes selected,
 * by program or by mouse click. Each test starts from a shown group with item 0 selected and an
 * empty spy. Reported() drains the spy, so each expectation covers just the signals since the
 * previous call.
 */
#include "ui/widgets/RadioGroup.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class UiRadioGroup : public ::testing::Test {
  protected:
    void SetUp() override {
        group.SetItems({"None", "Yellow", "Red"});
        group.SetItemIndex(0);
        group.show();
        // The spy is connected from construction on, so the selection of item 0 above may already
        // be recorded; a test must not see it.
        spy.clear();
    }
    // Every index the group reported since the last call.
    std::vector<int> Reported() {
        std::vector<int> indexes;
        for (const QList<QVariant>& args : spy)
            indexes.push_back(args.at(0).toInt());
        spy.clear();
        return indexes;
    }

    TRadioGroup group;
    QSignalSpy spy{&group, &TRadioGroup::ItemIndexChanged};
};

TEST_F(UiRadioGroup, ItemsAndStartIndex) {
    EXPECT_EQ(group.Items(), QStringList({"None", "Yellow", "Red"}));
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_TRUE(group.ItemButton(0)->isChecked());
}

TEST_F(UiRadioGroup, ProgramChangeReportsOnlyANewSelection) {
    group.SetItemIndex(2);
    EXPECT_EQ(Reported(), std::vector<int>{2});
    EXPECT_EQ(group.ItemIndex(), 2);
    group.SetItemIndex(2);
    EXPECT_TRUE(Reported().empty());
    group.SetItemIndex(0);
    EXPECT_EQ(Reported(), std::vector<int>{0});
}

TEST_F(UiRadioGroup, OperatorClickReportsOnlyANewSelection) {
    QTest::mouseClick(group.ItemButton(1), Qt::LeftButton);
    EXPECT_EQ(Reported(), std::vector<int>{1});
    QTest::mouseClick(group.ItemButton(1), Qt::LeftButton);
    EXPECT_TRUE(Reported().empty());
    EXPECT_EQ(group.ItemIndex(), 1);
}

TEST_F(UiRadioGroup, ClearingTheSelectionIsQuiet) {
    group.SetItemIndex(-1);
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_TRUE(Reported().empty());
    // Item 0 was selected before the clear too, yet it is reported: after -1 it counts as new.
    group.SetItemIndex(0);
    EXPECT_EQ(Reported(), std::vector<int>{0});
}

} // namespace
