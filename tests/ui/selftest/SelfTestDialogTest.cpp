// Tools > Self-test: the operator's confirmation, the run on the window's programmer with
// the window's controls out of reach, the table, the plot and the report; a stuck pin
// named; and every way of stopping it early releasing everything, byte by byte.
#include "WindowFixture.h"

#include "sim/ZorvaSim.h"
#include "ui/dialogs/Questions.h"
#include "ui/selftest/SelfTestDialog.h"
#include "ui/selftest/SupplyPlot.h"

#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

using TTexts = std::vector<std::string>;

const QColor kPassBackground(200, 240, 200);
const QColor kFailBackground(250, 190, 190);
// 43 rows. The sum follows the order of the run: one bring-up, five VDD levels, then VPP, so six
// steps are done when VPP first goes on.
constexpr int kChecks = 1 + 5 + 10 + 8 * 3 + 3;

// Runs the self-test with the operator's answer supplied by confirm_ and the questions kept in
// confirmations_, so a test can see both what was asked and that nothing was.
class UiSelfTestDialog : public TWindowFixture {
  protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        // Polling runs, as in the program.
        Form().Timer1->start();
        SetConfirmFunction([this](const QString& text) {
            confirmations_.push_back(text.toStdString());
            return confirm_;
        });
    }
    // RunSelfTestDialog() returns when the run has ended, so the result can be checked at once.
    // The pointer is null when the run was refused.
    TSelfTestDialog* Run() {
        Form().RunSelfTestDialog();
        return Form().SelfTestWindow();
    }
    // Settings in force before the test, so that its end has something to release.
    void SetSomethingUp() {
        // VDD, a driven pin, a pull and the LED: settings of four kinds, each of which leaves a
        // line in the event log when the self-test releases it.
        Form().ui.CheckVDD->click();
        Choose(Form().ui.ComboBoxP, 2);
        Form().ui.RadioCPullU->click();
        Form().ui.RadioGroupLED->ItemButton(2)->click();
    }
    // Checks the release twice, in the widgets and in the simulator, because either could be right
    // alone: controls reset without a command sent, or pins released while the window still shows
    // them driven. It also asks for the controls and the menu to be enabled again.
    void ExpectEverythingReleasedAndShown() {
        const Ui::TForm1& ui = Form().ui;
        EXPECT_FALSE(ui.CheckVDD->isChecked());
        EXPECT_FALSE(ui.CheckVpp->isChecked());
        EXPECT_FALSE(ui.CheckWaves->isChecked());
        EXPECT_EQ(ui.RadioGroupLED->ItemIndex(), 0);
        for (QComboBox* level : {ui.ComboBoxD, ui.ComboBoxC, ui.ComboBoxI, ui.ComboBoxL,
                                 ui.ComboBoxP, ui.ComboBoxR, ui.ComboBoxS, ui.ComboBoxT})
            EXPECT_EQ(level->currentIndex(), 0) << level->objectName().toStdString();
        for (QRadioButton* none : {ui.RadioDPullNone, ui.RadioCPullNone, ui.RadioIPullNone,
                                   ui.RadioLPullNone, ui.RadioPPullNone, ui.RadioRPullNone,
                                   ui.RadioSPullNone, ui.RadioTPullNone})
            EXPECT_TRUE(none->isChecked()) << none->objectName().toStdString();
        EXPECT_EQ(zsim_vdd_on(), 0);
        EXPECT_EQ(zsim_vpp_on(), 0);
        EXPECT_EQ(zsim_led(), 0);
        for (int pin = 0; pin < 8; ++pin) {
            EXPECT_EQ(zsim_pin_drive(pin), 0) << pin;
            EXPECT_EQ(zsim_pin_pull(pin), 0) << pin;
        }
        EXPECT_TRUE(ui.CheckVDD->isEnabled());
        EXPECT_TRUE(ui.Button_Configure->isEnabled());
        EXPECT_TRUE(Form().MenuBar()->isEnabled());
    }
    static std::vector<std::string> Column(const QTableWidget* table, int column) {
        std::vector<std::string> cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells.push_back(table->item(row, column)->text().toStdString());
        return cells;
    }

    bool confirm_ = true;
    TTexts confirmations_;
};

