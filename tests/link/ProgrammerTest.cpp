// The programmer object against the simulator, with no window: what the window and the
// command-line tool rely on.
#include "ProgrammerFixture.h"

#include "Backend.h"
#include "ExpectedBytes.h"
#include "SimTrace.h"
#include "bridge/BridgeLibrary.h"
#include "link/Programmer.h"
#include "resources/FpgaImage.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// With a real image embedded the simulator has nothing to check it against, so this runs for the
// placeholder only. The mark is taken before the open, so the writes compared below cover the
// whole bring-up.
TEST_F(LinkProgrammer, BringUpConfiguresResetsAndReadsTheCalibration) {
    if (!ZORVA_PLACEHOLDER_IMAGE)
        GTEST_SKIP() << "a real image is embedded; the simulator checks only the placeholder";
    const size_t mark = SimTraceMark();
    OpenOrFail();
    EXPECT_EQ(programmer_.Serial(), 0x041234);
    EXPECT_EQ(TProgrammer::BackendName(), ExpectedBridgeBackendName());
    EXPECT_EQ(zsim_fpga_configured(), 1);
    EXPECT_EQ(zsim_bit_mode(), 0x40);
    EXPECT_EQ(programmer_.Calibration().VddRaw5V, 862);
    EXPECT_EQ(programmer_.Calibration().VppDac20V, 3785);
    EXPECT_EQ(programmer_.StatusPending(), 0);
    const TWrites writes = SimWritesSince(mark);
    // ASSERT and not EXPECT: with fewer than two writes the unsigned index size() - 2 would wrap
    // round and read out of range.
    ASSERT_GE(writes.size(), 2u);
    // The order at the end of the bring-up is fixed: the reset word is the last write but one, and
    // the 216-byte calibration request follows it. Nothing may be written after that request.
    EXPECT_EQ(writes[writes.size() - 2], kResetWord);
    EXPECT_EQ(writes.back().size(), 216u) << "the calibration request ends the bring-up";
    EXPECT_TRUE(sink_.heard.empty());
}

