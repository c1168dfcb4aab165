// Which changes of a control run its handler, seen in what reaches the programmer.
#include "Backend.h"
#include "Expected.h"
#include "FormFixture.h"

#include "sim/ZorvaSim.h"

#include <QAbstractButton>
#include <QTest>

namespace {

// Opens and shows a form before each test, because the mouse clicks aim at positions that depend
// on the laid-out size of the widgets.
class UiEventRules : public TFormFixture {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        CreateForm().show();
    }
};

// The operation byte goes out as a write of its own and its operand as the next, so one run of a
// pull or level handler counts as two writes.
const TWrite kOpPullSet{0x15};
const TWrite kOpDriveSet{0x20};

TEST_F(UiEventRules, CheckBoxReportsEveryChangeByProgramOrOperator) {
    QCheckBox* box = Form().ui.CheckVDD;
    size_t mark = Mark();
    box->setChecked(true);
    // back() picks the power word, which comes after the level and the pause.
    EXPECT_EQ(WritesSince(mark).back(), (TWrite{0x21, 0x80, 0x80, 0x87, 0x94})) << "VDD on";
    mark = Mark();
    box->setChecked(true);
    EXPECT_EQ(WritesSince(mark), TWrites{}) << "set to the state it has";
    // On the glyph: the style takes clicks on the glyph and the caption only.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
    EXPECT_EQ(WritesSince(mark), TWrites{kVddOff});
    EXPECT_FALSE(box->isChecked());
}

TEST_F(UiEventRules, RadioReportsOnlyBecomingChecked) {
    const size_t mark = Mark();
    Form().ui.RadioDPullU->setChecked(true);
    EXPECT_EQ(WritesSince(mark), (TWrites{kOpPullSet, {0x82}})) << "one run, not one per radio";
    Form().ui.RadioDPullU->setChecked(false); // no effect on an exclusive radio
    QTest::mouseClick(Form().ui.RadioDPullU, Qt::LeftButton);
    EXPECT_EQ(WritesSince(mark).size(), 2u) << "a click on the checked radio";
    QTest::mouseClick(Form().ui.RadioCPullD, Qt::LeftButton);
    // 0x86 carries both pins: D still pulled up (2) and C now pulled down (1 << 2).
    EXPECT_EQ(WritesSince(mark), (TWrites{kOpPullSet, {0x82}, kOpPullSet, {0x86}}));
}

TEST_F(UiEventRules, ComboReportsOnlyTheOperatorsChoice) {
    const size_t mark = Mark();
    // Silent, but not lost: the pair sent for C below also carries D, 0xC0 + (2 << 2) + 3 = 0xCB.
    Form().ui.ComboBoxD->setCurrentIndex(2);
    EXPECT_EQ(WritesSince(mark), TWrites{}) << "set by program";
    Form().ui.ComboBoxC->setFocus();
    QTest::keyClick(Form().ui.ComboBoxC, Qt::Key_Down); // the operator picks "0"
    EXPECT_EQ(Form().ui.ComboBoxC->currentIndex(), 1);
    EXPECT_EQ(WritesSince(mark), (TWrites{kOpDriveSet, {0xCB}}));
}

TEST_F(UiEventRules, SpinEditReportsEveryNewLevel) {
    TSpinEdit* spin = Form().ui.SpinEditVDD;
    const size_t mark = Mark();
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_Up); // 3100 mV
    const TWrites writes = WritesSince(mark);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0][0], 0x13) << "opDacSet";
    EXPECT_EQ(writes[1], (TWrite{0x12, 0x8F, 0xF2})) << "the 10 ms pause";
    // Joins the operands again, masking off the top bits: 0x90 and 0xE4 give (16 << 7) | 100 =
    // 2148, the code of 3100 mV.
    EXPECT_EQ(zsim_dac_code(0), ((writes[0][1] & 0x1F) << 7) | (writes[0][2] & 0x7F));
    QTest::keyClick(spin, Qt::Key_Backspace); // "310": below the range, no level
    EXPECT_EQ(WritesSince(mark).size(), 2u);
    // 3101 is no multiple of the step but a whole number in the range, so another level and pause
    // go out.
    QTest::keyClick(spin, Qt::Key_1); // "3101"
    EXPECT_EQ(WritesSince(mark).size(), 4u);
}

TEST_F(UiEventRules, LedGroupReportsEveryChangeOfItsItem) {
    TRadioGroup* led = Form().ui.RadioGroupLED;
    const size_t mark = Mark();
    // Unlike a combo, the group reports a change by program too, provided the item really changes.
    led->SetItemIndex(2);
    EXPECT_EQ(zsim_led(), 2);
    led->SetItemIndex(2);
    QTest::mouseClick(led->ItemButton(2), Qt::LeftButton);
    EXPECT_EQ(WritesSince(mark).size(), 1u) << "the selected item again";
    QTest::mouseClick(led->ItemButton(0), Qt::LeftButton);
    EXPECT_EQ(WritesSince(mark).back(), kLedNone);
    EXPECT_EQ(zsim_led(), 0);
}

TEST_F(UiEventRules, ReloadButtonRunsTheOpenSequence) {
    const size_t mark = Mark();
    QTest::mouseClick(Form().ui.Button_Configure, Qt::LeftButton);
    const auto calls = CallsSince(mark);
    // The connection open is released, switched off and reset, then closed.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              (std::vector<std::string>{SimCalls().write, SimCalls().write, SimCalls().write,
                                        SimCalls().close}));
    const TWrites writes = WritesSince(mark);
    // Looks for the reset word among all the writes, so the check does not depend on its place in
    // the sequence.
    EXPECT_NE(std::find(writes.begin(), writes.end(), kResetWord), writes.end());
}

} // namespace
