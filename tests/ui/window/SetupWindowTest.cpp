// Setups in the window against the simulator: a file is checked whole and its changes
// shown before anything is sent; Apply sends exactly what was shown, Cancel and a bad file
// nothing; the limits narrow the supply fields; the title, tooltips and recent list follow
// the setup; its power-up goes out byte for byte with each step in the event log.
#include "WindowFixture.h"

#include "link/SetupFile.h"
#include "ui/dialogs/Questions.h"
#include "ui/history/HistoryChart.h"
#include "ui/history/HistoryWindow.h"
#include "ui/setups/RecentSetups.h"
#include "ui/setups/SetupPreview.h"
#include "ui/widgets/SpinEdit.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace {

using TTexts = std::vector<std::string>;
using UiSetup = TWindowFixture;

// D, given as a plain string, only gets a name, while the table for C also sets a level and a
// pull. The levels stay inside the limits, 3300 of 3600 mV for VDD and 9000 of 13000 for VPP. The
// "on = true" of [vdd] must stay the first in the text: the power-up test replaces the first one
// it finds, nine characters long, to open the setup with VDD off and leave the power-up's own
// steps alone.
const char* const kSetupText = R"(name = "PIC16 3V3"
led = "yellow"
[vdd]
mv = 3300
on = true
[pins]
D = "MCLR"
C = { name = "PGC", level = "0", pull = "down" }
T = "OSC1"
[limits]
vdd_max_mv = 3600
vpp_max_mv = 13000
never_driven = ["T"]
[power]
up = [{ supply = "VDD", on = true }, { wait_ms = 1 }, { pin = "C", level = "0" },
      { supply = "VPP", on = true, mv = 9000 }]
)";

// VPP 9000 mV through the simulator's default calibration (25 + 188 per volt): 1717.
const TWrite kVppDac9000mV{0x13, 0xAD, 0xB5};

// The file dialog and the preview are replaced by functions that answer from the members: chosen_
// is the path picked, apply_ the answer to the preview. Each preview adds the setup's name to
// asked_, so an empty asked_ means that no preview came up, while shown_ keeps the lines of the
// latest one only. A test that has already opened a file clears asked_ before it counts again.
class SetupWindow : public TWindowFixture {
  protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        SetFileToOpenFunction([this](const QString&) { return QString::fromStdString(chosen_); });
        SetApplySetupFunction([this](const TSetup& setup, const std::vector<TSetupChange>& changes) {
            asked_.push_back(setup.name);
            shown_ = SetupChangeLines(setup, changes);
            return apply_;
        });
    }
    void TearDown() override {
        SetFileToOpenFunction({});
        SetApplySetupFunction({});
        TWindowFixture::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = PathFor(name);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // File > Open setup..., the operator choosing path and answering the preview.
    void OpenByMenu(const std::string& path, bool apply) {
        // Both answers are set first, because the file and the preview are asked for before
        // trigger() returns.
        chosen_ = path;
        apply_ = apply;
        Form().findChild<QAction*>("ActionOpenSetup")->trigger();
    }
    std::string chosen_;
    bool apply_ = false;
    std::vector<std::string> asked_;
    QStringList shown_;
};