TEST_F(LinkProgrammer, OpenTellsWhyItFailed) {
    // One way for an open to end. arrange prepares the simulator after it has been reset;
    // staysOpen tells whether the bridge is still held afterwards. It is false when no single
    // device could be taken, and true once the device is open and only a later step went wrong.
    struct TCase {
        const char* name;
        std::function<void()> arrange;
        int32_t serialFilter;
        bool emptyImage;
        TOpenStatus status;
        bool staysOpen;
    };
    int opens = 0;
    bool refuseSecondOpen = false;
    // Counts the opens by the start of the trace line. The flag is tested last, so the count
    // advances in each case, but only the case that sets the flag has its second open refused.
    SetTraceObserver([&](std::string_view line) {
        if (line.rfind("FT_Open(", 0) == 0 && ++opens == 2 && refuseSecondOpen)
            FailNextOpen();
    });
    // The two reset word cases count writes: 8 picks the eighth write after arrange, and those
    // before it belong to the configuration. A change in the number of configuration writes moves
    // the failure to another command, and these numbers must move with it. A short write ends in
    // ResetFailed only where the backend treats it as a failure; elsewhere the open succeeds.
    const TCase cases[] = {
        {"no programmer", [] { zsim_clear_devices(); }, kAnySerial, false, TOpenStatus::NotFound,
         false},
        {"two programmers",
         [] { zsim_add_device(kProgrammerVid, kProgrammerPid, "A6045678", 1); }, kAnySerial, false,
         TOpenStatus::SeveralProgrammers, false},
        {"the search cannot open it", FailNextOpen, kAnySerial, false, TOpenStatus::NotFound,
         false},
        // The search opens the device once to read its serial; the second open is the
        // programmer's own.
        {"the found programmer refuses its open", [&] { refuseSecondOpen = true; }, kAnySerial,
         false, TOpenStatus::NotFound, false},
        {"no image", [] {}, kAnySerial, true, TOpenStatus::ConfigurationFailed, true},
        {"reset word refused", [] { zsim_fail_write(8); }, kAnySerial, false,
         TOpenStatus::ResetFailed, true},
        {"reset word one byte short", [] { zsim_short_write(8); }, kAnySerial, false,
         ShortWriteFails() ? TOpenStatus::ResetFailed : TOpenStatus::Opened, true},
        {"another serial asked for", [] {}, 0x045678, false, TOpenStatus::NotFound, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The programmer is closed before the simulator is reset, so no handle from the case
        // before outlives the devices it belonged to.
        programmer_.Close();
        zsim_reset();
        opens = 0;
        // Must be cleared before arrange runs, because one case sets it there; cleared later, that
        // case would test nothing.
        refuseSecondOpen = false;
        c.arrange();
        const std::vector<uint8_t> image = c.emptyImage ? std::vector<uint8_t>{} : image_;
        EXPECT_EQ(programmer_.Open(image, c.serialFilter), c.status);
        EXPECT_EQ(programmer_.IsOpen(), c.staysOpen);
        // Without this count the case could pass for the wrong reason: a refusal during the search
        // also gives NotFound, but after one open only.
        if (refuseSecondOpen) {
            EXPECT_EQ(opens, 2) << "the refused open was the programmer's own";
        }
    }
    // The observer holds references to opens and refuseSecondOpen, which end with this test. Left
    // in place, it would write through dangling references at the next traced call.
    SetTraceObserver({});
    EXPECT_TRUE(sink_.heard.empty()) << "the caller tells the operator, not the sink";
}

TEST_F(LinkProgrammer, EmptyImageTouchesNoBridgeMode) {
    const size_t mark = SimTraceMark();
    EXPECT_EQ(programmer_.Open({}), TOpenStatus::ConfigurationFailed);
    // The empty image is refused after the device has been opened, so the list of calls need not
    // be empty. Only the two calls that would disturb the bridge, the device reset and the mode
    // change, must be absent.
    const auto calls = SimCallsSince(mark);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), SimCalls().resetDevice), 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), SimCalls().setBitMode), 0);
}

TEST_F(LinkProgrammer, SerialFilterPicksOneOfSeveral) {
    // With a second device attached an open without a filter ends in SeveralProgrammers. The
    // filter is the number in the serial text: 0x045678 matches A6045678, and Serial() gives the
    // same number back.
    zsim_add_device(kProgrammerVid, kProgrammerPid, "A6045678", 1);
    ASSERT_EQ(programmer_.Open(image_, 0x045678), TOpenStatus::Opened);
    EXPECT_EQ(programmer_.Serial(), 0x045678);
}

