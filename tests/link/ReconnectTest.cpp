// The wait for a programmer that went away, against the simulator on either backend: the
// searches it makes, what it takes back and what it leaves alone, and every write of the
// return, byte by byte.
#include "BenchFixture.h"

#include "Backend.h"
#include "ExpectedBytes.h"
#include "SimTrace.h"
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "link/Reconnect.h"
#include "sim/ZorvaSim.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;
using namespace std::chrono_literals;
constexpr int kD = 0;
constexpr int kC = 1;

// Runs the watch on a clock that moves only when PollFor advances it, so waits of many seconds
// take no real time, and counts the searches through its own lister. The link and the recorded
// events come from the bench fixture.
class Reconnect : public LinkBench {
  protected:
    void SetUp() override {
        LinkBench::SetUp();
        Watch(kAnySerial);
    }
    void Watch(int32_t serialFilter, std::optional<std::chrono::milliseconds> patience = {}) {
        // The old watch is destroyed before the new one is built. Assignment alone would build the
        // new one first, and two watches would share the bench for a moment.
        watch_.reset();
        watch_ = std::make_unique<TReconnectWatch>(
            bench_, TReconnectWatch::TOptions{image_, "built in", serialFilter, patience});
        watch_->SetClock([this] { return now_; });
        watch_->SetLister([this] {
            ++listings_;
            return ListProgrammers();
        });
    }
    // The programmer pulled out under a status request.
    void Unplug() {
        zsim_unplug();
        // Pulling the device is not noticed by itself: the failing status request makes the bench
        // close, and that starts the wait. An ASSERT here ends only this helper, not the test that
        // called it.
        bench_.Poll();
        ASSERT_FALSE(bench_.IsOpen());
        ASSERT_TRUE(watch_->Waiting());
    }
    // Polls the watch every 100 ms for the given time; returns the last step.
    TReconnectWatch::TStep PollFor(std::chrono::milliseconds span) {
        TReconnectWatch::TStep step = watch_->Poll();
        // Polls once at the present time, then once after each 100 ms step, and stops early at the
        // first step that isn't Waiting. For 900 ms that makes ten polls.
        for (auto end = now_ + span; now_ < end;) {
            now_ += 100ms;
            step = watch_->Poll();
            if (step != TReconnectWatch::TStep::Waiting)
                break;
        }
        return step;
    }

    std::unique_ptr<TReconnectWatch> watch_;
    std::chrono::steady_clock::time_point now_{};
    int listings_ = 0;
};

TEST_F(Reconnect, ALostLinkIsToldAndWaitedFor) {
    OpenOrFail();
    const TRunMark mark = Mark();
    Unplug();
    const TLines texts = TextsSince(mark);
    ASSERT_GE(texts.size(), 2u);
    // Only the last two lines are compared, since the loss may be preceded by lines about the
    // failed request.
    EXPECT_EQ(TLines(texts.end() - 2, texts.end()),
              (TLines{"programmer A6041234 disconnected",
                      "waiting for the programmer to come back\u2026"}));
    EXPECT_EQ(told_.back().event.kind, TBenchEventKind::Reconnect);
    EXPECT_EQ(told_.back().event.reconnect->news, TReconnectNews::Waiting);
}

TEST_F(Reconnect, WithASerialTheLineNamesIt) {
    // Replaces the watch from SetUp before the open, so that the new one sees the link come up.
    Watch(0x041234);
    OpenOrFail();
    Unplug();
    EXPECT_EQ(watch_->WaitingText(), "waiting for A6041234 to come back\u2026");
}

TEST_F(Reconnect, SearchesAtMostOnceASecond) {
    OpenOrFail();
    Unplug();
    const size_t mark = SimTraceMark();
    EXPECT_EQ(PollFor(900ms), TReconnectWatch::TStep::Waiting);
    EXPECT_EQ(listings_, 0) << "the first search a second after the loss";
    EXPECT_EQ(SimCallsSince(mark), std::vector<std::string>{}) << "nothing reached the bridge";
    EXPECT_EQ(PollFor(10s), TReconnectWatch::TStep::Waiting);
    // The clock stands at 10.9 s after the loss. Searches fall at 1 s, 2 s and so on up to 10 s,
    // which makes ten.
    EXPECT_EQ(listings_, 10);
    EXPECT_EQ(watch_->Searches(), 10u);
}

