// The 100 ms status poll, one tick at a time.
#include "Backend.h"
#include "Expected.h"
#include "ControlsFixture.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

namespace {

using TReply = std::array<uint8_t, 9>;

// Raw readings that the simulator's calibration maps onto round values:
// VDD 437 -> 2.5 V, VPP 488 -> 10 V, CVPP 370 -> 50 mA. Pins D, I, R, T high; button
// pressed.
constexpr TReply kCraftedReply{0x05, 0x0A, 0x10, 0x03, 0x35, 0x03, 0x68, 0x02, 0x72};

// Gives each test a connected window whose poll advances by explicit ticks, so that requests,
// reads and label changes can be tied to a single tick.
class UiPoller : public TFormFixture {
  protected:
    void SetUp() override {
        TFormFixture::SetUp();
        CreateForm();
        // A running timer shows that the start reached a working connection; without one the ticks
        // would have nothing to poll.
        ASSERT_TRUE(Form().Timer1->isActive());
        // The timer's own ticks would interleave with the ones the tests make.
        Form().Timer1->stop();
    }
    // The programmer stops answering; the bytes wait in the queue as its next reply.
    void QueueReply(const TReply& reply) {
        // Without this the simulator would answer the request as well. Its 9 bytes on top of the 9
        // queued here would make 18, and the poll drops a queue longer than one reply.
        SetBitMode(kSilentMode);
        zsim_add_stray_bytes(reply.data(), reply.size());
    }
    void SetBitMode(uint8_t mode) {
        zsim_set_bit_mode(mode);
    }
    // The order D, C, I, L, P, R, S, T is the one the expected lists use, and also the order of
    // the simulator's pin numbers 0 to 7.
    std::vector<std::string> PinLabels() {
        std::vector<std::string> texts;
        for (QLabel* label : {Form().ui.StaticTextD, Form().ui.StaticTextC, Form().ui.StaticTextI,
                              Form().ui.StaticTextL, Form().ui.StaticTextP, Form().ui.StaticTextR,
                              Form().ui.StaticTextS, Form().ui.StaticTextT})
            texts.push_back(label->text().toStdString());
        return texts;
    }
    // Taking the trace empties it, so each call reports the reads since the previous one. The
    // length in a line is hexadecimal: "FT_Read, C" is a read of 12 bytes.
    std::vector<std::string> Reads() {
        std::vector<std::string> reads;
        for (const std::string& line : TakeBridgeTrace())
            if (line.rfind("FT_Read", 0) == 0)
                reads.push_back(line);
        return reads;
    }
    void SetSupplies() {
        Form().ui.CheckVDD->setChecked(true);
        Form().ui.CheckVpp->setChecked(true);
        // Asks the simulator and not the check boxes, since later checks rely on both supplies
        // really being on.
        ASSERT_TRUE(zsim_vdd_on() && zsim_vpp_on());
    }
    // In this mode the simulated programmer leaves status requests unanswered. Going back to
    // kFifoMode makes it reply again.
    static constexpr uint8_t kSilentMode = 0x00;
    static constexpr uint8_t kFifoMode = 0x40;
};

TEST_F(UiPoller, RequestsReadsAndShowsAReply) {
    TForm1& form = Form();
    QueueReply(kCraftedReply);
    // Drops the trace of the start, so that Reads() below sees this tick's reads alone.
    TakeBridgeTrace();
    const size_t mark = Mark();
    Tick();
    EXPECT_EQ(WritesSince(mark), TWrites{kStatusRequestBytes});
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, 9"});
    // This is the number of reply bytes still awaited: 9 while a request is outstanding, 0 once
    // the reply has been read or dropped.
    EXPECT_EQ(form.Programmer().StatusPending(), 0);
    EXPECT_EQ(PinLabels(),
              (std::vector<std::string>{"Pin D: 1", "Pin C: 0", "Pin I: 1", "Pin L: 0", "Pin P: 0",
                                        "Pin R: 1", "Pin S: 0", "Pin T: 1"}));
    // The texts set from a reply end in a space, unlike the layout's "Button: not pressed". The
    // comparison is exact, so the space belongs to the expected text.
    EXPECT_EQ(form.ui.StaticTextButton->text(), "Button: pressed ");
    EXPECT_EQ(form.ui.StaticTextReadVDD->text(), "VDD: 2.50 V");
    EXPECT_EQ(form.ui.StaticTextReadVPP->text(), "VPP:") << "VPP is off";
    EXPECT_EQ(form.ui.StaticTextReadCVPP->text(), "CVPP:");
    EXPECT_TRUE(form.ui.StaticTextError->isHidden());
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiPoller, VppReadingsOnlyWhileVppIsOn) {
    TForm1& form = Form();
    // The reply is the same as in the test before. The VPP switch alone decides whether its two
    // VPP readings are shown.
    form.ui.CheckVpp->click();
    QueueReply(kCraftedReply);
    Tick();
    EXPECT_EQ(form.ui.StaticTextReadVDD->text(), "VDD: 2.50 V");
    EXPECT_EQ(form.ui.StaticTextReadVPP->text(), "VPP: 10.00 V");
    EXPECT_EQ(form.ui.StaticTextReadCVPP->text(), "CVPP: 50.00 mA");
}

TEST_F(UiPoller, LevelsOnlyForPinsTheTesterDoesNotDrive) {
    TForm1& form = Form();
    // Index 1 is the level 0 and index 2 the level 1; index 0 is Z, not driven. The labels of D
    // and T therefore go bare although the reply reports both pins high.
    Choose(form.ui.ComboBoxD, 1);
    Choose(form.ui.ComboBoxT, 2);
    QueueReply(kCraftedReply);
    Tick();
    EXPECT_EQ(PinLabels(),
              (std::vector<std::string>{"Pin D:", "Pin C: 0", "Pin I: 1", "Pin L: 0", "Pin P: 0",
                                        "Pin R: 1", "Pin S: 0", "Pin T:"}));
    // A reply read while the waves run.
    std::vector<std::string> duringWaves;
    // QueueReply has already silenced the programmer, so adding the bytes is enough for a second
    // reply. The labels are copied inside the callback, before the waves are stopped, because the
    // claim is about the time they run.
    form.Bench().RunWaves([&] {
        zsim_add_stray_bytes(kCraftedReply.data(), kCraftedReply.size());
        Tick();
        duringWaves = PinLabels();
        form.Bench().StopWaves();
    });
    EXPECT_EQ(duringWaves, (std::vector<std::string>{"Pin D:", "Pin C:", "Pin I:", "Pin L:",
                                                     "Pin P:", "Pin R:", "Pin S:", "Pin T:"}));
}

// The simulator's own reply: its pins, its button, and VDD off.
TEST_F(UiPoller, ShowsTheProgrammersOwnReply) {
    // Pins 1 and 4 are the second and fifth labels, C and P, which are the two expected to read 1.
    for (int pin = 0; pin < 8; ++pin)
        zsim_set_pin_input(pin, pin == 1 || pin == 4 ? 1 : 0);
    zsim_press_button(0);
    Tick();
    EXPECT_EQ(PinLabels(),
              (std::vector<std::string>{"Pin D: 0", "Pin C: 1", "Pin I: 0", "Pin L: 0", "Pin P: 1",
                                        "Pin R: 0", "Pin S: 0", "Pin T: 0"}));
    EXPECT_EQ(Form().ui.StaticTextButton->text(), "Button: not pressed ");
    zsim_press_button(1);
    Tick();
    EXPECT_EQ(Form().ui.StaticTextButton->text(), "Button: pressed ");
}

TEST_F(UiPoller, ReplyInPiecesIsReadOnceWhole) {
    TForm1& form = Form();
    form.ui.StaticTextD->setText("before");
    zsim_split_next_reply(3);
    TakeBridgeTrace();
    const size_t mark = Mark();
    // Each tick before the completing one must leave the partial reply in the queue: no read, the
    // label untouched and all 9 bytes still awaited. The tick after the loop finds the reply
    // whole.
    for (int tick = 1; tick < QueueQueriesForReplyIn(3); ++tick) {
        Tick();
        EXPECT_EQ(form.ui.StaticTextD->text(), "before") << tick;
        EXPECT_EQ(Reads(), std::vector<std::string>{}) << tick;
        EXPECT_EQ(form.Programmer().StatusPending(), 9) << tick;
    }
    Tick();
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, 9"});
    EXPECT_EQ(WritesSince(mark), TWrites{kStatusRequestBytes}) << "one request outstanding";
    EXPECT_NE(form.ui.StaticTextD->text(), "before");
    EXPECT_EQ(form.Programmer().StatusPending(), 0);
}

// One fault byte and all that must follow from it. errorVisibleAtWrites has one entry more than
// writesAfterRequest, because the status request comes first.
struct TFaultCase {
    uint8_t r8;
    const char* text;
    TWrites writesAfterRequest;
    std::vector<bool> errorVisibleAtWrites; // request included
    bool vddStaysOn;
    bool vppStaysOn;
};

TEST_F(UiPoller, FaultReports) {
    // 0xE6 also contains the bits 0x02 and 0x04 of the overcurrent cases, yet overvoltage is
    // reported alone and both supplies stay on. A VDD overcurrent switches both supplies off
    // before the text appears; for VPP the text is already up at the first switch-off. Codes
    // without a text of their own show the byte less its top bit, in hex: 0xC8 gives 48.
    const TFaultCase cases[] = {
        {0xE6, "Error: VDD overvoltage!", {kErrorClear}, {false, true}, true, true},
        {0x82,
         "Error: VDD overcurrent!",
         {kVddOff, kVppOff, kErrorClear},
         {false, false, false, true},
         false,
         false},
        {0x84,
         "Error: VPP overcurrent!",
         {kVppOff, kVddOff, kErrorClear},
         {false, true, true, true},
         false,
         false},
        {0x80, "Error: 00", {kErrorClear}, {false, true}, true, true},
        {0x81, "Error: 01", {kErrorClear}, {false, true}, true, true},
        {0xC8, "Error: 48", {kErrorClear}, {false, true}, true, true},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "r8 " << std::hex << int(c.r8));
        // An overcurrent case leaves the supplies off and the error line showing, so each case
        // starts with a reset simulator and a new window.
        zsim_reset();
        CreateForm();
        Form().Timer1->stop();
        SetSupplies();
        // Marker texts: if the fault reply were also treated as readings, they would be
        // overwritten.
        for (QLabel* label :
             {Form().ui.StaticTextD, Form().ui.StaticTextButton, Form().ui.StaticTextReadVDD})
            label->setText("kept");
        std::vector<bool> visible;
        // Samples the error line at each write, which turns the order of showing the text and
        // switching the supplies into something that can be compared.
        OnEachWrite([&] { visible.push_back(Form().ui.StaticTextError->isVisible()); });
        // A child of a hidden window counts as not visible in Qt, so without this each sample
        // would be false.
        Form().show();
        zsim_raise_fault(c.r8);
        const size_t mark = Mark();
        Tick();
        // The hook holds a reference to the local vector and has to be removed before this round
        // of the loop ends.
        OnEachWrite({});
        TWrites expected{kStatusRequestBytes};
        expected.insert(expected.end(), c.writesAfterRequest.begin(), c.writesAfterRequest.end());
        EXPECT_EQ(WritesSince(mark), expected);
        EXPECT_EQ(visible, c.errorVisibleAtWrites);
        EXPECT_EQ(Form().ui.StaticTextError->text(), c.text);
        EXPECT_TRUE(Form().ui.StaticTextError->isVisible());
        EXPECT_EQ(Form().ui.CheckVDD->isChecked(), c.vddStaysOn);
        EXPECT_EQ(Form().ui.CheckVpp->isChecked(), c.vppStaysOn);
        EXPECT_EQ(Form().ui.StaticTextD->text(), "kept");
        EXPECT_EQ(Form().ui.StaticTextButton->text(), "kept");
        EXPECT_EQ(Form().ui.StaticTextReadVDD->text(), "kept");
        // A report sets the count of clean replies back to zero; the next test shows what depends
        // on it.
        EXPECT_EQ(Form().ErrorDisplayCounter(), 0);
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

TEST_F(UiPoller, ErrorTextStaysForTenCleanRepliesAndGoesWithTheEleventh) {
    TForm1& form = Form();
    form.show();
    zsim_raise_fault(0x20);
    Tick();
    for (int clean = 1; clean <= 5; ++clean) {
        Tick();
        ASSERT_TRUE(form.ui.StaticTextError->isVisible()) << clean;
    }
    // Five clean replies have passed. Without a restart the text would go with the sixth of the
    // next ten, the eleventh in all, and the loop below would fail there.
    zsim_raise_fault(0x81); // a second report starts the count again
    Tick();
    EXPECT_EQ(form.ui.StaticTextError->text(), "Error: 01");
    for (int clean = 1; clean <= 10; ++clean) {
        Tick();
        ASSERT_TRUE(form.ui.StaticTextError->isVisible()) << clean;
    }
    // This is the eleventh clean reply since the second report, the one that hides the line.
    Tick();
    EXPECT_FALSE(form.ui.StaticTextError->isVisible());
    // The line is hidden, not emptied, so its last text remains.
    EXPECT_EQ(form.ui.StaticTextError->text(), "Error: 01");
}

TEST_F(UiPoller, FromTheStartOfAConnectionCleanRepliesKeepTheErrorHidden) {
    Form().show();
    Form().ui.StaticTextError->show(); // as if something had shown it
    // No report came before this reply, so the ten-reply delay does not apply and a single clean
    // reply hides the line.
    Tick();
    EXPECT_FALSE(Form().ui.StaticTextError->isVisible());
}

// Whatever fails, the connection is closed and polling stopped before the one box.
TEST_F(UiPoller, CommunicationFailures) {
    // One failure for each step of a tick, namely the request, the queue query and the read,
    // besides a programmer that is unplugged.
    const std::vector<std::function<void()>> failures = {
        [] { zsim_unplug(); },
        [] { zsim_fail_write(1); },
        FailNextQueueQuery,
        FailNextRead,
    };
    for (size_t i = 0; i < failures.size(); ++i) {
        SCOPED_TRACE(i);
        zsim_reset();
        CreateForm();
        // The box stays open for more than two timer intervals of 100 ms, long enough for a timer
        // left running to tick inside it.
        SetMessageBoxDuration(250); // ticks would run while the box is open
        failures[i]();
        const size_t mark = Mark();
        Tick();
        ExpectOneMessageAfterClose("Communication error!");
        EXPECT_FALSE(Form().Timer1->isActive());
        const auto calls = CallsSince(mark);
        // The one write is the failing tick's own request. A second would mean that polling went
        // on behind the box.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), SimCalls().write), 1)
            << "no tick in the box";
        EXPECT_EQ(calls.back(), SimCalls().close);
        SetMessageBoxDuration(0);
        Tick(); // as a tick already queued would: no device, no message
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

TEST_F(UiPoller, MoreThanAReplyQueuedIsDroppedAndAskedAgain) {
    TForm1& form = Form();
    const uint8_t stray[] = {0x01, 0x02, 0x03};
    // With the simulator's own 9-byte reply the queue holds 3 + 9 = 12 bytes. Nothing marks where
    // the reply starts, so the whole queue is thrown away and the label stays as it was.
    zsim_add_stray_bytes(stray, sizeof stray);
    form.ui.StaticTextD->setText("before");
    TakeBridgeTrace();
    const size_t mark = Mark();
    Tick();
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, C"}) << "12 bytes drained";
    EXPECT_EQ(form.Programmer().StatusPending(), 0);
    EXPECT_EQ(form.ui.StaticTextD->text(), "before");
    EXPECT_EQ(zsim_queued_bytes(), 0u);
    Tick();
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, 9"});
    // Two ticks made two requests: the drop ended the first one, so the next tick asked again and
    // got a reply of the right length.
    EXPECT_EQ(WritesSince(mark), (TWrites{kStatusRequestBytes, kStatusRequestBytes}));
    EXPECT_NE(form.ui.StaticTextD->text(), "before");
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiPoller, AReplyThatNeverCompletesIsDroppedAfterTenTicks) {
    TForm1& form = Form();
    SetBitMode(kSilentMode);
    const uint8_t partial[] = {0x01, 0x02, 0x03};
    // Three of the 9 bytes arrive and, with the programmer silent, no more will follow.
    zsim_add_stray_bytes(partial, sizeof partial);
    TakeBridgeTrace();
    const size_t mark = Mark();
    for (int tick = 1; tick <= 9; ++tick)
        Tick();
    EXPECT_EQ(Reads(), std::vector<std::string>{});
    EXPECT_EQ(form.Programmer().StatusPending(), 9);
    // The tenth tick gives up: it drains the 3 bytes and ends the request but writes no new one.
    // That is left to the following tick.
    Tick();
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, 3"});
    EXPECT_EQ(form.Programmer().StatusPending(), 0);
    EXPECT_EQ(WritesSince(mark), TWrites{kStatusRequestBytes});

    SetBitMode(kFifoMode);
    form.ui.StaticTextD->setText("before");
    Tick();
    EXPECT_EQ(WritesSince(mark), (TWrites{kStatusRequestBytes, kStatusRequestBytes}));
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, 9"});
    EXPECT_NE(form.ui.StaticTextD->text(), "before");
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiPoller, ASlowReplyWithinTheLimitIsRead) {
    zsim_split_next_reply(9);
    TakeBridgeTrace();
    const size_t mark = Mark();
    // Nine pieces make the reply slow, but it must still be read whole before the ten-tick limit
    // of the previous test would drop it. The single request at the end shows that it was not
    // asked for twice.
    for (int tick = 1; tick < QueueQueriesForReplyIn(9); ++tick) {
        Tick();
        EXPECT_EQ(Reads(), std::vector<std::string>{}) << tick;
    }
    Tick();
    EXPECT_EQ(Reads(), std::vector<std::string>{"FT_Read, 9"});
    EXPECT_EQ(WritesSince(mark), TWrites{kStatusRequestBytes});
}

TEST_F(UiPoller, NotANumberReadingIsShownReadably) {
    // A programmer whose calibration was never read: the conversions have no line.
    zsim_reset();
    int configuredWrites = 0;
    // Arms a write failure during the start, at the second write traced in FIFO mode with the FPGA
    // configured. Earlier writes do not count, so the connection comes up but the calibration is
    // missing.
    OnTraceLine([&](std::string_view line) {
        if (line.rfind("FT_Write", 0) == 0 && zsim_bit_mode() == kFifoMode &&
            zsim_fpga_configured() && ++configuredWrites == 2)
            zsim_fail_write(1);
    });
    CreateForm();
    Form().Timer1->stop();
    // The hook refers to the local counter, so it must be gone before the test returns.
    OnTraceLine({});
    Tick();
    // Without calibration the conversion gives no number, and the label must show dashes in its
    // place.
    EXPECT_EQ(Form().ui.StaticTextReadVDD->text(), "VDD: --- V");
}

TEST_F(UiPoller, Timer1DrivesTheTicks) {
    Form().Timer1->start();
    const size_t mark = Mark();
    // The loop ends at the first write. Five seconds are 50 timer intervals, so the limit matters
    // when the timer does not drive the poll at all, or on a very slow machine.
    const QDeadlineTimer deadline(5000);
    while (WritesSince(mark).empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_FALSE(WritesSince(mark).empty());
    EXPECT_EQ(WritesSince(mark).front(), kStatusRequestBytes);
}

} // namespace

namespace {

// What the window shows about the programmer: its readings, button and fault line.
struct TShownReadings {
    // In the order of PinLabels(), which fills it.
    std::vector<std::string> pins;
    std::string button, vdd, vpp, cvpp;
    bool errorShown;
    // Compares all members, so a single check covers the whole display, and a member added later
    // is included without further work.
    bool operator==(const TShownReadings&) const = default;
};

// These are the layout's start texts, including the button text without the trailing space that a
// reply leaves. A close thus has to restore the start state, not just blank the values.
const TShownReadings kNothingRead{
    {"Pin D:", "Pin C:", "Pin I:", "Pin L:", "Pin P:", "Pin R:", "Pin S:", "Pin T:"},
    "Button: not pressed",
    "VDD:",
    "VPP:",
    "CVPP:",
    false};

} // namespace

// Nothing read from a programmer that is gone stays on screen, whatever closed it.
TEST_F(UiPoller, EveryCloseClearsTheReadings) {
    // Three different ways to lose the programmer: inside a poll tick, in a reload that finds no
    // device, and in a control's own write. The LED entry has to differ from the start value 0 for
    // a write to happen.
    const std::vector<std::pair<const char*, std::function<void(TForm1&)>>> closes = {
        {"communication error", [](TForm1& form) {
             zsim_unplug();
             form.Timer1Timer(form.Timer1);
         }},
        {"failed Reload", [](TForm1& form) {
             zsim_clear_devices();
             form.ui.Button_Configure->click();
         }},
        {"failed write", [](TForm1& form) {
             zsim_fail_write(1);
             form.ui.RadioGroupLED->SetItemIndex(2);
         }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        zsim_reset();
        CreateForm();
        Form().Timer1->stop();
        // The VPP and CVPP labels are filled while VPP is on, so both supplies are needed to have
        // something to clear.
        SetSupplies();
        zsim_set_pin_input(0, 1);
        zsim_press_button(1);
        // A fault reply shows the error but no readings. The clean reply after it fills the
        // readings and leaves the error up, so after two ticks everything is on screen at once.
        zsim_raise_fault(0x20);
        Tick(); // the fault line
        Tick(); // the readings
        // Uses isHidden() because this window is not shown here, and isVisible() would then be
        // false whatever the state of the error line.
        const auto shown = [this] {
            const Ui::TForm1& ui = Form().ui;
            return TShownReadings{PinLabels(),
                                  ui.StaticTextButton->text().toStdString(),
                                  ui.StaticTextReadVDD->text().toStdString(),
                                  ui.StaticTextReadVPP->text().toStdString(),
                                  ui.StaticTextReadCVPP->text().toStdString(),
                                  !ui.StaticTextError->isHidden()};
        };
        // These three must hold before the close; on a display that was empty from the start, the
        // comparison with kNothingRead would prove nothing.
        ASSERT_EQ(shown().pins[0], "Pin D: 1");
        ASSERT_EQ(shown().cvpp, "CVPP: 2.00 mA");
        ASSERT_TRUE(shown().errorShown);
        close(Form());
        EXPECT_FALSE(Form().Programmer().IsOpen());
        EXPECT_EQ(shown(), kNothingRead);
        EXPECT_EQ(Form().ui.StaticTextSN->text(), kNotConnectedLabel);
        // Discards the messages of this close, so that they do not carry over into the next round.
        TakeMessages();
    }
}
