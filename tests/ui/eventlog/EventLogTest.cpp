// The feed of what happens in the window, as the event log shows it and keeps it: the
// operator's changes, the interlock's and the fault reaction's changes with their
// reasons, faults with every bit, communication errors, message boxes and closes.
#include "WindowFixture.h"

#include "resources/FpgaImageSource.h"
#include "sim/ZorvaSim.h"
#include "ui/app/QuitSignals.h"
#include "ui/eventlog/EventLog.h"
#include "ui/eventlog/EventLogWindow.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <string>
#include <vector>

namespace {

using TTexts = std::vector<std::string>;

// The tests watch the same happenings at two points: TakeEventTexts hands over the bare texts told
// since the last take, so a test calls it once to discard the set-up and again to compare.
// LogLines and Stamped instead work on the log's kept lines, which also carry the time and the
// programmer.
class UiEventLog : public TWindowFixture {
  protected:
    // Built from the image the form itself holds, so the expected text follows whichever FPGA
    // image is in use. The pointer is dereferenced unchecked: call it only while the form has an
    // image.
    std::string Connected() {
        return "connected: A6041234 via D2XX (libftd2xx.so), FPGA image " +
               DescribeFpgaImage(*Form().FpgaImage());
    }
    // The window's log lines from `first` on.
    TTexts LogLines(int first) {
        // `first` is an index, normally the line count noted before the step under test. A value
        // at or past the end gives an empty list.
        TTexts lines;
        const QStringList& all = Form().EventLog().Lines();
        for (int i = first; i < all.size(); ++i)
            lines.push_back(all[i].toStdString());
        return lines;
    }
    // Stamped with the time and the programmer the line is about.
    static TTexts Stamped(const TTexts& texts, const std::string& programmer = "A6041234") {
        // The three parts are joined by two spaces each. Lines told before the clock was pinned
        // carry another time, so the connection line never matches this and is searched for by its
        // text instead.
        TTexts lines;
        for (const std::string& text : texts)
            lines.push_back(std::string(kPinnedTime) + "  " + programmer + "  " + text);
        return lines;
    }
    // The operator unchecks the box from inside the running wave loop.
    void StopWavesFromTheLoop() {
        // A zero timer fires at the next turn of the event loop. The click that starts the waves
        // returns only after they stop, so this must be queued before that click; queued after it,
        // nothing would end the loop.
        QTimer::singleShot(0, &Form(), [this] { Form().ui.CheckWaves->click(); });
    }
};

// Each step starts from the state the one before it left: VPP on, then P driven, then VPP on
// again. Moving or dropping a step changes which side the interlock has to release.
TEST_F(UiEventLog, InterlockActionsAreToldWithTheirReason) {
    TForm1& form = Form();
    form.ui.CheckVpp->click();
    EXPECT_EQ(TakeEventTexts(), TTexts{"VPP on at 5000 mV"});

    // Marked before the choice, so the writes compared below are the ones this single change
    // caused.
    size_t mark = Mark();
    Choose(form.ui.ComboBoxP, 2);
    EXPECT_EQ(TakeEventTexts(), (TTexts{"VPP switched off: pin P driven to 1", "pin P driven to 1"}));
    // The bytes for pin P come after the VPP-off words and the pause. A change that sent them
    // earlier would drive the pin with VPP still on, and this comparison would catch it.
    EXPECT_EQ(WritesSince(mark), (TWrites{kVppOff, kVppOff, kSupplyPause, {0x20}, {0xE3}}))
        << "the handler's own bytes, as before";

    // P is still driven to 1 here, so this click has to let go of the pin first; the very first
    // click had nothing to release and told one line.
    form.ui.CheckVpp->click();
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"pin P not driven (Z): VPP on at 5000 mV", "VPP on at 5000 mV"}));

    mark = Mark();
    // A pull-up on P trips the interlock just as driving it does, with the pull named as the
    // reason.
    form.ui.RadioPPullU->click();
    EXPECT_EQ(TakeEventTexts(), (TTexts{"VPP switched off: pin P pull-up", "pin P pull-up"}));
    EXPECT_EQ(WritesSince(mark), (TWrites{kVppOff, kVppOff, kSupplyPause, {0x15}, {0xA2}}));

    form.ui.CheckVpp->click();
    // This time the release is of the pull, not of a driven level, and the line says "no pull"
    // instead of "not driven (Z)".
    EXPECT_EQ(TakeEventTexts(), (TTexts{"pin P no pull: VPP on at 5000 mV", "VPP on at 5000 mV"}));
    // R alone never trips the interlock.
    Choose(form.ui.ComboBoxR, 1);
    EXPECT_EQ(TakeEventTexts(), TTexts{"pin R driven to 0"});
    // Checked as well as the log: a VPP switched off without a line would otherwise go unnoticed.
    EXPECT_TRUE(form.ui.CheckVpp->isChecked());
    // The interlock explains itself in the log alone; no message box may interrupt the operator.
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiEventLog, OperatorChangesInWords) {
    TForm1& form = Form();
    form.ui.CheckVDD->click();
    // VPP is off at this point, so the new voltage is told as a bare setting, "VPP 12000 mV",
    // without an "on".
    form.ui.SpinEditVpp->SetValue(12000);
    Choose(form.ui.ComboBoxD, 2);
    form.ui.RadioCPullU->click();
    form.ui.RadioGroupLED->ItemButton(2)->click();
    form.ui.CheckVDD->click();
    // The texts are taken once after all six changes, so their order is checked along with their
    // words, and an extra line anywhere fails the comparison.
    EXPECT_EQ(TakeEventTexts(), (TTexts{"VDD on at 3000 mV", "VPP 12000 mV", "pin D driven to 1",
                                        "pin C pull-up", "LED red", "VDD off"}));
    // A click on what is already chosen changes nothing and tells nothing.
    form.ui.RadioCPullU->click();
    form.ui.RadioGroupLED->ItemButton(2)->click();
    EXPECT_EQ(TakeEventTexts(), TTexts{});
}