TEST_F(UiSelfTestDialog, PassesOnAHealthyProgrammerAndShowsTheRealStateAfterwards) {
    SetSomethingUp();
    TakeEventTexts();
    struct TDuring {
        bool controlsEnabled;
        bool menuEnabled;
        bool polling;
    };
    std::vector<TDuring> during;
    // Run() does not return until the test has ended, so the write hook is the place to look at
    // the window while it runs.
    OnEachWrite([&] {
        // One flag for three controls: it is true if even one of them is enabled, so expecting
        // false demands all three disabled.
        during.push_back({Form().ui.CheckVDD->isEnabled() || Form().ui.ComboBoxD->isEnabled() ||
                              Form().ui.Button_Configure->isEnabled(),
                          Form().MenuBar()->isEnabled(), Form().Timer1->isActive()});
    });
    const size_t mark = Mark();
    TSelfTestDialog* dialog = Run();
    // The hook refers to locals of this test; emptying it keeps a later write, such as one at
    // tear-down, from reaching them after they are gone.
    OnEachWrite({});

    ASSERT_EQ(confirmations_.size(), 1u);
    EXPECT_NE(confirmations_[0].find("Make sure that NOTHING is connected to the programmer's "
                                     "target socket."),
              std::string::npos);
    ASSERT_NE(dialog, nullptr);
    // Without a single sample the loop below would pass having checked nothing.
    ASSERT_FALSE(during.empty());
    for (const TDuring& d : during) {
        EXPECT_FALSE(d.controlsEnabled);
        EXPECT_FALSE(d.menuEnabled);
        EXPECT_FALSE(d.polling);
    }

    EXPECT_EQ(dialog->Verdict()->text(), "Self-test PASSED");
    const QTableWidget* table = dialog->Table();
    ASSERT_EQ(table->rowCount(), kChecks);
    EXPECT_EQ(Column(table, 3), TTexts(kChecks, "pass"));
    for (int row = 0; row < table->rowCount(); ++row)
        EXPECT_EQ(table->item(row, 0)->background().color(), kPassBackground) << row;
    EXPECT_EQ(table->item(1, 0)->text(), "vdd 1800 mV");
    EXPECT_EQ(dialog->Progress()->value(), dialog->Progress()->maximum());

    // The test's last writes are its shutdown and the reading that checks it: showing the
    // released controls sent nothing.
    const TWrites writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(TWrites(writes.end() - 4, writes.end()),
              (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord, kStatusRequestBytes}));
    ExpectEverythingReleasedAndShown();
    EXPECT_TRUE(Form().Timer1->isActive()) << "polling again";

    // The release of what was set, in the order of the wire, then every change of the
    // test's own, each told as the self-test's.
    const TTexts texts = TakeEventTexts();
    ASSERT_GE(texts.size(), 6u);
    // The first five events are the start and the releases of what SetSomethingUp() set: pull,
    // pin, supply, LED, which is not the order in which they were set.
    EXPECT_EQ(TTexts(texts.begin(), texts.begin() + 5),
              (TTexts{"self-test started", "pin C no pull: self-test",
                      "pin P not driven (Z): self-test", "VDD switched off: self-test",
                      "LED none: self-test"}));
    EXPECT_EQ(texts.back(), "self-test passed");
    for (auto text = texts.begin() + 1; text != texts.end() - 1; ++text)
        EXPECT_TRUE(text->ends_with(": self-test")) << *text;
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiSelfTestDialog, PlotsSetAgainstMeasuredForBothSupplies) {
    // With the factor 1.1 a set 1.8 V reads about 1.98 V. VPP is left alone, so its passing points
    // show that one supply's error does not touch the other's verdicts.
    zsim_set_supply_error(0, 1.1, 0); // VDD 10 % high: every VDD check fails
    TSelfTestDialog* dialog = Run();
    ASSERT_NE(dialog, nullptr);
    struct TCase {
        TSupply supply;
        std::vector<double> set;
        TVerdict verdict; // Fail: every reading above its window
    };
    const TCase cases[] = {
        {TSupply::Vdd, {1.8, 2.5, 3.3, 5.0, 5.5}, TVerdict::Fail},
        {TSupply::Vpp, {5.0, 9.0, 12.0, 15.0, 20.0}, TVerdict::Pass},
    };
    for (const TCase& c : cases) {
        const std::vector<TSupplyPoint>& points = dialog->Plot()->Points(c.supply);
        ASSERT_EQ(points.size(), c.set.size());
        for (size_t i = 0; i < points.size(); ++i) {
            SCOPED_TRACE(c.set[i]);
            EXPECT_DOUBLE_EQ(points[i].setVolts, c.set[i]);
            EXPECT_LT(points[i].lowVolts, c.set[i]);
            EXPECT_GT(points[i].highVolts, c.set[i]);
            EXPECT_EQ(points[i].verdict, c.verdict);
            if (c.verdict == TVerdict::Pass) {
                EXPECT_GE(points[i].measuredVolts, points[i].lowVolts);
                EXPECT_LE(points[i].measuredVolts, points[i].highVolts);
            } else {
                // A failed verdict alone would not do: the measured value has to lie on the side
                // to which the supply was pushed.
                EXPECT_GT(points[i].measuredVolts, points[i].highVolts);
            }
        }
    }
    // The verdict line names the failed checks in the order they ran, in millivolts where the plot
    // has volts: 1.8 is vdd 1800 mV.
    EXPECT_EQ(dialog->Verdict()->text(),
              "Self-test FAILED: vdd 1800 mV, vdd 2500 mV, vdd 3300 mV, vdd 5000 mV, vdd 5500 mV");
}

