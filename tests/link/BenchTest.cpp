// The bench against the simulator: each operation's writes, byte for byte, and the events
// it tells, in one line with the writes so that their order is the wire's.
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
// Pin numbers follow the order D C I L P R S T, which the refusal of pin 8 spells out. kR relies
// on R coming directly after P.
constexpr int kD = 0;
constexpr int kC = 1;
constexpr int kP = kPinP;
constexpr int kR = kPinP + 1;

// One case of a timeline test. What arrange does is not compared; what act does must give exactly
// the timeline, in which told texts and written bytes (in hex) stand in the order they happened.
struct TTimelineCase {
    const char* name;
    std::function<void(TBench&)> arrange;
    std::function<void(TBench&)> act;
    TLines timeline;
};

class BenchTimeline : public LinkBench {
  protected:
    // Gives every case a freshly opened bench on a reset simulator, so that no case depends on the
    // one before. The bench is left open afterwards, and some tests go on to look at its state.
    void Check(const TTimelineCase& c) {
        SCOPED_TRACE(c.name);
        bench_.Close("next case");
        zsim_reset();
        OpenOrFail();
        c.arrange(bench_);
        // Marked between arrange and act, which keeps the preparation out of the expected lines.
        const TRunMark mark = Mark();
        c.act(bench_);
        // The whole timeline is compared, so one write or event too many fails as surely as a
        // missing one.
        EXPECT_EQ(Timeline(mark), c.timeline);
    }
};

TEST_F(BenchTimeline, InterlockIsToldInTheOrderOfTheWire) {
    // VPP and a driven or pulled P exclude each other, and the later request wins: asking for P
    // switches VPP off and waits out the supply pause before the pin is touched, while asking for
    // VPP releases P first. Each forced change is told with the request that caused it as its
    // reason.
    const TTimelineCase cases[] = {
        {"P driven to 1 with VPP on: VPP goes off first",
         [](TBench& b) { b.SwitchSupply(TSupply::Vpp, true); },
         [](TBench& b) { b.SetPinLevel(kP, kDriveHigh); },
         Lines({{"VPP switched off: pin P driven to 1"},
                HexLines({kVppOff, kVppOff, kSupplyPause}),
                {"pin P driven to 1", "20", "E3"}})},
        {"P pulled up with VPP on", [](TBench& b) { b.SwitchSupply(TSupply::Vpp, true); },
         [](TBench& b) { b.SetPinPull(kP, kPullUp); },
         Lines({{"VPP switched off: pin P pull-up"},
                HexLines({kVppOff, kVppOff, kSupplyPause}),
                {"pin P pull-up", "15", "A2"}})},
        {"VPP on releases P's level, then its pull, before the supply comes up",
         [](TBench& b) {
             // P is given both a level and a pull, so that both releases and their order can be
             // seen: the drive goes from E3 to E0, then the pull goes to A0, and only then does
             // the DAC word for VPP go out.
             b.SetPinLevel(kP, kDriveHigh);
             b.SetPinPull(kP, kPullDown);
         },
         [](TBench& b) { b.SwitchSupply(TSupply::Vpp, true); },
         Lines({{"pin P not driven (Z): VPP on at 5000 mV", "20", "E0",
                 "pin P no pull: VPP on at 5000 mV", "15", "A0", "15", "A0"},
                HexLines({kVppDac5000mV, kSupplyPause}),
                {"VPP on at 5000 mV"},
                HexLines({kVppOnWord})})},
        {"R alone never triggers the interlock",
         [](TBench& b) { b.SwitchSupply(TSupply::Vpp, true); },
         [](TBench& b) { b.SetPinLevel(kR, kDriveLow); }, {"pin R driven to 0", "20", "E8"}},
        {"a new level and on at once: the level goes out once",
         [](TBench&) {}, [](TBench& b) { b.SwitchSupplyOn(TSupply::Vpp, 12000); },
         Lines({{"VPP 12000 mV"},
                HexLines({kVppDac12000mV, kSupplyPause}),
                {"VPP on at 12000 mV"},
                HexLines({kVppOnWord})})},
        {"a level while off: the DAC and the pause, no power word", [](TBench&) {},
         [](TBench& b) { b.SetSupplyLevel(TSupply::Vdd, 3300); },
         Lines({{"VDD 3300 mV"}, HexLines({kVddDac3300mV, kSupplyPause})})},
        {"VDD off: the power word alone", [](TBench& b) { b.SwitchSupply(TSupply::Vdd, true); },
         [](TBench& b) { b.SwitchSupply(TSupply::Vdd, false); },
         Lines({{"VDD off"}, HexLines({kVddOff})})},
        {"the same level again goes out again and tells nothing",
         [](TBench& b) { b.SetPinLevel(kD, kDriveHigh); },
         [](TBench& b) { b.SetPinLevel(kD, kDriveHigh); }, {"20", "C3"}},
        {"LED", [](TBench&) {}, [](TBench& b) { b.SetLed(2); },
         Lines({{"LED red"}, HexLines({kLedRed})})},
    };
    for (const TTimelineCase& c : cases)
        Check(c);
}