TEST_F(LinkProgrammer, EachOperationWritesItsCommands) {
    struct TCase {
        const char* name;
        std::function<bool(TProgrammer&)> operation;
        // What must reach the bridge, exactly and in order. Each inner list is one write, so the
        // grouping into writes is checked as well as the bytes.
        TWrites writes;
    };
    // A supply level is two writes, the DAC value and then a settle pause, while switching a
    // supply is one. A pause too long for one command is split, as 32775 us shows with its two
    // writes. Shutdown has a fixed order: pins released, then supplies off, then the reset word.
    const TCase cases[] = {
        {"VDD level 3000 mV", [](TProgrammer& p) { return p.SetSupplyLevel(TSupply::Vdd, 3000); },
         {kVddDac3000mV, kSupplyPause}},
        {"VPP level 12000 mV",
         [](TProgrammer& p) { return p.SetSupplyLevel(TSupply::Vpp, 12000); },
         {kVppDac12000mV, kSupplyPause}},
        {"VDD on", [](TProgrammer& p) { return p.SwitchSupply(TSupply::Vdd, true); }, {kVddOnWord}},
        {"VDD off", [](TProgrammer& p) { return p.SwitchSupply(TSupply::Vdd, false); }, {kVddOff}},
        {"VPP on", [](TProgrammer& p) { return p.SwitchSupply(TSupply::Vpp, true); }, {kVppOnWord}},
        {"VPP off", [](TProgrammer& p) { return p.SwitchSupply(TSupply::Vpp, false); }, {kVppOff}},
        {"D 0, C 1", [](TProgrammer& p) { return p.SetPairLevels(kPairDC, kDriveLow, kDriveHigh); },
         {{0x20}, {0xCE}}},
        {"P 1, R Z", [](TProgrammer& p) { return p.SetPairLevels(kPairPR, kDriveHigh, kDriveZ); },
         {{0x20}, {0xE3}}},
        {"P pull-up", [](TProgrammer& p) { return p.SetPairPulls(kPairPR, kPullUp, kPullNone); },
         {{0x15}, {0xA2}}},
        {"S down, T up", [](TProgrammer& p) { return p.SetPairPulls(kPairST, kPullDown, kPullUp); },
         {{0x15}, {0xB9}}},
        {"LED red", [](TProgrammer& p) { return p.SetLed(2); }, {kLedRed}},
        {"LED none", [](TProgrammer& p) { return p.SetLed(0); }, {kLedNone}},
        {"all low", [](TProgrammer& p) { return p.DriveAllPins(TBurst::AllLow); }, {kLowBurst}},
        {"all high", [](TProgrammer& p) { return p.DriveAllPins(TBurst::AllHigh); }, {kHighBurst}},
        {"all released", [](TProgrammer& p) { return p.DriveAllPins(TBurst::AllReleased); },
         {kAllZBurstBytes}},
        {"20 ns", [](TProgrammer& p) { return p.PauseNs(20); }, {kTickPause}},
        {"267 ns", [](TProgrammer& p) { return p.PauseNs(267); }, {{0x5F}, {0x50}}},
        {"32775 us", [](TProgrammer& p) { return p.PauseUs(32775); },
         {{0x12, 0x8F, 0xFF}, {0x12, 0x8F, 0x87}}},
        {"fault cleared", [](TProgrammer& p) { return p.ClearFault(); }, {kErrorClear}},
        {"shutdown", [](TProgrammer& p) { return p.Shutdown(); },
         {kAllZBurstBytes, kAllPowerOff, kResetWord}},
    };
    // The programmer is opened once for the whole table, so a case runs in the state left by those
    // above it. The mark taken inside the loop keeps the writes of one case out of the next.
    OpenOrFail();
    for (const TCase& c : cases) {
        const size_t mark = SimTraceMark();
        EXPECT_TRUE(c.operation(programmer_)) << c.name;
        EXPECT_EQ(SimWritesSince(mark), c.writes) << c.name;
    }
    EXPECT_TRUE(sink_.heard.empty());
}

TEST_F(LinkProgrammer, NoDeviceWritesNothingAndSaysSoEveryTime) {
    const size_t mark = SimTraceMark();
    EXPECT_FALSE(programmer_.SetLed(1));
    EXPECT_FALSE(programmer_.SetPairLevels(kPairDC, kDriveHigh, kDriveZ));
    // NotOpen is reported for each refused command, unlike a write failure, which is reported once
    // and then kept. It is not stored either, so Failure() stays empty below.
    EXPECT_EQ(sink_.heard, (std::vector<TLinkFailure>{TLinkFailure::NotOpen, TLinkFailure::NotOpen}));
    EXPECT_EQ(SimWritesSince(mark), TWrites{});
    EXPECT_FALSE(programmer_.Failure());
    EXPECT_EQ(programmer_.Poll().kind, TPollStep::TKind::NotOpen);
    EXPECT_EQ(sink_.heard.size(), 2u) << "a poll with no device tries nothing";
}