TEST_F(UiEventLog, WavesSwitchVppOffFirst) {
    TForm1& form = Form();
    form.ui.CheckVpp->click();
    TakeEventTexts();
    // Has to come before the click on the next line, which does not return while the waves run.
    StopWavesFromTheLoop();
    form.ui.CheckWaves->click();
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"VPP switched off: waves started", "waves started", "waves stopped"}));
    // The box must follow the hardware: VPP went off without the operator touching it, and
    // stopping the waves does not bring it back.
    EXPECT_FALSE(form.ui.CheckVpp->isChecked());
}

// Both supplies are switched on first, so that a reaction that switches something off can be told
// from one that does not.
TEST_F(UiEventLog, DoubleFaultNamesEveryBitAndTheReactionItsReason) {
    TForm1& form = Form();
    form.ui.CheckVDD->click();
    form.ui.CheckVpp->click();
    TakeEventTexts();

    // Overvoltage comes first: it decides the reaction, which switches nothing off.
    zsim_raise_fault(0xA6);
    Tick();
    // Three faults in one report make one line, and no "switched off" line follows it.
    EXPECT_EQ(TakeEventTexts(),
              TTexts{"fault report 0xA6: VDD overvoltage, VDD overcurrent, VPP overcurrent"});
    EXPECT_EQ(form.ui.StaticTextError->text(), "Error: VDD overvoltage!");
    EXPECT_TRUE(form.ui.CheckVDD->isChecked());

    // The same report less its overvoltage. Now VDD overcurrent is the first fault named and
    // decides the reaction: both supplies go off, and VPP's line gives VDD overcurrent as its
    // reason too, although VPP has an overcurrent of its own.
    zsim_raise_fault(0x86);
    Tick();
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"fault report 0x86: VDD overcurrent, VPP overcurrent",
                      "VDD switched off: VDD overcurrent", "VPP switched off: VDD overcurrent"}));
    EXPECT_FALSE(form.ui.CheckVDD->isChecked());
    EXPECT_FALSE(form.ui.CheckVpp->isChecked());
}

TEST_F(UiEventLog, EveryStatusReplyIsAReadingWithItsValues) {
    Form().ui.CheckVDD->click();
    // Takes away the "VDD on" event, so the single event expected after the tick is the reading.
    TakeEvents();
    const auto linesBefore = Form().EventLog().Lines().size();
    Tick();
    const std::vector<TTesterEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, TEventKind::Reading);
    // Asserted, not merely expected, because the optional is dereferenced on the next line.
    ASSERT_TRUE(events[0].reading.has_value());
    const TReading& reading = *events[0].reading;
    EXPECT_EQ(reading.time, kPinnedTime);
    EXPECT_EQ(reading.serial, "A6041234");
    EXPECT_FALSE(reading.status.isFaultReport);
    // 3.0 V is the 3000 mV that VDD is switched on at by default. The reading is a measured value,
    // hence the tolerance.
    EXPECT_NEAR(reading.vddVolts, 3.0, 0.01);
    // The feed carried an event but the log did not grow: readings arrive with each poll and would
    // crowd out everything else.
    EXPECT_EQ(Form().EventLog().Lines().size(), linesBefore) << "readings are not log lines";
}