TEST_F(SetupWindow, ApplySendsWhatThePreviewListedInItsOrder) {
    const std::string path = Write("pic.toml", kSetupText);
    TakeEventTexts();
    const size_t mark = Mark();
    OpenByMenu(path, true);
    EXPECT_EQ(asked_, TTexts{"PIC16 3V3"});
    // D and T have names but no level in the file, so they make no change and are not listed. In
    // the writes below, 0x20 and 0xC8 drive pin C to 0, as the power-up test shows; 0x15 and 0x84
    // before them are its pull-down.
    EXPECT_EQ(shown_.join(u'|').toStdString(),
              "LED yellow|VDD 3300 mV|VDD on at 3300 mV|pin C (PGC) pull-down|pin C (PGC) driven to 0");
    // The level goes out with VDD's switch-on, once.
    EXPECT_EQ(WritesSince(mark), (TWrites{kLedYellow, kVddDac3300mV, kSupplyPause, kVddOnWord,
                                          {0x15}, {0x84}, {0x20}, {0xC8}}));
    const std::string why = ": setup \"PIC16 3V3\"";
    // Each listed change is logged once with the setup as its reason, so there are five lines
    // although VDD's level goes out together with its switch-on.
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"LED yellow" + why, "VDD 3300 mV" + why, "VDD on at 3300 mV" + why,
                      "pin C (PGC) pull-down" + why, "pin C (PGC) driven to 0" + why}));
    ASSERT_TRUE(Form().Setup().has_value());
    EXPECT_EQ(Form().Setup()->name, "PIC16 3V3");
    EXPECT_TRUE(Form().ui.CheckVDD->isChecked());
    EXPECT_EQ(Form().windowTitle().toStdString(), "ZORVA tester \u2014 PIC16 3V3 \u2014 A6041234");
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(SetupWindow, CancelSendsNothingAndKeepsTheWindowAsItWas) {
    const std::string path = Write("pic.toml", kSetupText);
    const TBenchState before = Form().Bench().State();
    const QString title = Form().windowTitle();
    const size_t mark = Mark();
    OpenByMenu(path, false);
    EXPECT_EQ(asked_, TTexts{"PIC16 3V3"}) << "the preview was shown";
    EXPECT_EQ(WritesSince(mark), TWrites{});
    EXPECT_TRUE(Form().Bench().State() == before);
    EXPECT_FALSE(Form().Setup().has_value());
    EXPECT_EQ(Form().windowTitle(), title);
    EXPECT_EQ(title.toStdString(), "ZORVA tester \u2014 A6041234");
    // The field keeps its full range: the setup's limit of 3600 mV was not taken over.
    EXPECT_EQ(Form().ui.SpinEditVDD->MaxValue(), kVddMaxMillivolts);
    EXPECT_FALSE(Form().findChild<QAction*>("ActionPowerUp")->isEnabled());
}

// Each bad file: its faults listed with file, line and column, no preview, nothing sent,
// the bench and the window as they were.
TEST_F(UiSetup, BadFilesSendNothingAndListTheirFaults) {
    struct TCase {
        const char* name;
        const char* text;
        const char* fault; // the listed line, after the path
    };
    // Each fault is the start of what follows the path: the line, and in some cases the column.
    // The last file is well formed and breaks only its own limit, 5000 mV asked against 3600, in
    // the step on its fifth line.
    const TCase cases[] = {
        {"syntax", "name = \"X\"\n[vdd\nmv = 3300\n", ":2:"},
        {"unknown key", "name = \"X\"\ncolour = \"red\"\n", ":2:1: "},
        {"no such pin", "name = \"X\"\n[pins]\nQ = \"CLK\"\n", ":3:1: "},
        {"level out of range", "name = \"X\"\n[vdd]\nmv = 9000\n", ":3:"},
        {"step above the limit",
         "name = \"X\"\n[limits]\nvdd_max_mv = 3600\n[power]\nup = [{ supply = \"VDD\", on = "
         "true, mv = 5000 }]\n",
         ":5:"},
    };
    // This test uses the plain fixture with a preview function of its own, which fails the test
    // when reached. It answers yes, so a bad file that got this far could show up in the writes as
    // well.
    SetApplySetupFunction([](const TSetup&, const std::vector<TSetupChange>&) {
        ADD_FAILURE() << "a bad file reached the preview";
        return true;
    });
    // VDD is switched on first so that the bench differs from its starting state; otherwise a
    // refused file that reset the bench would go unseen.
    Form().ui.CheckVDD->click();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathFor(std::string(c.name) + ".toml");
        std::ofstream(path, std::ios::binary) << c.text;
        const TBenchState before = Form().Bench().State();
        const size_t mark = Mark();
        EXPECT_FALSE(Form().OpenSetupFile(path));
        EXPECT_EQ(WritesSince(mark), TWrites{});
        EXPECT_TRUE(Form().Bench().State() == before);
        EXPECT_FALSE(Form().Setup().has_value());
        const TTexts messages = TakeMessages();
        ASSERT_EQ(messages.size(), 1U);
        const std::string& text = messages[0];
        EXPECT_EQ(text.rfind("The setup " + path + " was not applied; nothing was sent:\n" + path +
                                 c.fault,
                             0),
                  0U)
            << text;
        // Exactly the reader's own list.
        const TSetupLoad load = LoadSetupFile(path);
        // The message's first line ends at its first line break and the errors follow, one to a
        // line. A break put before each error here makes the two texts comparable from that point
        // on.
        std::string listed;
        for (const std::string& error : load.errors)
            listed += "\n" + error;
        EXPECT_EQ(text.substr(text.find('\n')), listed);
    }
    SetApplySetupFunction({});
}