TEST_F(BenchTimeline, FaultReportIsAnsweredAsItIsTold) {
    const auto bothOn = [](TBench& b) {
        b.SwitchSupply(TSupply::Vdd, true);
        b.SwitchSupply(TSupply::Vpp, true);
    };
    // Builds the act step for one fault code. The code is captured by value because the returned
    // function runs after this call has ended.
    const auto raiseAndPoll = [](uint8_t code) {
        return [code](TBench& b) {
            zsim_raise_fault(code);
            // A fault is noticed only by polling, and several polls may just wait for the answer.
            // The bound keeps a missing answer from hanging the test; the case then fails on its
            // timeline.
            for (int poll = 0; poll < kStatusWaitPolls; ++poll)
                if (b.Poll().kind != TPollStep::TKind::Waiting)
                    return;
        };
    };
    // With an overcurrent the supply at fault goes off first and the other after it, and the
    // report is cleared only once both are off. In 0xE6 the overvoltage comes first and decides
    // the answer, so nothing is switched off although two overcurrents are reported with it.
    const TTimelineCase cases[] = {
        {"VPP overcurrent: VPP off first", bothOn, raiseAndPoll(0x84),
         Lines({HexLines({kStatusRequestBytes}),
                {"reading", "fault report 0x84: VPP overcurrent",
                 "VPP switched off: VPP overcurrent"},
                HexLines({kVppOff}),
                {"VDD switched off: VPP overcurrent"},
                HexLines({kVddOff}),
                {"fault report 0x84 cleared"},
                HexLines({kErrorClear})})},
        {"VDD overcurrent: VDD off first", bothOn, raiseAndPoll(0x82),
         Lines({HexLines({kStatusRequestBytes}),
                {"reading", "fault report 0x82: VDD overcurrent",
                 "VDD switched off: VDD overcurrent"},
                HexLines({kVddOff}),
                {"VPP switched off: VDD overcurrent"},
                HexLines({kVppOff}),
                {"fault report 0x82 cleared"},
                HexLines({kErrorClear})})},
        {"overvoltage first in precedence: nothing switched off", bothOn, raiseAndPoll(0xE6),
         Lines({HexLines({kStatusRequestBytes}),
                {"reading",
                 "fault report 0xE6: VDD overvoltage, VDD overcurrent, VPP overcurrent, fault 40",
                 "fault report 0xE6 cleared"},
                HexLines({kErrorClear})})},
    };
    for (const TTimelineCase& c : cases)
        Check(c);
    // Looks at the bench as the last case left it, so the overvoltage case has to stay at the end
    // of the list.
    EXPECT_TRUE(bench_.State().settings.vddOn) << "still on after the overvoltage";
}

TEST_F(BenchTimeline, ShutdownReleasesEverythingOnceAndPollsNoMore) {
    // The second shutdown and the poll after it must add nothing to the timeline. Its reason, "a
    // second time", would show up there if anything were released twice.
    TTimelineCase c{"shutdown",
                    [](TBench& b) {
                        b.SwitchSupplyOn(TSupply::Vdd, 3300);
                        b.SetPinLevel(kD, kDriveLow);
                        b.SetLed(2);
                    },
                    [](TBench& b) {
                        b.ShutDown("window closed");
                        b.ShutDown("a second time");
                        b.Poll();
                    },
                    Lines({{"pin D not driven (Z): window closed"},
                           HexLines({kAllZBurstBytes}),
                           {"VDD switched off: window closed"},
                           HexLines({kAllPowerOff}),
                           {"LED none: window closed", "programmer reset: window closed"},
                           // No level went out: none is told as changed.
                           HexLines({kResetWord})})};
    Check(c);
    EXPECT_TRUE(bench_.ShutDownDone());
    EXPECT_TRUE(bench_.IsOpen()) << "the caller closes it";
    // Asks the simulator itself, so the release is checked on the pins and supplies and not only
    // in what the bench tells.
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(zsim_pin_drive(kD), kDriveZ);
    // Shutting down switches VDD off but keeps its chosen level, unlike ReleaseAndSwitchOff, after
    // which the whole state is back at its defaults.
    EXPECT_EQ(bench_.State().settings.vddMillivolts, 3300);
}