TEST_F(UiSelfTestDialog, AStuckPinFailsNamingItsCheck) {
    zsim_set_pin_stuck(0, 0); // D reads 0 whatever pulls it
    TSelfTestDialog* dialog = Run();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->Verdict()->text(), "Self-test FAILED: pull-up D");
    const QTableWidget* table = dialog->Table();
    const TTexts names = Column(table, 0);
    const TTexts verdicts = Column(table, 3);
    // A failed check does not end the run: the rows after it must read pass, so this loop allows
    // one name alone to fail, in text and in colour.
    for (size_t row = 0; row < names.size(); ++row) {
        const bool failed = names[row] == "pull-up D";
        EXPECT_EQ(verdicts[row], failed ? "fail" : "pass") << names[row];
        EXPECT_EQ(table->item(static_cast<int>(row), 3)->background().color(),
                  failed ? kFailBackground : kPassBackground)
            << names[row];
    }
    // Located by name, so the test does not depend on where the pin checks stand. The limits
    // column shows = 1, a single allowed value, against the 0 measured.
    const auto row = std::find(names.begin(), names.end(), "pull-up D") - names.begin();
    EXPECT_EQ(table->item(static_cast<int>(row), 1)->text(), "0");
    EXPECT_EQ(table->item(static_cast<int>(row), 2)->text(), "= 1");
    EXPECT_EQ(dialog->Progress()->value(), dialog->Progress()->maximum()) << "every step ran";
    // Grown for the table and the plot, and still on the screen.
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0) << "every column in full";
    EXPECT_GE(dialog->Plot()->width(), dialog->Plot()->sizeHint().width());
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry()))
        << dialog->frameGeometry().x() << "," << dialog->frameGeometry().y() << " "
        << dialog->frameGeometry().width() << "x" << dialog->frameGeometry().height();
    ExpectEverythingReleasedAndShown();
    const TTexts texts = TakeEventTexts();
    EXPECT_EQ(texts.back(), "self-test failed: pull-up D");
}

struct TStopCase {
    const char* name;
    std::function<void(TForm1&, TSelfTestDialog&)> stop;
    TWrites afterTheRelease; // the window's own shutdown, when the stop closed the window
};