// After the message, the wait for the programmer to come back (ui/window/WindowReconnect.cpp).
TEST_F(UiEventLog, CommunicationErrorsCloseWithTheirReason) {
    // The change is told before its write goes out, so "VDD on at 3000 mV" stands in the log
    // although that write failed. The reason for the close comes next, ahead of the message box.
    zsim_fail_write(1);
    Form().ui.CheckVDD->click();
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"VDD on at 3000 mV",
                      "connection closed: communication error: a write to the programmer failed",
                      "message: Communication error!", "programmer A6041234 disconnected",
                      "waiting for the programmer to come back\u2026"}));
    ExpectOneMessageAfterClose("Communication error!");

    // The failed window has lost its programmer, so the next case needs a fresh one; its
    // connection line is discarded by the take that follows.
    NewWindow();
    TakeEventTexts();
    // The failure now strikes during a poll and not a click, so no operator change comes before
    // the close. The reason names the failed query, while the message box text stays the same.
    zsim_fail_next("FT_GetQueueStatus");
    Tick();
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"connection closed: communication error: the receive queue could not be "
                      "queried",
                      "message: Communication error!", "programmer A6041234 disconnected",
                      "waiting for the programmer to come back\u2026"}));

    NewWindow();
    TakeEventTexts();
    // A control used with nothing open: the message alone.
    Form().CloseDevice();
    // Drops what closing the device told, leaving only the lines of the LED click.
    TakeEventTexts();
    Form().ui.RadioGroupLED->ItemButton(1)->click();
    // The LED line is told even though nothing can be sent. There is no connection to lose, so
    // neither a close nor a wait for the programmer follows.
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"LED yellow", "message: Programmer not opened (configured)!"}));
}

// Three controls are moved off their defaults, and each gets its own line when the reload resets
// it. VPP was never on, so it is named only in the summary line. The last line is the new
// connection, in the same words as the first one.
TEST_F(UiEventLog, ReloadClosesReconnectsAndResetsTheControls) {
    TForm1& form = Form();
    form.ui.CheckVDD->click();
    form.ui.RadioGroupLED->ItemButton(2)->click();
    form.ui.RadioDPullU->click();
    TakeEventTexts();
    form.ui.Button_Configure->click();
    EXPECT_EQ(TakeEventTexts(),
              (TTexts{"Reload", "VDD switched off: released before reopening",
                      "LED none: released before reopening", "pin D no pull: released before reopening",
                      "released before reopening: every pin released, VDD and VPP off, the "
                      "programmer reset",
                      "connection closed: Reload", Connected()}));
}

TEST_F(UiEventLog, WindowCloseIsTold) {
    Form().close();
    // Closing the window is one line, not a release line for each control as with Reload.
    EXPECT_EQ(TakeEventTexts(),
              TTexts{"window closed: every pin released, VDD and VPP off, the programmer reset"});
}