// The limits narrow the fields: a level above them never leaves the window, and the
// bench refuses one that comes past the field, naming the limit and the setup.
TEST_F(SetupWindow, TheLimitsNarrowTheSupplyFields) {
    OpenByMenu(Write("pic.toml", kSetupText), true);
    TSpinEdit* vdd = Form().ui.SpinEditVDD;
    EXPECT_EQ(vdd->MaxValue(), 3600);
    EXPECT_EQ(Form().ui.SpinEditVpp->MaxValue(), 13000);
    // Only the upper ends move: the least VDD is still 1800 mV, as the tooltip's range shows.
    EXPECT_EQ(vdd->MinValue(), kVddMinMillivolts);
    EXPECT_TRUE(vdd->toolTip().contains(QStringLiteral("1800 to 3600"))) << vdd->toolTip().toStdString();
    EXPECT_TRUE(Form().ui.CheckVpp->toolTip().contains(QStringLiteral("5000 to 13000 mV")));
    TakeEventTexts();
    struct TCase {
        const char* typed;
        TWrites sent;
        TTexts told;
    };
    // The last two bytes carry the code in seven-bit halves with the top bit set: 2420 is 18 * 128
    // + 116, so 0x80 + 18 gives 0x92 and 0x80 + 116 gives 0xF4. kVppDac9000mV is built alike, 1717
    // being 13 * 128 + 53, but with 0x20 more in its middle byte: 0xAD, then 0xB5.
    const TCase cases[] = {
        {"3700", {}, {"refused: VDD 3700 mV is above the setup \"PIC16 3V3\" limit of 3600 mV"}},
        {"3500", {{0x13, 0x92, 0xF4}, kSupplyPause}, {"VDD 3500 mV"}}, // code 2420
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // The field is emptied and typed into as an operator would do it, and leaving it commits
        // the value. The mark is taken before the digits, so a write for a half-typed 3, 35 or 350
        // would be counted too.
        vdd->setFocus();
        QTest::keyClick(vdd, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(vdd, Qt::Key_Backspace);
        const size_t mark = Mark();
        QTest::keyClicks(vdd, c.typed);
        QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(vdd, &leave);
        EXPECT_EQ(WritesSince(mark), c.sent);
        EXPECT_EQ(TakeEventTexts(), c.told);
    }
    const size_t benchMark = Mark();
    // This goes round the field: the bench checks the limit itself, returns false and sends
    // nothing, so a caller that never touches the field is held to the limit as well.
    EXPECT_FALSE(Form().Bench().SetSupplyLevel(TSupply::Vdd, 3700));
    EXPECT_EQ(WritesSince(benchMark), TWrites{});
    EXPECT_EQ(TakeEventTexts(),
              TTexts{"refused: VDD 3700 mV is above the setup \"PIC16 3V3\" limit of 3600 mV"});
}

TEST_F(SetupWindow, PowerUpGoesOutStepByStepWithEachStepLogged) {
    QAction* up = Form().findChild<QAction*>("ActionPowerUp");
    ASSERT_NE(up, nullptr);
    EXPECT_FALSE(up->isEnabled()) << "no setup open";
    EXPECT_FALSE(Form().findChild<QAction*>("ActionPowerDown")->isEnabled());
    // Applied with VDD off, so the power-up has it to switch on.
    OpenByMenu(Write("pic.toml", std::string(kSetupText)
                                     .replace(std::string(kSetupText).find("on = true"), 9,
                                              "on = false")),
               true);
    ASSERT_TRUE(up->isEnabled());
    TakeEventTexts();
    const size_t mark = Mark();
    up->trigger();
    // Step 1 gives no level, so VDD goes on at the setup's 3300 mV; step 4 brings its own 9000.
    // The wait sends nothing: pin C's bytes follow VDD's switch-on directly.
    EXPECT_EQ(WritesSince(mark), (TWrites{kVddDac3300mV, kSupplyPause, kVddOnWord, {0x20}, {0xC8},
                                          kVppDac9000mV, kSupplyPause, kVppOnWord}));
    // Each step is announced first, and what it changes on the bench is logged after it; step 4
    // adds two lines, the level and the switch-on. The wait adds none, and neither does step 3:
    // pin C already stood at 0 from applying the setup, though its bytes are sent again.
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"power-up step 1 of 4: VDD on at 3300 mV", "VDD on at 3300 mV",
                      "power-up step 2 of 4: wait 1 ms",
                      "power-up step 3 of 4: pin C driven to 0",
                      "power-up step 4 of 4: VPP on at 9000 mV", "VPP 9000 mV",
                      "VPP on at 9000 mV"}));
    EXPECT_TRUE(TakeMessages().empty());

    const size_t downMark = Mark();
    Form().findChild<QAction*>("ActionPowerDown")->trigger();
    // The default power-down: every pull and pin released, both supplies off, the reset.
    const TWrites down = WritesSince(downMark);
    ASSERT_FALSE(down.empty());
    EXPECT_EQ(down.back(), kResetWord);
    EXPECT_FALSE(Form().ui.CheckVDD->isChecked());
    EXPECT_FALSE(Form().ui.CheckVpp->isChecked());
}