// After a failed write nothing more goes out, and the failure is heard of once.
TEST_F(LinkProgrammer, FirstFailureIsStickyUntilClose) {
    for (const bool shortWrite : {false, true}) {
        SCOPED_TRACE(shortWrite ? "one byte short" : "refused");
        zsim_reset();
        sink_.heard.clear();
        OpenOrFail();
        // Armed after the open, so that 1 means the next write, which is the LED word. Armed
        // earlier it would hit the bring-up.
        shortWrite ? zsim_short_write(1) : zsim_fail_write(1);
        const size_t mark = SimTraceMark();
        if (shortWrite && !ShortWriteFails()) {
            // The backend sends the missing byte itself: the write is whole.
            EXPECT_TRUE(programmer_.SetLed(2));
            EXPECT_EQ(zsim_led(), 2);
            // The trace shows the whole word as first handed over and then a second write with its
            // last byte, 0x91, the one the short write left behind.
            EXPECT_EQ(SimWritesSince(mark), (TWrites{kLedRed, {0x91}}));
            EXPECT_TRUE(sink_.heard.empty());
            EXPECT_FALSE(programmer_.Failure());
            continue;
        }
        EXPECT_FALSE(programmer_.SetLed(2));
        EXPECT_FALSE(programmer_.SwitchSupply(TSupply::Vdd, false));
        EXPECT_FALSE(programmer_.Shutdown());
        EXPECT_EQ(programmer_.Poll().kind, TPollStep::TKind::Failed);
        // The trace holds the refused write too, since it was attempted. The commands after it,
        // Shutdown included, return false without reaching the bridge, so a caller can't rely on
        // Shutdown to switch supplies off once the link has failed.
        EXPECT_EQ(SimWritesSince(mark), TWrites{kLedRed}) << "only the write that failed";
        EXPECT_EQ(sink_.heard, std::vector<TLinkFailure>{TLinkFailure::WriteFailed});
        EXPECT_EQ(programmer_.Failure(), TLinkFailure::WriteFailed);
        EXPECT_TRUE(programmer_.IsOpen()) << "closing is the caller's choice";

        // Close is what forgets the failure. After it the programmer answers as one that was never
        // opened, and the sink hears NotOpen again.
        programmer_.Close();
        EXPECT_FALSE(programmer_.Failure());
        EXPECT_FALSE(programmer_.SetLed(2));
        EXPECT_EQ(sink_.heard.back(), TLinkFailure::NotOpen);
    }
}

// The level went out though its settle pause did not: the caller's next command finds
// the failure.
TEST_F(LinkProgrammer, FailedSettlePauseStillCountsTheLevelAsSent) {
    OpenOrFail();
    // The second write from here is the settle pause; the first, the DAC value, goes through.
    zsim_fail_write(2);
    EXPECT_TRUE(programmer_.SetSupplyLevel(TSupply::Vdd, 3000));
    EXPECT_EQ(sink_.heard, std::vector<TLinkFailure>{TLinkFailure::WriteFailed});
    // Taken after the failure, so an empty list proves that the switch-on was held back by the
    // kept failure and not merely refused by the simulator.
    const size_t mark = SimTraceMark();
    EXPECT_FALSE(programmer_.SwitchSupply(TSupply::Vdd, true));
    EXPECT_EQ(SimWritesSince(mark), TWrites{});
}

TEST_F(LinkProgrammer, PollAsksOnceAndReadsTheWholeReply) {
    OpenOrFail();
    ASSERT_TRUE(programmer_.SetSupplyLevel(TSupply::Vdd, 3300));
    ASSERT_TRUE(programmer_.SwitchSupply(TSupply::Vdd, true));
    zsim_set_pin_input(0, 1);
    zsim_press_button(1);
    // The reply arrives in two parts, so a poll can find the queue partly filled. This is what
    // tells a Poll that waits for the whole reply from one that reads whatever is there.
    zsim_split_next_reply(2);
    const size_t mark = SimTraceMark();

    TPollStep step;
    // The number of queue queries until the reply is complete depends on the backend. The loop
    // makes one poll fewer than that: for 2 it runs once, and the poll after it must deliver the
    // reply.
    for (int poll = 1; poll < QueueQueriesForReplyIn(2); ++poll) {
        step = programmer_.Poll();
        EXPECT_EQ(step.kind, TPollStep::TKind::Waiting) << "half the reply is queued";
        // All nine bytes stay due while only half are queued: a partial reply isn't counted off.
        EXPECT_EQ(programmer_.StatusPending(), 9);
    }
    step = programmer_.Poll();
    ASSERT_EQ(step.kind, TPollStep::TKind::Reply);
    EXPECT_EQ(SimWritesSince(mark), TWrites{kStatusPoll}) << "one request for both polls";
    EXPECT_EQ(programmer_.StatusPending(), 0);
    EXPECT_FALSE(step.reply.isFaultReport);
    EXPECT_TRUE(step.reply.PinHigh(0));
    EXPECT_TRUE(step.reply.buttonPressed);
    // The set level passes through whole DAC steps and whole raw readings, so it comes back close
    // to 3.3 V and not exactly; 10 mV is allowed for the rounding.
    EXPECT_NEAR(VddRawToVolts(programmer_.Calibration(), step.reply.vddRaw), 3.3, 0.01);
}