TEST_F(Reconnect, TheSameProgrammerComesBackWithEverythingOff) {
    OpenOrFail();
    bench_.SetLed(2);
    bench_.SwitchSupplyOn(TSupply::Vdd, 3300);
    bench_.SetPinPull(kD, kPullUp);
    bench_.SetPinLevel(kC, kDriveHigh);
    Unplug();
    zsim_replug(nullptr);
    const TRunMark mark = Mark();
    ASSERT_EQ(PollFor(2s), TReconnectWatch::TStep::Back);
    ASSERT_TRUE(bench_.IsOpen());
    const TLines timeline = Timeline(mark);
    // Everything up to the connected line belongs to the bring-up; the comparison covers what
    // comes after it, with told lines and written bytes in one sequence.
    const auto connected = std::find(
        timeline.begin(), timeline.end(),
        ConnectedWords("A6041234", ExpectedBridgeBackendName(), "built in"));
    ASSERT_NE(connected, timeline.end());
    // LED, supply and pull are each told and then written. The line for pin C has no bytes after
    // it: its level is told as released without a further write.
    EXPECT_EQ(TLines(connected + 1, timeline.end()),
              Lines({{"LED none: A6041234 back"},
                     HexLines({kLedNone}),
                     {"VDD switched off: A6041234 back"},
                     HexLines({kVddOff}),
                     {"pin D no pull: A6041234 back", "15", "80", "pin C not driven (Z): A6041234 back",
                      "A6041234 is back: everything released and off"}}));
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(zsim_vpp_on(), 0);
    EXPECT_EQ(zsim_led(), 0);
    for (int pin = 0; pin < kPinCount; ++pin) {
        EXPECT_EQ(zsim_pin_drive(pin), 0) << pin;
        EXPECT_EQ(zsim_pin_pull(pin), 0) << pin;
    }
    // The bench's own record must agree with the simulator checked above; otherwise the display
    // would show settings the programmer no longer has.
    EXPECT_TRUE(bench_.State().settings.pins == TBenchState{}.settings.pins);
    // The settings from before the loss are kept apart from the bench state, which is back at its
    // defaults. They are listed for a later Restore and not applied by the return.
    EXPECT_EQ(watch_->SettingsToRestore(),
              (TLines{"VDD on at 3300 mV", "pin D pull-up", "pin C driven to 1", "LED red"}));
}

// The return is a bring-up as at the start, write for write: the image, the calibration
// request, the reset; with nothing on before, nothing more.
TEST_F(Reconnect, TheReturnIsBroughtUpAsTheStartWas) {
    const size_t start = SimTraceMark();
    OpenOrFail();
    const TWrites startWrites = SimWritesSince(start);
    ASSERT_FALSE(startWrites.empty());
    Unplug();
    zsim_replug(nullptr);
    const size_t back = SimTraceMark();
    ASSERT_EQ(PollFor(2s), TReconnectWatch::TStep::Back);
    // Equal only because nothing was set before the loss; with settings in place, release commands
    // follow the bring-up.
    EXPECT_EQ(SimWritesSince(back), startWrites);
    EXPECT_EQ(zsim_fpga_configured(), 1);
}

TEST_F(Reconnect, RestoreSetsTheSettingsAgainWhenAsked) {
    OpenOrFail();
    bench_.SetLed(1);
    bench_.SwitchSupplyOn(TSupply::Vdd, 3300);
    bench_.SetPinLevel(kD, kDriveHigh);
    Unplug();
    zsim_replug(nullptr);
    ASSERT_EQ(PollFor(2s), TReconnectWatch::TStep::Back);
    // Marked after the return, so the writes below are those of Restore alone.
    const TRunMark mark = Mark();
    const TSequenceOutcome outcome = watch_->Restore([](uint32_t) { return true; });
    EXPECT_TRUE(outcome.completed) << outcome.stopped;
    // The order is that of Restore, not that in which the settings were made: the supply level,
    // its pause and the switch-on first, then the pin, and the LED last although it was set first.
    // 0xC3 drives D high and leaves C undriven.
    EXPECT_EQ(SimWritesSince(mark.trace),
              (TWrites{kVddDac3300mV, kSupplyPause, kVddOnWord, {0x20}, {0xC3}, kLedYellow}));
    EXPECT_EQ(zsim_vdd_on(), 1);
    EXPECT_EQ(zsim_pin_drive(kD), 3);
    EXPECT_EQ(zsim_led(), 1);
}