TEST_F(SetupWindow, PinNamesInTheTooltipsAndTheEventLogOnceASetupIsOpen) {
    EXPECT_TRUE(Form().ui.ComboBoxD->toolTip().startsWith(QStringLiteral("Pin D's output")));
    OpenByMenu(Write("pic.toml", kSetupText), true);
    EXPECT_TRUE(Form().ui.ComboBoxD->toolTip().startsWith(QStringLiteral("Pin D (MCLR)'s output")))
        << Form().ui.ComboBoxD->toolTip().toStdString();
    EXPECT_EQ(Form().ui.RadioCPullD->toolTip().toStdString(), "Pin C (PGC): pull-down.");
    EXPECT_EQ(Form().ui.RadioLPullU->toolTip().toStdString(), "Pin L: pull-up.") << "no name";
    // And in the event log.
    TakeEventTexts();
    Choose(Form().ui.ComboBoxD, 2);
    Form().ui.RadioLPullU->click();
    EXPECT_EQ(TakeEventTexts(), (TTexts{"pin D (MCLR) driven to 1", "pin L pull-up"}));
    // And on the History's lanes.
    EXPECT_EQ(Form().History().Chart().LaneLabel(0).toStdString(), "D (MCLR)");
    EXPECT_EQ(Form().History().Chart().LaneLabel(3).toStdString(), "L");
}

// Opened files, newest first, five at most, in the config folder and the File menu.
TEST_F(SetupWindow, RecentSetupsKeepTheFiveNewestInTheConfigFolder) {
    std::vector<std::string> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(Write("s" + std::to_string(i) + ".toml", kSetupText));
    // Every preview is cancelled, and the files are remembered all the same: opening counts, not
    // applying.
    for (const std::string& path : paths)
        OpenByMenu(path, false);
    // After six files the list holds 5, 4, 3, 2, 1, and file 0 has dropped out. Opening 2 again
    // moves it to the front instead of listing it twice: 2, 5, 4, 3, 1.
    OpenByMenu(paths[2], false);
    const TTexts expected{paths[2], paths[5], paths[4], paths[3], paths[1]};
    EXPECT_EQ(Form().RecentSetups().Paths(), expected);
    EXPECT_EQ(ReadFile(PathFor("config/zorva-tester/recent-setups")),
              paths[2] + "\n" + paths[5] + "\n" + paths[4] + "\n" + paths[3] + "\n" + paths[1] +
                  "\n");
    const QMenu* recent = Form().findChild<QMenu*>("MenuRecentSetups");
    ASSERT_NE(recent, nullptr);
    TTexts listed;
    for (const QAction* action : recent->actions())
        listed.push_back(action->text().toStdString());
    EXPECT_EQ(listed, expected);
    // A pick from the list opens it as File > Open setup... does: the preview first.
    asked_.clear();
    apply_ = true;
    const size_t mark = Mark();
    // The second entry is file 5, which moves to the front in its turn: 5, 2, 4, 3, 1.
    recent->actions()[1]->trigger();
    EXPECT_EQ(asked_, TTexts{"PIC16 3V3"});
    EXPECT_EQ(WritesSince(mark).front(), kLedYellow);
    EXPECT_EQ(Form().RecentSetups().Paths().front(), paths[5]);
    // A new window reads the same list.
    NewWindow();
    EXPECT_EQ(Form().RecentSetups().Paths(),
              (TTexts{paths[5], paths[2], paths[4], paths[3], paths[1]}));
}

