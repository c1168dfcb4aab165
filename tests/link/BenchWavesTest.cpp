// The bench's square wave: the cycle's bytes, what the front end's turn between cycles
// may do (stop, switch VPP on, reconnect, shut down), failed writes, and the events in
// the order of the wire.
#include "BenchFixture.h"

#include "Backend.h"
#include "ExpectedBytes.h"
#include "SimTrace.h"
#include "link/OperatorTexts.h"
#include "sim/ZorvaSim.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

const TWrites kCycle{kLowBurst, kTickPause, kHighBurst, kTickPause};
const TWrites kRestoreAllZ{{0x20}, {0xC0}, {0x20}, {0xD0}, {0x20}, {0xE0}, {0x20}, {0xF0}};

TWrites Cycles(int count) {
    TWrites all;
    for (int i = 0; i < count; ++i)
        all.insert(all.end(), kCycle.begin(), kCycle.end());
    return all;
}

class BenchWaves : public LinkBench {
  protected:
    // Stops the waves once the given number of cycles has gone out; a loop that runs on
    // far beyond is stopped and reported, so a fault cannot hang the test.
    std::function<void(int)> StopAfter(int cycles, std::function<void()> atStop = {}) {
        return [this, cycles, atStop](int cycle) {
            if (cycle == cycles) {
                if (atStop)
                    atStop();
                else
                    bench_.StopWaves();
            } else if (cycle > cycles + kRunawayCycles) {
                ADD_FAILURE() << "the wave loop did not end";
                bench_.StopWaves();
            }
        };
    }
    static constexpr int kRunawayCycles = 1000;
};

TEST_F(BenchWaves, StartWithVppOnAndStopRestoringThePins) {
    OpenOrFail();
    bench_.SetPinLevel(0, kDriveHigh);
    bench_.SwitchSupply(TSupply::Vpp, true);
    const TRunMark mark = Mark();
    RunWaves(StopAfter(2));
    EXPECT_EQ(Timeline(mark),
              Lines({{"VPP switched off: waves started"},
                     HexLines({kVppOff, kVppOff, kSupplyPause}),
                     {"waves started"},
                     HexLines(Cycles(2)),
                     {"waves stopped"},
                     HexLines({kAllZBurstBytes}),
                     {"20", "C3", "20", "D0", "20", "E0", "20", "F0"}}));
    EXPECT_FALSE(bench_.WavesRunning());
    EXPECT_FALSE(bench_.State().waves);
    EXPECT_EQ(zsim_pin_drive(0), kDriveHigh);
    for (int pin = 1; pin < kPinCount; ++pin)
        EXPECT_EQ(zsim_pin_drive(pin), kDriveZ) << pin;
}

// A pin changed between cycles goes out there; the bursts override it until the loop
// ends, and the restore writes it again.
TEST_F(BenchWaves, SettingsChangedBetweenCyclesGoOutThere) {
    OpenOrFail();
    const size_t mark = SimTraceMark();
    RunWaves([this](int cycle) {
        EXPECT_TRUE(bench_.WavesRunning());
        if (cycle == 1)
            bench_.SetPinLevel(1, kDriveHigh);
        if (cycle == 2)
            bench_.StopWaves();
    });
    EXPECT_EQ(SimWritesSince(mark),
              [] {
                  TWrites all = Cycles(1);
                  all.insert(all.end(), {{0x20}, {0xCC}});
                  const TWrites second = Cycles(1);
                  all.insert(all.end(), second.begin(), second.end());
                  all.insert(all.end(), {kAllZBurstBytes, {0x20}, {0xCC}, {0x20}, {0xD0},
                                         {0x20}, {0xE0}, {0x20}, {0xF0}});
                  return all;
              }());
}

// The last burst drove every pin to 1, P included whatever its setting says, so P is
// released before VPP comes up; the waves end with it.
TEST_F(BenchWaves, VppSwitchedOnBetweenCyclesReleasesPFirstAndEndsThem) {
    OpenOrFail();
    bench_.SetPinLevel(kPinP, kDriveHigh);
    bench_.SetPinPull(kPinP, kPullUp);
    const TRunMark mark = Mark();
    RunWaves(StopAfter(1, [this] { bench_.SwitchSupply(TSupply::Vpp, true); }));
    EXPECT_EQ(Timeline(mark),
              Lines({{"waves started"},
                     HexLines(Cycles(1)),
                     {"pin P not driven (Z): VPP on at 5000 mV", "20", "E0",
                      "pin P no pull: VPP on at 5000 mV", "15", "A0", "15", "A0"},
                     HexLines({kVppDac5000mV, kSupplyPause}),
                     {"VPP on at 5000 mV"},
                     HexLines({kVppOnWord}),
                     {"waves stopped: VPP on at 5000 mV"},
                     HexLines({kAllZBurstBytes}),
                     HexLines(kRestoreAllZ)}));
    EXPECT_EQ(zsim_vpp_on(), 1);
    EXPECT_EQ(zsim_pin_drive(kPinP), kDriveZ);
}