// Stopped as VPP goes on at its first level: the commands of that step still go out,
// then every pin is released, both supplies off and the reset word, and nothing more.
TEST_F(UiSelfTestDialog, EveryWayOfStoppingItReleasesEverything) {
    // The first three end only the self-test. Closing the main window lets the self-test release
    // everything first and then runs the window's own shutdown, so the same three commands go out
    // a second time.
    const TStopCase cases[] = {
        {"the Cancel button", [](TForm1&, TSelfTestDialog& d) { d.CancelButton()->click(); }, {}},
        {"closing its window", [](TForm1&, TSelfTestDialog& d) { d.close(); }, {}},
        {"Escape", [](TForm1&, TSelfTestDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, {}},
        {"closing the tester (a quit signal)", [](TForm1& f, TSelfTestDialog&) { f.close(); },
         {kAllZBurstBytes, kAllPowerOff, kResetWord}},
    };
    for (const TStopCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, since the last one closes it; SetUp() started polling on
        // the first window only, so the timer is started here again.
        NewWindow();
        Form().Timer1->start();
        SetSomethingUp();
        size_t mark = 0;
        bool stopped = false;
        OnEachWrite([&] {
            // Null for a write made before the dialog exists. A progress of 6 means that bring-up
            // and five VDD levels are done, so the write that finds it belongs to the first VPP
            // step.
            TSelfTestDialog* dialog = Form().SelfTestWindow();
            // Step 7 of the test: VPP at 5000 mV.
            if (stopped || !dialog || dialog->Progress()->value() != 6)
                return;
            // Set before stop() is called: a write sent from within it would enter this hook again
            // and stop a second time.
            stopped = true;
            // Taken before the stop, so the list to compare begins with the commands of the step
            // that was going on.
            mark = Mark();
            c.stop(Form(), *dialog);
        });
        TSelfTestDialog* dialog = Run();
        OnEachWrite({});
        ASSERT_TRUE(stopped);
        // The step ends whole with its DAC word, pause and switch-on, then comes the release. No
        // status request follows, unlike after a full run, which reads back once more.
        TWrites expected{kVppDac5000mV, kSupplyPause, kVppOnWord,
                         kAllZBurstBytes, kAllPowerOff, kResetWord};
        expected.insert(expected.end(), c.afterTheRelease.begin(), c.afterTheRelease.end());
        EXPECT_EQ(WritesSince(mark), expected);
        ExpectEverythingReleasedAndShown();
        EXPECT_EQ(TakeMessages(), Messages{});
        if (c.afterTheRelease.empty()) {
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->Verdict()->text(), "Self-test CANCELLED");
            // The checks that did not run are grey in the plot, not red as failures.
            const auto& vpp = dialog->Plot()->Points(TSupply::Vpp);
            EXPECT_TRUE(std::any_of(vpp.begin(), vpp.end(), [](const TSupplyPoint& p) {
                return p.verdict == TVerdict::NotRun;
            }));
            const QImage plot = dialog->Plot()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int red = 0;
            for (int y = 0; y < plot.height(); ++y)
                for (int x = 0; x < plot.width(); ++x) {
                    const QColor pixel = plot.pixelColor(x, y);
                    // Counts strong reds: 250,190,190 is too light to count, and a grey never
                    // does, as its equal channels cannot be above 120 and below 90 at once.
                    red += pixel.red() > 120 && pixel.green() < 90 && pixel.blue() < 90;
                }
            EXPECT_EQ(red, 0) << "nothing failed: no red in the plot";
            EXPECT_TRUE(Form().Timer1->isActive());
            EXPECT_FALSE(Form().ShutdownDone());
        } else {
            EXPECT_TRUE(Form().ShutdownDone()) << "the window closed once the test had ended";
            const TTexts texts = TakeEventTexts();
            EXPECT_EQ(texts.back(),
                      "window closed: every pin released, VDD and VPP off, the programmer reset");
        }
    }
}

TEST_F(UiSelfTestDialog, SavesTheJsonReportOnRequest) {
    TSelfTestDialog* dialog = Run();
    ASSERT_NE(dialog, nullptr);
    const std::string path = PathFor("selftest.json");
    TTexts titles;
    SetFileToWriteFunction([&](const QString& title) {
        titles.push_back(title.toStdString());
        return QString::fromStdString(path);
    });
    dialog->SaveButton()->click();
    EXPECT_EQ(titles, TTexts{"Save the self-test report"});
    const std::string json = ReadFile(path);
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", Form().FpgaImage()->crc32);
    // The delimiter j is needed because the text holds )" after libftd2xx.so, which would end a
    // plain raw string. The version and the image checksum come from the build and the window; the
    // rest is fixed.
    const std::string head = std::string(R"j({"tester_version":")j") + ZORVA_VERSION +
                             R"j(","backend":"D2XX (libftd2xx.so)","programmer_serial":"A6041234",)j"
                             R"j("fpga_image_crc32":")j" + crc +
                             R"j(","fpga_image_source":"built in","time":"2026-01-02T03:04:05.678+00:00",)j"
                             R"j("passed":true,"cancelled":false,"stopped":null,"checks":[)j"
                             R"j({"name":"bring-up","unit":"ok","measured":1,"low":1,"high":1,"verdict":"pass"},)j";
    EXPECT_EQ(json.substr(0, head.size()), head);
    ASSERT_GE(json.size(), 4u);
    EXPECT_EQ(json.substr(json.size() - 4), "}]}\n") << "one line, as zorva-cli writes it";
    size_t checks = 0;
    for (size_t at = json.find(R"j({"name":)j"); at != std::string::npos;
         at = json.find(R"j({"name":)j", at + 1))
        ++checks;
    EXPECT_EQ(checks, static_cast<size_t>(kChecks));
}