// At the start the last setup is offered; No sends nothing, and Yes shows the preview.
TEST_F(SetupWindow, TheLastSetupIsOfferedAtTheStartNeverAppliedUnasked) {
    const std::string path = Write("pic.toml", kSetupText);
    Form().OfferLastSetup();
    EXPECT_TRUE(asked_.empty()) << "nothing remembered, nothing offered";
    // Cancelled, yet remembered, which is enough for the file to be offered later. The new window
    // then stands for the next start.
    OpenByMenu(path, false);
    asked_.clear();
    NewWindow();
    struct TCase {
        bool yes;
        bool apply;
        TTexts previews;
        bool sends;
    };
    // The order matters: the cases share one window, and only the last applies the setup. Put
    // earlier, it would leave a setup open, and the cases after it would fail on has_value(). In
    // the first case apply is true, so the No to the question alone must hold everything back.
    const TCase cases[] = {
        {false, true, {}, false},
        {true, false, {"PIC16 3V3"}, false},
        {true, true, {"PIC16 3V3"}, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.yes) + std::to_string(c.apply));
        std::vector<std::string> questions;
        SetConfirmFunction([&](const QString& text) {
            questions.push_back(text.toStdString());
            return c.yes;
        });
        asked_.clear();
        apply_ = c.apply;
        const size_t mark = Mark();
        Form().OfferLastSetup();
        // Exactly one question each time, even after the No of the first case: a refusal does not
        // take the file off the list.
        EXPECT_EQ(questions, TTexts{"Open the setup " + path +
                                    " again? Its changes are shown before anything is sent."});
        EXPECT_EQ(asked_, c.previews);
        EXPECT_EQ(!WritesSince(mark).empty(), c.sends);
        EXPECT_EQ(Form().Setup().has_value(), c.sends);
    }
}

// Back after an unplug with a setup open: the question offers the setup's power-up instead
// of a list, and a yes runs it after the return's writes.
TEST_F(SetupWindow, BackAfterAnUnplugOffersTheSetupsPowerUp) {
    OpenByMenu(Write("pic.toml", kSetupText), true);
    std::chrono::steady_clock::time_point now{};
    Form().Reconnect()->SetClock([&now] { return now; });
    std::vector<std::string> questions;
    SetConfirmFunction([&](const QString& text) {
        questions.push_back(text.toStdString());
        return true;
    });
    zsim_unplug();
    Tick();
    zsim_replug(nullptr);
    const size_t mark = Mark();
    now += std::chrono::seconds(1);
    // A single poll, one second on, finds the programmer. The question is queued and comes up in
    // processEvents, so the confirm function must still be in place there.
    Form().PollForReturn();
    QApplication::processEvents();
    // The function refers to questions, a local of this test, so it is taken out once the question
    // has been asked.
    SetConfirmFunction({});
    EXPECT_EQ(questions, TTexts{"The programmer is back with everything released and off.\n"
                                "Run the power-up of the setup PIC16 3V3?"});
    const TWrites powerUp{kVddDac3300mV, kSupplyPause, kVddOnWord, {0x20}, {0xC8},
                          kVppDac9000mV, kSupplyPause, kVppOnWord};
    const TWrites writes = WritesSince(mark);
    ASSERT_GE(writes.size(), powerUp.size());
    // The return's own writes come first and their number is not fixed here, so the power-up is
    // matched against the last eight.
    EXPECT_EQ(TWrites(writes.end() - static_cast<std::ptrdiff_t>(powerUp.size()), writes.end()),
              powerUp);
    EXPECT_TRUE(Form().ui.CheckVpp->isChecked());
    TakeMessages();
}