TEST_F(LinkProgrammer, PollPassesAFaultReportOn) {
    OpenOrFail();
    zsim_raise_fault(0x84);
    // A fault on the programmer is not a link failure: the poll is a normal Reply with a flag, the
    // code passes through unchanged, and the link remains usable.
    const TPollStep step = programmer_.Poll();
    ASSERT_EQ(step.kind, TPollStep::TKind::Reply);
    EXPECT_TRUE(step.reply.isFaultReport);
    EXPECT_EQ(step.reply.faultCode, 0x84);
}

// Stray bytes in front of a reply: the request is given up, and the next poll asks again.
TEST_F(LinkProgrammer, PollDropsWhatCannotBeAReplyAndAsksAgain) {
    OpenOrFail();
    const uint8_t stray[] = {0x01, 0x02, 0x03};
    zsim_add_stray_bytes(stray, sizeof stray);
    const size_t mark = SimTraceMark();
    // Stray bytes give Waiting, not Failed, so the link isn't marked as broken and nobody has to
    // reopen it.
    EXPECT_EQ(programmer_.Poll().kind, TPollStep::TKind::Waiting);
    EXPECT_EQ(zsim_queued_bytes(), 0u);
    // Zero pending after the queue was emptied means that no request is outstanding. This lets the
    // next poll send a new one; with bytes still due it would wait for a reply that has been
    // thrown away.
    EXPECT_EQ(programmer_.StatusPending(), 0);
    EXPECT_EQ(programmer_.Poll().kind, TPollStep::TKind::Reply);
    EXPECT_EQ(SimWritesSince(mark), (TWrites{kStatusPoll, kStatusPoll}));
}

TEST_F(LinkProgrammer, PollFailuresAreHeardOnce) {
    struct TCase {
        const char* name;
        std::function<void()> arrange;
        TLinkFailure failure;
    };
    // An unplugged device shows as WriteFailed because a poll with nothing pending begins by
    // writing its request. Where queued bytes can't fail to be read, the armed read failure
    // surfaces as QueueFailed.
    const TCase cases[] = {
        {"request refused", [] { zsim_fail_write(1); }, TLinkFailure::WriteFailed},
        {"queue query", FailNextQueueQuery, TLinkFailure::QueueFailed},
        {"read", FailNextRead,
         ReadOfQueuedBytesCanFail() ? TLinkFailure::ReadFailed : TLinkFailure::QueueFailed},
        {"unplugged", [] { zsim_unplug(); }, TLinkFailure::WriteFailed},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        programmer_.Close();
        zsim_reset();
        sink_.heard.clear();
        // The link is brought up before arrange, since an armed failure would otherwise be spent
        // on the bring-up and never reach the poll.
        OpenOrFail();
        c.arrange();
        EXPECT_EQ(programmer_.Poll().kind, TPollStep::TKind::Failed);
        // The second poll still returns Failed, but the sink must not hear of it again: the list
        // below has one entry.
        EXPECT_EQ(programmer_.Poll().kind, TPollStep::TKind::Failed);
        EXPECT_EQ(sink_.heard, std::vector<TLinkFailure>{c.failure});
    }
}

} // namespace