TEST_F(BenchTimeline, ReleaseAndOffReleasesThePullsFirst) {
    // Only pins that hold a pull are released one by one: D gives 15 80 and S, pin 6, gives 15 B0,
    // with nothing for the other pairs. The burst goes out although no pin was driven, and so no
    // drive change is told.
    Check({"release and off",
           [](TBench& b) {
               b.SwitchSupply(TSupply::Vdd, true);
               b.SetPinPull(kD, kPullUp);
               b.SetPinPull(6, kPullDown);
           },
           [](TBench& b) {
               // While this object lives, changes are told with its source and reason. It needs a
               // name: an unnamed temporary would be gone before the release on the next line.
               const TBench::TActing acting(b, TBenchSource::Operator, "*RST");
               b.ReleaseAndSwitchOff();
           },
           Lines({{"pin D no pull: *RST", "15", "80", "pin S no pull: *RST", "15", "B0"},
                  HexLines({kAllZBurstBytes}),
                  {"VDD off: *RST"},
                  HexLines({kAllPowerOff}),
                  {"programmer reset: *RST"},
                  HexLines({kResetWord})})});
    EXPECT_FALSE(bench_.ShutDownDone()) << "the bench goes on";
    EXPECT_TRUE(bench_.State() == TBenchState{});
}

// The start of every connection: what the settings held is released as the rules write
// it, before any poll; the pins were released by the bring-up itself.
TEST_F(BenchTimeline, ReopeningStartsFromTheStartSettings) {
    OpenOrFail();
    bench_.SetLed(2);
    bench_.SwitchSupply(TSupply::Vdd, true);
    bench_.SwitchSupply(TSupply::Vpp, true);
    bench_.SetPinPull(kD, kPullUp);
    bench_.SetPinPull(kC, kPullDown);
    bench_.SetPinLevel(kD, kDriveHigh);
    // The bench is left open with LED, supplies, pulls and a drive in force, so the Open that
    // follows has to close the old connection before it can start.
    const TRunMark mark = Mark();
    ASSERT_EQ(bench_.Open(image_, kAnySerial, "built in", "Reload"), TOpenStatus::Opened);
    const TLines timeline = Timeline(mark);
    ASSERT_FALSE(timeline.empty());
    EXPECT_EQ(timeline.front(), "connection closed: Reload");
    // Only the lines after the connected message are compared exactly; what the bring-up writes
    // before it is passed over.
    const auto connected = std::find(timeline.begin(), timeline.end(),
                                     ConnectedWords("A6041234", ExpectedBridgeBackendName(),
                                                    "built in"));
    ASSERT_NE(connected, timeline.end());
    // D and C share one pull byte, so each release sends what is left of the pair: 84 while C is
    // still pulled down, then 80 when neither is pulled. The drive of D comes last and has no
    // write after it.
    EXPECT_EQ(TLines(connected + 1, timeline.end()),
              Lines({{"LED none: Reload"},
                     HexLines({kLedNone}),
                     {"VDD switched off: Reload"},
                     HexLines({kVddOff}),
                     {"VPP switched off: Reload"},
                     HexLines({kVppOff}),
                     {"pin D no pull: Reload", "15", "84", "pin C no pull: Reload", "15", "80",
                      "pin D not driven (Z): Reload"}}));
    EXPECT_TRUE(bench_.State() == TBenchState{});
}

