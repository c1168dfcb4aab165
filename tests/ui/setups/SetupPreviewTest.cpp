// The preview of a setup's changes: one line per change in the order it goes out, the
// limit that demands one named, and Cancel the default, so Enter sends nothing.
#include "link/SetupFile.h"
#include "ui/setups/SetupPreview.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TSetup Parsed(const char* text) {
    const TSetupLoad load = ParseSetup(text, "t.toml");
    // EXPECT, since ASSERT needs a function that returns void; a text that does not parse fails
    // the test with the parser's errors and goes on with a default setup.
    EXPECT_TRUE(load.setup.has_value()) << testing::PrintToString(load.errors);
    return load.setup.value_or(TSetup{});
}

QStringList Items(const QListWidget* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

TEST(UiSetupPreview, ListsTheChangesWithTheLimitThatDemandsThem) {
    const TSetup setup = Parsed("name = \"P\"\nnote = \"rev B\"\n[vdd]\nmv = 3300\n"
                                "[limits]\nvdd_max_mv = 3600\n");
    TBenchState from;
    from.settings.vddOn = true;
    from.settings.vddMillivolts = 5000;
    // The bench stands at 5000 mV, above the limit of 3600 mV, so the limit first takes VDD off
    // and down to 3600; only then comes the setup's own 3300, which names no limit.
    TSetupPreview preview(setup, SetupChanges(from, setup));
    EXPECT_EQ(Items(preview.Changes()).join(u'|').toStdString(),
              "VDD off (the setup \"P\" limit of 3600 mV)|VDD 3600 mV (the setup \"P\" limit of "
              "3600 mV)|VDD 3300 mV");
    const auto* intro = preview.findChild<QLabel*>("SetupPreviewIntro");
    ASSERT_NE(intro, nullptr);
    EXPECT_EQ(intro->text().toStdString(),
              "Applying the setup \"P\" sets its limits and sends these 3 changes, in this order:");
    EXPECT_EQ(preview.findChild<QLabel*>("SetupPreviewNote")->text().toStdString(), "rev B");
}

TEST(UiSetupPreview, NothingToChangeSaysSo) {
    const TSetup setup = Parsed("name = \"P\"\n");
    // The setup is compared with its own state, so the list of changes is empty.
    TSetupPreview preview(setup, SetupChanges(setup.state, setup));
    EXPECT_EQ(preview.Changes()->count(), 0);
    EXPECT_TRUE(preview.findChild<QLabel*>("SetupPreviewIntro")
                    ->text()
                    .startsWith(QStringLiteral("The bench already stands as the setup \"P\"")));
}

TEST(UiSetupPreview, CancelIsTheDefaultAndOnlyApplyAccepts) {
    const TSetup setup = Parsed("name = \"P\"\n[vdd]\nmv = 3300\non = true\n");
    struct TCase {
        const char* what;
        std::function<void(TSetupPreview&)> act;
        int result;
    };
    // Return is sent to the dialog itself, so it presses whichever button is the default; that is
    // how the test shows that Enter does not apply.
    const TCase cases[] = {
        {"Enter", [](TSetupPreview& p) { QTest::keyClick(&p, Qt::Key_Return); }, QDialog::Rejected},
        {"Escape", [](TSetupPreview& p) { QTest::keyClick(&p, Qt::Key_Escape); }, QDialog::Rejected},
        {"Cancel", [](TSetupPreview& p) { p.CancelButton()->click(); }, QDialog::Rejected},
        {"Apply", [](TSetupPreview& p) { p.ApplyButton()->click(); }, QDialog::Accepted},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TSetupPreview preview(setup, SetupChanges(TBenchState{}, setup));
        EXPECT_TRUE(preview.CancelButton()->isDefault());
        EXPECT_FALSE(preview.ApplyButton()->isDefault());
        // Rejected is 0, which a new dialog already holds as its result; with -1 set first, a key
        // that did nothing cannot pass for a rejection.
        preview.setResult(-1);
        // show() returns at once, where exec() would wait for the answer that the next line gives.
        preview.show();
        c.act(preview);
        EXPECT_EQ(preview.result(), c.result);
    }
}

} // namespace