// Save setup as: the bench as it stands, with the open setup's names, limits and
// sequences; read back, the same. Without a setup, named after its file.
TEST_F(SetupWindow, SaveSetupAsWritesTheBenchAsItStands) {
    std::string target;
    // The function reads target when it is called, so the second save below goes to another file
    // without a new function.
    SetFileToWriteFunction([&target](const QString&) { return QString::fromStdString(target); });
    const std::string open = Write("pic.toml", kSetupText);
    OpenByMenu(open, true);
    // The bench is moved away from the file, to 3500 mV and LED 2 where the file has 3300 and
    // yellow, so a save that only copied the opened setup would fail. 3500 stays under the limit
    // of 3600; the bench would refuse more.
    ASSERT_TRUE(Form().Bench().SetSupplyLevel(TSupply::Vdd, 3500));
    ASSERT_TRUE(Form().Bench().SetLed(2));
    target = PathFor("saved.toml");
    TakeEventTexts();
    const size_t mark = Mark();
    Form().findChild<QAction*>("ActionSaveSetup")->trigger();
    EXPECT_EQ(WritesSince(mark), TWrites{}) << "saving sends nothing";
    EXPECT_EQ(TakeEventTexts(), TTexts{"setup \"PIC16 3V3\" saved to " + target});
    const TSetupLoad saved = LoadSetupFile(target);
    ASSERT_TRUE(saved.setup.has_value()) << testing::PrintToString(saved.errors);
    const TSetup original = *LoadSetupFile(open).setup;
    EXPECT_TRUE(saved.setup->state == Form().Bench().State());
    EXPECT_EQ(saved.setup->name, original.name);
    EXPECT_EQ(saved.setup->pinNames, original.pinNames);
    EXPECT_TRUE(saved.setup->limits == original.limits);
    EXPECT_TRUE(saved.setup->powerUp == original.powerUp);
    EXPECT_EQ(Form().RecentSetups().Paths().front(), target);

    NewWindow();
    target = PathFor("bench 5.toml");
    Form().findChild<QAction*>("ActionSaveSetup")->trigger();
    const TSetupLoad plain = LoadSetupFile(target);
    ASSERT_TRUE(plain.setup.has_value()) << testing::PrintToString(plain.errors);
    EXPECT_EQ(plain.setup->name, "bench 5");
    EXPECT_TRUE(plain.setup->limits == TTargetLimits{});
    EXPECT_TRUE(plain.setup->state == Form().Bench().State());
    // Saving also makes the setup the window's open one: the title names it although no file was
    // opened in this window.
    EXPECT_EQ(Form().windowTitle().toStdString(), "ZORVA tester \u2014 bench 5 \u2014 A6041234");
}

// The shipped examples open and apply in the window, each to the bench it describes.
TEST_F(SetupWindow, TheShippedExamplesApply) {
    const char* const examples[] = {"mcu-3v3-icsp.toml", "eeprom-5v-i2c.toml"};
    for (const char* example : examples) {
        SCOPED_TRACE(example);
        // A new window for each file, so that the second does not start from the levels and limits
        // of the first.
        NewWindow();
        const std::string path = std::string(ZORVA_SETUP_EXAMPLES) + "/" + example;
        const TSetupLoad load = LoadSetupFile(path);
        ASSERT_TRUE(load.setup.has_value()) << testing::PrintToString(load.errors);
        chosen_ = path;
        apply_ = true;
        Form().findChild<QAction*>("ActionOpenSetup")->trigger();
        EXPECT_TRUE(TakeMessages().empty());
        ASSERT_TRUE(Form().Setup().has_value());
        EXPECT_TRUE(Form().Bench().State() == load.setup->state);
        EXPECT_EQ(Form().ui.SpinEditVDD->MaxValue(), load.setup->limits.vddMaxMillivolts);
        EXPECT_EQ(Form().windowTitle().toStdString(),
                  "ZORVA tester \u2014 " + load.setup->name + " \u2014 A6041234");
    }
}

TEST_F(SetupWindow, PowerKeysAreF7AndF8InTheTargetMenu) {
    const QMenu* target = Form().findChild<QMenu*>("MenuTarget");
    ASSERT_NE(target, nullptr);
    // QKeySequence compares the whole shortcut, so F7 together with a modifier would not pass.
    EXPECT_EQ(Form().findChild<QAction*>("ActionPowerUp")->shortcut(), QKeySequence(Qt::Key_F7));
    EXPECT_EQ(Form().findChild<QAction*>("ActionPowerDown")->shortcut(), QKeySequence(Qt::Key_F8));
}

} // namespace