TEST_F(BenchWaves, FailedWriteEndsTheLoop) {
    struct TCase {
        const char* what;
        unsigned failingWrite;
        TWrites writes;
        TLines failures;
    };
    const TCase cases[] = {
        {"first low burst", 1, {kLowBurst}, {kCommunicationErrorText}},
        {"first pause", 2, {kLowBurst, kTickPause}, {kCommunicationErrorText, kNotOpenedText}},
        {"high burst", 3, {kLowBurst, kTickPause, kHighBurst}, {kCommunicationErrorText}},
        // Closed inside the loop: it ends with no release burst to fail again.
        {"second pause", 4, kCycle, {kCommunicationErrorText}},
        {"later low burst", 9, [] {
             TWrites w = Cycles(2);
             w.push_back(kLowBurst);
             return w;
         }(),
         {kCommunicationErrorText}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        bench_.Close("next case");
        zsim_reset();
        OpenOrFail();
        const TRunMark mark = Mark();
        zsim_fail_write(c.failingWrite);
        RunWaves(StopAfter(100));
        EXPECT_EQ(SimWritesSince(mark.trace), c.writes);
        TLines failures;
        for (size_t i = mark.events; i < told_.size(); ++i)
            if (told_[i].event.kind == TBenchEventKind::LinkFailed)
                failures.push_back(told_[i].event.text);
        EXPECT_EQ(failures, c.failures);
        EXPECT_FALSE(bench_.State().waves);
        EXPECT_FALSE(bench_.IsOpen());
        EXPECT_FALSE(bench_.WavesRunning());
    }
}

// With nothing open the waves stay asked for, as the window's box stays checked.
TEST_F(BenchWaves, NoConnectionWritesNothing) {
    const TRunMark mark = Mark();
    RunWaves(StopAfter(1));
    EXPECT_EQ(Timeline(mark), (TLines{"waves started", kNotOpenedText}));
    EXPECT_TRUE(bench_.State().waves);
    EXPECT_FALSE(bench_.WavesRunning());
    bench_.StopWaves();
    EXPECT_EQ(TextsSince(mark).back(), "waves stopped");
}

// Reconnected between cycles: the connection the loop drove is gone, so the loop ends
// with nothing more; the new one was brought up released.
TEST_F(BenchWaves, ReconnectBetweenCyclesEndsWithoutClosingWrites) {
    OpenOrFail();
    bench_.SetPinLevel(0, kDriveHigh);
    const size_t mark = SimTraceMark();
    RunWaves(StopAfter(1, [this] {
        EXPECT_EQ(bench_.Open(image_, kAnySerial, "built in", "Reload"), TOpenStatus::Opened);
    }));
    const std::vector<std::string> calls = SimCallsSince(mark);
    const auto close = std::find(calls.begin(), calls.end(), SimCalls().close);
    ASSERT_NE(close, calls.end());
    EXPECT_NE(std::find(close, calls.end(), SimCalls().open), calls.end());
    const TWrites writes = SimWritesSince(mark);
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 4), Cycles(1));
    EXPECT_EQ(writes.back().size(), 216u) << "the bring-up's calibration request is the last";
    EXPECT_TRUE(bench_.IsOpen());
    EXPECT_EQ(zsim_pin_drive(0), kDriveZ);
    EXPECT_FALSE(bench_.State().waves);
}

// Shut down between cycles: the shutdown's reset word is the last write; nothing is
// driven again.
TEST_F(BenchWaves, ShutdownBetweenCyclesLeavesThePinsReleased) {
    OpenOrFail();
    bench_.SetPinLevel(0, kDriveHigh);
    bench_.SwitchSupply(TSupply::Vdd, true);
    const TRunMark mark = Mark();
    RunWaves(StopAfter(1, [this] { bench_.ShutDown("window closed"); }));
    EXPECT_EQ(Timeline(mark),
              Lines({{"waves started"},
                     HexLines(Cycles(1)),
                     {"waves stopped: window closed", "pin D not driven (Z): window closed"},
                     HexLines({kAllZBurstBytes}),
                     {"VDD switched off: window closed"},
                     HexLines({kAllPowerOff}),
                     {"programmer reset: window closed"},
                     HexLines({kResetWord})}));
    for (int pin = 0; pin < kPinCount; ++pin)
        EXPECT_EQ(zsim_pin_drive(pin), kDriveZ) << pin;
    EXPECT_EQ(zsim_vdd_on(), 0);
}

// Polls between cycles go out after a cycle's closing pause and before the next cycle.
TEST_F(BenchWaves, PollsBetweenCyclesFallBetweenWholeCycles) {
    OpenOrFail();
    const size_t mark = SimTraceMark();
    RunWaves([this](int cycle) {
        bench_.Poll();
        if (cycle == 3)
            bench_.StopWaves();
    });
    TWrites expected;
    for (int cycle = 0; cycle < 3; ++cycle) {
        const TWrites one = Cycles(1);
        expected.insert(expected.end(), one.begin(), one.end());
        // One request at a time: the next poll reads its reply and asks again.
        expected.push_back(kStatusRequestBytes);
    }
    expected.push_back(kAllZBurstBytes);
    expected.insert(expected.end(), kRestoreAllZ.begin(), kRestoreAllZ.end());
    EXPECT_EQ(SimWritesSince(mark), expected);
}

} // namespace