TEST_F(LinkBench, ReadingsAreToldOnceWithTheSettingsTheyWereReadUnder) {
    OpenOrFail();
    bench_.SwitchSupply(TSupply::Vdd, true);
    const TRunMark mark = Mark();
    TPollStep step;
    // Polls until the reply is there, but no more often than the limit, so a silent simulator
    // fails the assertion below instead of looping forever.
    for (int poll = 0; poll < kStatusWaitPolls && step.kind != TPollStep::TKind::Reply; ++poll)
        step = bench_.Poll();
    ASSERT_EQ(step.kind, TPollStep::TKind::Reply);
    // Exactly one event for the whole wait: polls that are still waiting tell nothing.
    ASSERT_EQ(told_.size(), mark.events + 1);
    const TBenchEvent& event = told_.back().event;
    EXPECT_EQ(event.kind, TBenchEventKind::Reading);
    EXPECT_EQ(event.text, "");
    ASSERT_TRUE(event.reading.has_value());
    EXPECT_EQ(event.reading->serial, "A6041234");
    EXPECT_EQ(event.serial, "A6041234");
    EXPECT_EQ(event.reading->time, LocalIsoTimestamp(event.time));
    // VDD was switched on without naming a level, so it runs at the default of 3000 mV; the
    // reading may be off by 10 mV.
    EXPECT_NEAR(event.reading->vddVolts, 3.0, 0.01);
    EXPECT_TRUE(event.state.settings.vddOn);
    ASSERT_TRUE(bench_.LastReading().has_value());
    EXPECT_EQ(bench_.LastReading()->vddVolts, event.reading->vddVolts);

    // The wait hook returns at once, so reading on demand takes no real time here.
    const TStatusRead read = bench_.ReadStatus([](uint32_t) { return true; });
    EXPECT_EQ(read.result, TStatusRead::TResult::Reply);
    EXPECT_EQ(told_.back().event.kind, TBenchEventKind::Reading) << "a reading on demand too";
}

// Nothing outside a range reaches the programmer: the refusal is told with the limit it
// broke, and the settings stay.
TEST_F(LinkBench, RefusalsNameTheLimitAndWriteNothing) {
    struct TCase {
        std::function<bool(TBench&)> ask;
        const char* text;
    };
    // Each request breaks one rule. 4999 is one below the lowest VPP level, and kPinCount is one
    // past the last pin, hence "no pin 8".
    const TCase cases[] = {
        {[](TBench& b) { return b.SetSupplyLevel(TSupply::Vdd, 9000); },
         "refused: VDD level 9000 mV is outside 1800 to 5500 mV"},
        {[](TBench& b) { return b.SwitchSupplyOn(TSupply::Vpp, 4999); },
         "refused: VPP level 4999 mV is outside 5000 to 20000 mV"},
        {[](TBench& b) { return b.SetPinLevel(kD, 1); },
         "refused: drive code 1 is none the programmer knows"},
        {[](TBench& b) { return b.SetPinPull(kPinCount, kPullUp); },
         "refused: no pin 8 (pins: D C I L P R S T)"},
        {[](TBench& b) { return b.SetLed(3); }, "refused: LED colour 3 is none the programmer knows"},
    };
    OpenOrFail();
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text);
        const TRunMark mark = Mark();
        EXPECT_FALSE(c.ask(bench_));
        // The refusal is the only line, which also proves that no byte was written.
        EXPECT_EQ(Timeline(mark), TLines{c.text});
        ASSERT_TRUE(told_.back().event.refusal.has_value());
        EXPECT_EQ(told_.back().event.kind, TBenchEventKind::Refused);
        EXPECT_TRUE(bench_.State() == TBenchState{});
    }
}

// A target's limits: asked after the programmer's own ranges, before anything goes out.
class TAtMost3600mV : public TBenchLimits {
  public:
    std::optional<TRefusal> Check(const TBenchState& state, TBenchSetting setting,
                                  int32_t value) const override {
        // Counted so that a test can tell whether the limits were consulted at all. Check is
        // const, which is why the counter is mutable.
        ++asked;
        if (setting == SupplyLevelSetting(TSupply::Vdd) && value > 3600)
            return TRefusal{setting, value, "VDD 3700 mV is above the setup's 3600 mV"};
        // Depends on another setting than the one asked for: the bench hands over its state, so a
        // limit can forbid a combination and not just a value.
        if (setting == SupplyOnSetting(TSupply::Vpp) && value == 1 &&
            state.settings.pins[kD].drive != kDriveZ)
            return TRefusal{setting, value, "VPP may not come up with pin D driven"};
        return std::nullopt;
    }
    mutable int asked = 0;
};