TEST_F(Reconnect, AnotherProgrammerIsToldOnceAndLeftAlone) {
    OpenOrFail();
    Unplug();
    zsim_replug("A6045678");
    const size_t mark = SimTraceMark();
    const size_t events = told_.size();
    // No serial was asked for, yet the watch remembers the one it lost and doesn't take a stranger
    // in its place.
    EXPECT_EQ(PollFor(1s), TReconnectWatch::TStep::OtherProgrammer);
    EXPECT_EQ(PollFor(5s), TReconnectWatch::TStep::Waiting) << "told once";
    EXPECT_FALSE(bench_.IsOpen());
    EXPECT_TRUE(SimWritesSince(mark).empty()) << "nothing written to it";
    // Six seconds and several searches with the same stranger attached add one event in all.
    ASSERT_EQ(told_.size(), events + 1);
    EXPECT_EQ(told_.back().event.text,
              "another programmer, A6045678, is attached instead of A6041234: left alone");
    EXPECT_EQ(told_.back().event.reconnect->serial, "A6045678");
    // Taking it needs an explicit call. The ASSERT matters because the serial below is meaningful
    // only with an open link.
    ASSERT_TRUE(watch_->TakeOtherProgrammer()) << "only when asked";
    EXPECT_EQ(bench_.SerialText(), "A6045678");
}

struct TTakeCase {
    const char* name;
    int32_t serialFilter;
    std::vector<const char*> attached; // beside the one that left, once it is back
    TReconnectWatch::TStep expected;
};

class ReconnectTakes : public Reconnect, public ::testing::WithParamInterface<TTakeCase> {};

// With a filter the own serial is picked out from among several. Without one, two attached
// programmers leave the watch waiting, even though the lost one is back among them.
TEST_P(ReconnectTakes, OnlyItsOwnSerial) {
    const TTakeCase& c = GetParam();
    Watch(c.serialFilter);
    OpenOrFail();
    Unplug();
    zsim_replug(nullptr);
    for (const char* serial : c.attached)
        zsim_add_device(kProgrammerVendorId, kProgrammerProductId, serial, 1);
    EXPECT_EQ(PollFor(3s), c.expected);
    EXPECT_EQ(bench_.IsOpen(), c.expected == TReconnectWatch::TStep::Back);
    if (bench_.IsOpen()) {
        EXPECT_EQ(bench_.SerialText(), "A6041234");
    }
}

// The case names become part of the test names, where gtest accepts no spaces or punctuation, so
// they are written as one word.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectTakes,
    ::testing::Values(
        TTakeCase{"AloneWithoutSerial", kAnySerial, {}, TReconnectWatch::TStep::Back},
        TTakeCase{"AloneWithSerial", 0x041234, {}, TReconnectWatch::TStep::Back},
        TTakeCase{"BesideAnotherWithSerial", 0x041234, {"A6045678"}, TReconnectWatch::TStep::Back},
        TTakeCase{"BesideAnotherWithoutSerial", kAnySerial, {"A6045678"},
                  TReconnectWatch::TStep::Waiting}),
    [](const ::testing::TestParamInfo<TTakeCase>& param) { return std::string(param.param.name); });

TEST_F(Reconnect, GivesUpWhenOutOfPatience) {
    Watch(kAnySerial, 30s);
    OpenOrFail();
    Unplug();
    // One second longer than the patience of 30 s, so the limit falls inside the span and PollFor
    // stops at it.
    EXPECT_EQ(PollFor(31s), TReconnectWatch::TStep::GaveUp);
    EXPECT_FALSE(watch_->Waiting());
    EXPECT_EQ(told_.back().event.text, "stopped waiting for A6041234: no programmer within 30 s");
    zsim_replug(nullptr);
    // Giving up is final for this loss: the programmer is back, but the watch is idle and doesn't
    // look for it.
    EXPECT_EQ(PollFor(3s), TReconnectWatch::TStep::Idle);
    EXPECT_FALSE(bench_.IsOpen());
}

TEST_F(Reconnect, AClosedBenchIsNotWaitedFor) {
    OpenOrFail();
    // A close that was asked for is not a loss. The watch must not start, or it would reopen a
    // programmer that the operator has just let go.
    bench_.Close("operator");
    EXPECT_FALSE(watch_->Waiting());
    EXPECT_EQ(PollFor(2s), TReconnectWatch::TStep::Idle);
    EXPECT_EQ(listings_, 0);
}

} // namespace
