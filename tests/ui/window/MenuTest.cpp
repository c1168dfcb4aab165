// The menu bar's commands and their keys, About, and a tooltip on every control.
#include "WindowFixture.h"

#include "resources/FpgaImageSource.h"
#include "sim/ZorvaSim.h"
#include "ui/dialogs/About.h"
#include "ui/eventlog/EventLog.h"
#include "ui/eventlog/EventLogWindow.h"
#include "link/OperatorTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using TTexts = std::vector<std::string>;

// The text keeps its ampersand, so a moved mnemonic fails the comparison just as a changed word
// does. The shortcut is in Qt's portable form, such as Ctrl+Q, and empty when the action has none.
struct TMenuEntry {
    std::string text;
    std::string shortcut;
};

using UiMenu = TWindowFixture;

// Separators are left out, so the expected lists hold commands alone and moving a separator does
// not fail the test. The menu is dereferenced unchecked, so each action on the bar must carry a
// menu.
std::vector<TMenuEntry> Entries(const QMenu* menu) {
    std::vector<TMenuEntry> entries;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            entries.push_back({action->text().toStdString(),
                               action->shortcut().toString().toStdString()});
    return entries;
}

TEST_F(UiMenu, MenusCommandsAndKeys) {
    const QMenuBar* bar = Form().MenuBar();
    ASSERT_NE(bar, nullptr);
    TTexts titles;
    std::vector<std::vector<TMenuEntry>> menus;
    for (const QAction* action : bar->actions()) {
        titles.push_back(action->text().toStdString());
        menus.push_back(Entries(action->menu()));
    }
    EXPECT_EQ(titles, (TTexts{"&File", "T&arget", "&View", "&Tools", "&Help"}));
    // This has to stop the test on a mismatch, because the loops below index menus and titles by
    // the position in the expected list.
    ASSERT_EQ(menus.size(), 5u);
    const std::vector<std::vector<TMenuEntry>> expected{
        {{"&Open setup...", ""}, {"Save setup &as...", ""}, {"Recent se&tups", ""},
         {"&Record...", ""}, {"&Stop recording", ""}, {"&Export history...", ""},
         {"O&pen recording...", ""}, {"&Quit", "Ctrl+Q"}},
        {{"Power &up", "F7"}, {"Power &down", "F8"}},
        {{"&History", "Ctrl+H"}, {"&Event log", "Ctrl+L"}},
        {{"&Self-test...", ""}},
        {{"&About", ""}},
    };
    for (size_t m = 0; m < expected.size(); ++m) {
        // Fatal for the same reason as the check on the number of menus: the inner loop reads
        // menus[m][i] up to the expected length.
        ASSERT_EQ(menus[m].size(), expected[m].size()) << titles[m];
        for (size_t i = 0; i < expected[m].size(); ++i) {
            EXPECT_EQ(menus[m][i].text, expected[m][i].text);
            EXPECT_EQ(menus[m][i].shortcut, expected[m][i].shortcut) << menus[m][i].text;
        }
    }
}

TEST_F(UiMenu, F5ReloadsAsTheButtonDoes) {
    // Qt matches a window's shortcuts while that window is active, so the key press has to wait
    // until it is shown and active.
    Form().show();
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    // With VDD on, the reload has a supply to release, which is what puts the "VDD switched off"
    // line into the log.
    Form().ui.CheckVDD->click();
    // Discards the events of the start and of the click, leaving the reload's own for the next
    // call.
    TakeEventTexts();
    const size_t mark = Mark();
    QTest::keyClick(&Form(), Qt::Key_F5);
    const TTexts texts = TakeEventTexts();
    EXPECT_EQ(texts.size(), 5u);
    // Four texts are the least the slice below needs. The exact count of five is checked without
    // stopping, so a surplus event still lets the first four be compared.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(TTexts(texts.begin(), texts.begin() + 4),
              (TTexts{"Reload", "VDD switched off: released before reopening",
                      "released before reopening: every pin released, VDD and VPP off, the "
                      "programmer reset",
                      "connection closed: Reload"}));
    // Searching backwards from position 0 can match at the start alone, so this is a prefix test.
    // What follows "via " is left open.
    EXPECT_EQ(texts.back().rfind("connected: A6041234 via ", 0), 0u) << texts.back();
    EXPECT_FALSE(Form().ui.CheckVDD->isChecked());
    // The bring-up's calls: the library's open and the FPGA's configuration.
    const std::vector<std::string> calls = CallsSince(mark);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FT_Open"), calls.end());
    EXPECT_EQ(Form().ui.StaticTextSN->text(), kDefaultSerialLabel);
}

TEST_F(UiMenu, QuitClosesWithTheShutdown) {
    const size_t mark = Mark();
    Form().findChild<QAction*>("ActionQuit")->trigger();
    EXPECT_TRUE(Form().ShutdownDone());
    // The order matters here: first the pins are released, then the power goes off, then the reset
    // is sent. Since the mark was taken just before the trigger, writes from bringing up the
    // programmer do not count.
    EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));
}