TEST_F(LinkBench, TargetLimitsNarrowTheRanges) {
    OpenOrFail();
    TAtMost3600mV limits;
    // The bench is given a pointer to a local object, and the fixture's bench outlives it. The
    // limits are therefore taken away again further down, before the test ends.
    bench_.SetLimits(&limits);
    TRunMark mark = Mark();
    EXPECT_FALSE(bench_.SwitchSupplyOn(TSupply::Vdd, 3700));
    EXPECT_EQ(Timeline(mark), TLines{"refused: VDD 3700 mV is above the setup's 3600 mV"});
    EXPECT_EQ(zsim_vdd_on(), 0);

    mark = Mark();
    // 9000 breaks both the programmer's range and the 3600 mV limit, so the text of the refusal
    // shows which of them answered.
    EXPECT_FALSE(bench_.SetSupplyLevel(TSupply::Vdd, 9000));
    EXPECT_EQ(Timeline(mark), TLines{"refused: VDD level 9000 mV is outside 1800 to 5500 mV"})
        << "the programmer's own range is asked first";

    // Allowed by itself, but it sets up the state in which the limits refuse VPP.
    EXPECT_TRUE(bench_.SetPinLevel(kD, kDriveHigh));
    mark = Mark();
    EXPECT_FALSE(bench_.SwitchSupply(TSupply::Vpp, true));
    EXPECT_EQ(Timeline(mark), TLines{"refused: VPP may not come up with pin D driven"});

    // Exactly at the limit and therefore allowed, since only values above 3600 are refused.
    EXPECT_TRUE(bench_.SwitchSupplyOn(TSupply::Vdd, 3600));
    EXPECT_EQ(zsim_vdd_on(), 1);
    bench_.SetLimits(nullptr);
    // 5000 mV lies above the removed limit but inside the programmer's range, so the request
    // passes and the count must stay where it was.
    const int asked = limits.asked;
    EXPECT_TRUE(bench_.SetSupplyLevel(TSupply::Vdd, 5000));
    EXPECT_EQ(limits.asked, asked) << "no limits: only the programmer's ranges";
}

// A failed write closes the connection at once, after telling what was asked; what is
// tried afterwards is told as not opened.
TEST_F(LinkBench, FailedWriteClosesBeforeItIsTold) {
    OpenOrFail();
    zsim_fail_write(1);
    TRunMark mark = Mark();
    EXPECT_FALSE(bench_.SwitchSupply(TSupply::Vdd, true));
    // The DAC word is the last write in the trace: after the failure no power word follows. The
    // change is told first, then the closing with its reason, then the error text.
    EXPECT_EQ(Timeline(mark),
              Lines({HexLines({kVddDac3000mV}),
                     {"VDD on at 3000 mV",
                      "connection closed: communication error: a write to the programmer failed",
                      kCommunicationErrorText}}));
    EXPECT_FALSE(bench_.IsOpen());
    EXPECT_EQ(told_.back().event.kind, TBenchEventKind::LinkFailed);
    EXPECT_EQ(told_.back().event.failure, TLinkFailure::WriteFailed);

    // With the connection closed the request returns false and writes nothing, yet the change is
    // still told, followed by the text that nothing is open.
    mark = Mark();
    EXPECT_FALSE(bench_.SetLed(1));
    EXPECT_EQ(Timeline(mark), (TLines{"LED yellow", kNotOpenedText}));
    EXPECT_EQ(bench_.State().led, 1) << "kept as asked";
}

TEST_F(LinkBench, FailedPollClosesWithItsReason) {
    OpenOrFail();
    // Makes the poll fail without any write being involved, so the reason given for closing
    // differs from that of a failed write.
    FailNextQueueQuery();
    const TRunMark mark = Mark();
    EXPECT_EQ(bench_.Poll().kind, TPollStep::TKind::Failed);
    EXPECT_EQ(TextsSince(mark),
              (TLines{"connection closed: communication error: the receive queue could not be "
                      "queried",
                      kCommunicationErrorText}));
    EXPECT_FALSE(bench_.IsOpen());
}

TEST_F(LinkBench, ListenersCanLeaveAndJoinWhileEventsAreTold) {
    OpenOrFail();
    std::vector<std::string> first;
    std::vector<std::string> second;
    // -1 means that the second listener has not joined yet. The check in the first listener keeps
    // it from being added again with each further event.
    int secondKey = -1;
    const int firstKey = bench_.Subscribe([&](const TBenchEvent& event) {
        first.push_back(event.text);
        if (secondKey < 0)
            secondKey = bench_.Subscribe(
                [&](const TBenchEvent& e) { second.push_back(e.text); });
    });
    // Yellow reaches the first listener, which adds the second while the event is being told. Red
    // then reaches only the second, and the last change reaches neither, so each list ends with a
    // single text.
    bench_.SetLed(1);
    bench_.Unsubscribe(firstKey);
    bench_.SetLed(2);
    bench_.Unsubscribe(secondKey);
    bench_.SetLed(0);
    EXPECT_EQ(first, TLines{"LED yellow"});
    EXPECT_EQ(second, TLines{"LED red"}) << "joined after the event that added it";
}

} // namespace