// A close that a quit signal forced must not read as the operator's.
TEST_F(UiEventLog, CloseByQuitSignalNamesTheSignal) {
    // Must exist before the signal is raised: without a handler, SIGTERM would end the test
    // process itself.
    TQuitSignals quitSignals([this] { Form().close(); });
    std::raise(SIGTERM);
    // The close happens while events are processed, so the test runs the event loop in slices of
    // up to 10 ms. After five seconds it gives up, and the comparison below then fails instead of
    // the test hanging.
    const QDeadlineTimer deadline(5000);
    while (!Form().ShutdownDone() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The same sentence as for an ordinary close, except that the signal's name takes the place of
    // "window closed".
    EXPECT_EQ(TakeEventTexts(),
              TTexts{"SIGTERM: every pin released, VDD and VPP off, the programmer reset"});
}

TEST_F(UiEventLog, LinesAreStampedAndKeptInTheFile) {
    TForm1& form = Form();
    // Index of the next line to come, so that the connection line told at the start is left out of
    // the comparison.
    const int first = static_cast<int>(form.EventLog().Lines().size());
    form.ui.CheckVpp->click();
    Choose(form.ui.ComboBoxP, 2);
    const TTexts expected = Stamped({"VPP on at 5000 mV", "VPP switched off: pin P driven to 1",
                                     "pin P driven to 1"});
    EXPECT_EQ(LogLines(first), expected);

    const std::string path = PathFor("state") + "/zorva-tester/events.log";
    EXPECT_EQ(form.EventLog().FilePath(), path);
    const std::string file = ReadFile(path);
    // Only the end of the file is compared, because earlier lines, the connection among them, are
    // already in it. Each log line must appear there unchanged, followed by a newline.
    std::string tail;
    for (const std::string& line : expected)
        tail += line + "\n";
    // The sizes are unsigned: with a file shorter than the tail, the subtraction below would wrap
    // round to a huge offset, so the test stops here first.
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(file.substr(file.size() - tail.size()), tail);
    // The first line is the connection, from before the clock was pinned.
    EXPECT_NE(file.substr(0, file.find('\n')).find("  A6041234  " + Connected()),
              std::string::npos);

    // With no programmer open, the lines say so.
    form.CloseDevice();
    // Counted after the close, so the lines that the close itself told are not part of the
    // comparison.
    const int closed = static_cast<int>(form.EventLog().Lines().size());
    form.ui.RadioGroupLED->ItemButton(1)->click();
    EXPECT_EQ(LogLines(closed),
              Stamped({"LED yellow", "message: Programmer not opened (configured)!"},
                      "no programmer"));
    // The box was already checked through its log line; this takes it off the messages still
    // waiting to be collected.
    TakeMessages();
}

TEST_F(UiEventLog, AFileThatCannotBeWrittenIsToldOnceAndStopsNothing) {
    // A regular file where the folder should be: no folder can be made, not even by root.
    const std::string blocker = PathFor("blocker");
    // The temporary QFile creates the empty file and closes it again at the end of the statement.
    ASSERT_TRUE(QFile(QString::fromStdString(blocker)).open(QIODevice::WriteOnly));
    // Set before the new window is made, since that window's log must come up with the unusable
    // place.
    setenv("XDG_STATE_HOME", blocker.c_str(), 1);
    // Capturing has to begin before the window exists: the complaint is printed while it starts,
    // not at the first click.
    testing::internal::CaptureStderr();
    NewWindow();
    const size_t mark = Mark();
    Form().ui.CheckVDD->click();
    Form().ui.CheckVDD->click();
    const TTexts lines = LogLines(0);
    // The connection, the complaint and the two VDD changes. Asserted because the lines are
    // indexed below.
    ASSERT_EQ(lines.size(), 4u);
    // The connection came before the clock was pinned.
    EXPECT_NE(lines[0].find("  " + Connected()), std::string::npos) << lines[0];
    // The path named is the folder that could not be made, not the log file inside it.
    const std::string told = "the event log file cannot be written (" + blocker +
                             "/zorva-tester: Not a directory); events are kept in the Event log "
                             "window only";
    EXPECT_NE(lines[1].find("  " + told), std::string::npos) << lines[1];
    // The whole of stderr is compared, so a second complaint from either VDD click would fail
    // here.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "zorva-tester: " + told + "\n") << "once";
    EXPECT_EQ(TTexts(lines.begin() + 2, lines.end()),
              Stamped({"VDD on at 3000 mV", "VDD off"}))
        << "told once";
    // The programmer gets the full on and off sequence: a log that cannot be saved must not hold
    // back or alter a write.
    EXPECT_EQ(WritesSince(mark), (TWrites{kVddDac3000mV, kSupplyPause, kVddOnWord, kVddOff}));
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiEventLog, LogWindowCopiesTheSelectionAndFollowsNewLines) {
    TForm1& form = Form();
    form.ui.CheckVDD->click();
    form.ui.RadioGroupLED->ItemButton(1)->click();
    TEventLogWindow* window = form.ShowEventLog();
    ASSERT_NE(window, nullptr);
    QListWidget* list = window->List();
    const int lines = list->count();
    ASSERT_EQ(lines, form.EventLog().Lines().size());
    // Lines told before the window was opened are in it too, the newest at the bottom.
    EXPECT_EQ(list->item(lines - 1)->text().toStdString(), Stamped({"LED yellow"})[0]);

    // Chosen from the bottom up: the copy keeps the log's order.
    list->item(lines - 1)->setSelected(true);
    list->item(lines - 2)->setSelected(true);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              Stamped({"VDD on at 3000 mV"})[0] + "\n" + Stamped({"LED yellow"})[0]);

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->selectedItems().size(), lines);
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    // Joined by newlines with none after the last line, and equal to the log's own lines, so
    // copying everything loses and adds nothing.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), form.EventLog().Lines().join(u'\n'));

    // The window stays open across this change: the new line must arrive by itself, as one more
    // row at the end.
    form.ui.CheckVDD->click();
    ASSERT_EQ(list->count(), lines + 1);
    EXPECT_EQ(list->item(lines)->text().toStdString(), Stamped({"VDD off"})[0]);
    // Asking again gives back the same window, so the pointer and the list taken from it remain
    // the ones in use.
    EXPECT_EQ(form.ShowEventLog(), window) << "one log window";
}

} // namespace