TEST_F(UiMenu, EventLogOpensFromTheViewMenu) {
    Form().findChild<QAction*>("ActionEventLog")->trigger();
    auto* window = Form().findChild<TEventLogWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // The window must list the events logged before it was opened, not just those that come later.
    EXPECT_EQ(window->List()->count(), Form().EventLog().Lines().size());
}

TEST_F(UiMenu, AboutNamesVersionBridgeImageSerialAndLicence) {
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"))
                    .match(QLatin1String(TesterBuildDate()))
                    .hasMatch())
        << TesterBuildDate();
    const std::string image = DescribeFpgaImage(*Form().FpgaImage());
    // Builds the whole expected text with the programmer line as its one variable part.
    // ZORVA_VERSION is joined to its neighbours as adjacent string literals, so it has to be
    // defined as a quoted literal.
    const auto expected = [&](const std::string& programmer) {
        return "ZORVA tester " ZORVA_VERSION "\nBuilt " + std::string(TesterBuildDate()) +
               "\nBridge: D2XX (libftd2xx.so)\nFPGA image: " + image + "\nProgrammer: " +
               programmer + "\nLicence: All rights reserved.";
    };
    QDialog* box = Form().ShowAbout();
    ASSERT_NE(box, nullptr);
    const auto* text = box->findChild<QLabel*>("AboutText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(),
              expected("A6041234 (the window's \"ZORVA SN: 041234\" is this serial without its "
                       "leading A6)"));
    box->close();

    // Closing the device may change the programmer line and nothing else: the same lambda still
    // expects the bridge and the image to be named.
    Form().CloseDevice();
    box = Form().ShowAbout();
    EXPECT_EQ(box->findChild<QLabel*>("AboutText")->text().toStdString(), expected("not connected"));
    box->close();
}

TEST_F(UiMenu, AboutBeforeAnythingWasLoaded) {
    // The last three values are left default-constructed, and each must turn into its own wording
    // instead of a blank line.
    EXPECT_EQ(AboutText({QStringLiteral("1.2.3"), QStringLiteral("2026-01-02"), {}, {}, {}}),
              "ZORVA tester 1.2.3\nBuilt 2026-01-02\nBridge: none loaded yet\nFPGA image: none "
              "chosen yet\nProgrammer: not connected\nLicence: All rights reserved.");
}

// Every control the operator can use or read carries a tooltip; the supply controls
// name their ranges.
TEST_F(UiMenu, EveryControlHasATooltip) {
    int controls = 0;
    // The layout's widgets: those on its area, and those in its plain panels.
    for (QWidget* widget : Form().LayoutArea()->findChildren<QWidget*>()) {
        // The class name is compared exactly because QLabel derives from QFrame: a qobject_cast
        // would take the labels for frames and skip them.
        const bool frame = widget->metaObject()->className() == QByteArray("QFrame");
        // A widget whose parent is neither the layout area nor a plain frame is a piece of another
        // control, such as the line edit inside a spin box. The control itself answers for the
        // tooltip.
        const bool ownPart = widget->parentWidget() != Form().LayoutArea() &&
                             widget->parentWidget()->metaObject()->className() != QByteArray("QFrame");
        if (frame || ownPart || widget->isWindow())
            continue;
        ++controls;
        EXPECT_FALSE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
    }
    // The 59 are 19 controls outside the pin rows plus, for each of the 8 pins, a label, a combo
    // box and three radio buttons: 19 + 8 * 5. The count keeps the filter above from passing by
    // skipping too much, and has to follow when a control is added.
    EXPECT_EQ(controls, 59) << "every widget of the layout but its eleven frames";
    const std::pair<QWidget*, const char*> ranges[] = {
        {Form().ui.CheckVDD, "1800 to 5500 mV"},   {Form().ui.SpinEditVDD, "1800 to 5500"},
        {Form().ui.CheckVpp, "5000 to 20000 mV"},  {Form().ui.SpinEditVpp, "5000 to 20000"},
        {Form().ui.ComboBoxP, "Z (not driven), 0 or 1"},
    };
    for (const auto& [widget, range] : ranges)
        EXPECT_TRUE(widget->toolTip().contains(QLatin1String(range)))
            << widget->objectName().toStdString() << ": " << widget->toolTip().toStdString();
    // Choosing a level for P affects VPP, so its tooltip has to say so, while R's must not mention
    // VPP.
    EXPECT_TRUE(Form().ui.ComboBoxP->toolTip().contains(QStringLiteral("switches VPP off")));
    EXPECT_FALSE(Form().ui.ComboBoxR->toolTip().contains(QStringLiteral("VPP")));
}

} // namespace