// A disk that fills up while the report is saved (here: files may grow to 1 KiB, less
// than the report): the operator is told why, and the file keeps the last good report.
TEST_F(UiSelfTestDialog, AFailedSaveSaysWhyAndKeepsTheLastReport) {
    TSelfTestDialog* dialog = Run();
    ASSERT_NE(dialog, nullptr);
    const std::string path = PathFor("selftest.json");
    std::ofstream(path) << "the last good report\n";
    SetFileToWriteFunction([&](const QString&) { return QString::fromStdString(path); });
    rlimit unlimited{};
    getrlimit(RLIMIT_FSIZE, &unlimited);
    // Only the soft limit is lowered. The hard one stays, since an ordinary process could not
    // raise it again to undo this.
    const rlimit small{1024, unlimited.rlim_max};
    // A write past the limit raises SIGXFSZ, which by default ends the process; ignored, it leaves
    // the write to fail with the error that the message quotes. The limit is lifted before the old
    // handler comes back, so the two never meet.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    dialog->SaveButton()->click();
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(TakeMessages(), Messages{"The report could not be saved: " + path + ": File too large"});
    EXPECT_EQ(ReadFile(path), "the last good report\n");
    // Hidden files are listed too, so that a temporary file with the report's name inside its own
    // would show up, with or without a leading dot.
    const QStringList beside = QDir(QString::fromStdString(PathFor(""))).entryList(
        {QStringLiteral("*selftest.json*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(beside, QStringList{QStringLiteral("selftest.json")}) << "no part left beside it";

    // A folder that is not there.
    const std::string nowhere = PathFor("missing/selftest.json");
    SetFileToWriteFunction([&](const QString&) { return QString::fromStdString(nowhere); });
    dialog->SaveButton()->click();
    EXPECT_EQ(TakeMessages(),
              Messages{"The report could not be saved: " + nowhere + ": No such file or directory"});
}

TEST_F(UiSelfTestDialog, NothingRunsWithoutTheOperatorsYes) {
    confirm_ = false;
    SetSomethingUp();
    // Taken after SetSomethingUp(), whose own commands do not count. A refusal must leave the
    // bench as it was: VDD stays on and nothing is sent, not even a release.
    const size_t mark = Mark();
    EXPECT_EQ(Run(), nullptr);
    EXPECT_EQ(confirmations_.size(), 1u);
    EXPECT_EQ(WritesSince(mark), TWrites{});
    EXPECT_TRUE(Form().ui.CheckVDD->isChecked());
}

TEST_F(UiSelfTestDialog, NeedsAnOpenProgrammerAndNoWaves) {
    Form().CloseDevice();
    // Refused before the question is asked: the operator is not sent to look at the socket for a
    // run that cannot start.
    EXPECT_EQ(Run(), nullptr);
    EXPECT_EQ(TakeMessages(), Messages{"Programmer not opened (configured)!"});
    EXPECT_TRUE(confirmations_.empty());

    NewWindow();
    // Asked for from inside the running wave loop, then the waves are stopped.
    QTimer::singleShot(0, &Form(), [this] {
        Form().RunSelfTestDialog();
        Form().ui.CheckWaves->click();
    });
    // This click does not return until the waves stop, so the call queued above runs inside their
    // loop, and its click on the same box ends it. Without that second click the test would hang
    // here.
    Form().ui.CheckWaves->click();
    EXPECT_EQ(TakeMessages(), Messages{"Stop the waves before the self-test."});
    EXPECT_TRUE(confirmations_.empty());
    EXPECT_EQ(Form().SelfTestWindow(), nullptr);
}

} // namespace
