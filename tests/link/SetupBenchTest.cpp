// A setup on the bench against the simulator: its limits refuse before anything is
// written, a lowered limit brings the bench within it, applying it sends what it showed,
// and its power sequences go out step by step, byte for byte.
#include "BenchFixture.h"

#include "ExpectedBytes.h"
#include "SimTrace.h"
#include "link/OperatorTexts.h"
#include "link/SetupApply.h"
#include "link/SetupFile.h"
#include "sim/ZorvaSim.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;
// Pin numbers as the bench and the simulator count them, in the order of the pin letters.
constexpr int kD = 0;
constexpr int kC = 1;
constexpr int kL = 3;
constexpr int kT = 7;

// DAC codes through the simulator's default calibration points (VDD 40 + 680 per volt,
// VPP 25 + 188 per volt).
const TWrite kVddDac3600mV{0x13, 0x93, 0xB8}; // 2488
const TWrite kVddDac5000mV{0x13, 0x9A, 0xF0}; // 3440
// VPP is split in the same way with 0x20 added to the first part: 1717 is 13 * 128 + 53, which
// gives 0xAD and 0xB5.
const TWrite kVppDac9000mV{0x13, 0xAD, 0xB5}; // 1717

// The levels lie within the limits, so the setup can be applied as it stands, while a request a
// little higher is refused. C may be driven with VPP on, which the power-up needs. T has a name,
// so refusals can be checked for showing it.
const char* const kSetupText = R"(name = "T"
led = "yellow"
[vdd]
mv = 3300
on = true
[vpp]
mv = 9000
[pins]
C = { name = "PGC", level = "0", pull = "down" }
T = "OSC1"
[limits]
vdd_max_mv = 3600
vpp_max_mv = 13000
never_driven = ["T"]
driven_with_vpp = ["C", "I"]
[power]
up = [{ supply = "VDD", on = true }, { wait_ms = 20 }, { pin = "C", level = "0" },
      { supply = "VPP", on = true }]
)";

// A bench on the simulator with the setup above already parsed. The limits are built but not set,
// so a test can first bring the bench into a state they would forbid.
class SetupBench : public LinkBench {
  protected:
    void SetUp() override {
        LinkBench::SetUp();
        const TSetupLoad load = ParseSetup(kSetupText, "t.toml");
        // Stops here with the parser's errors, since the next line reads the setup out of the
        // optional.
        ASSERT_TRUE(load.setup.has_value()) << testing::PrintToString(load.errors);
        setup_ = *load.setup;
        limits_ = std::make_unique<TSetupLimits>(setup_);
    }
    // A wait that takes no time and notes where in the run it came.
    TWaitFunction NotingWait(TRunMark mark, bool goOn = true) {
        return [this, mark, goOn](uint32_t ms) {
            waits_.push_back({ms, Timeline(mark).size()});
            return goOn;
        };
    }
    TSetup setup_;
    std::unique_ptr<TSetupLimits> limits_;
    std::vector<std::pair<uint32_t, size_t>> waits_;
};

TEST_F(SetupBench, PowerUpGoesOutInItsOrderWithEachStepTold) {
    OpenOrFail();
    bench_.SetLimits(limits_.get());
    const TRunMark mark = Mark();
    const TSequenceOutcome outcome = PowerUp(bench_, setup_, NotingWait(mark));
    // The lines up to the wait are kept apart because their count is also the position at which
    // the wait must be noted. A step is told before its writes go out.
    const TLines vddOn = Lines({{"power-up step 1 of 4: VDD on at 3300 mV", "VDD 3300 mV"},
                                HexLines({kVddDac3300mV, kSupplyPause}),
                                {"VDD on at 3300 mV"},
                                HexLines({kVddOnWord}),
                                {"power-up step 2 of 4: wait 20 ms"}});
    EXPECT_EQ(Timeline(mark),
              Lines({vddOn,
                     {"power-up step 3 of 4: pin C driven to 0", "pin C driven to 0", "20", "C8",
                      "power-up step 4 of 4: VPP on at 9000 mV", "VPP 9000 mV"},
                     HexLines({kVppDac9000mV, kSupplyPause}),
                     {"VPP on at 9000 mV"},
                     HexLines({kVppOnWord})}));
    EXPECT_EQ(waits_, (std::vector<std::pair<uint32_t, size_t>>{{20, vddOn.size()}}))
        << "the wait comes after VDD is on and before pin C is driven";
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.stepsDone, 4U);
    EXPECT_EQ(zsim_vpp_on(), 1);
}

// Nothing outside the setup's limits reaches the programmer: each refusal names the limit
// and the setup, and nothing is written.
TEST_F(SetupBench, RefusalsNameTheLimitAndTheSetupAndWriteNothing) {
    // arrange brings the bench into the state needed, ask makes the request to be refused, and
    // text is the one line expected. A null text marks the sequence, which tells its step, the
    // refusal and the stop.
    struct TCase {
        std::function<void(TBench&)> arrange;
        std::function<void(TBench&)> ask;
        const char* text;
    };
    const auto nothing = [](TBench&) {};
    const TCase cases[] = {
        {nothing, [](TBench& b) { b.SetSupplyLevel(TSupply::Vdd, 5000); },
         "refused: VDD 5000 mV is above the setup \"T\" limit of 3600 mV"},
        {nothing, [](TBench& b) { b.SwitchSupplyOn(TSupply::Vpp, 14000); },
         "refused: VPP 14000 mV is above the setup \"T\" limit of 13000 mV"},
        {nothing, [](TBench& b) { b.SetPinLevel(kT, kDriveHigh); },
         "refused: pin T (OSC1) is never driven in the setup \"T\""},
        {nothing, [](TBench& b) { b.RunWaves([&b] { b.StopWaves(); }); },
         "refused: the waves would drive every pin, and pin T (OSC1) is never driven in the "
         "setup \"T\""},
        {[](TBench& b) { b.SwitchSupply(TSupply::Vpp, true); },
         [](TBench& b) { b.SetPinLevel(kL, kDriveLow); },
         "refused: pin L may not be driven while VPP is on: the setup \"T\" lets only C I be "
         "driven while VPP is on"},
        {[](TBench& b) { b.SetPinLevel(kL, kDriveLow); },
         [](TBench& b) { b.SwitchSupply(TSupply::Vpp, true); },
         "refused: VPP may not come on with pin L driven: the setup \"T\" lets only C I be "
         "driven while VPP is on"},
        {nothing,
         [this](TBench& b) {
             b.RunSequence("check", {TSequenceStep{TSequenceStep::TKind::Supply, TSupply::Vdd,
                                                   true, 3700}},
                           NotingWait(Mark()));
         },
         nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "a sequence's step");
        // A supply or pin left from the case before would change what is refused, so each case
        // starts from a reset board and a fresh link. The limits go in before arrange, which must
        // itself keep to them.
        bench_.Close("next case");
        zsim_reset();
        OpenOrFail();
        bench_.SetLimits(limits_.get());
        c.arrange(bench_);
        // State and mark are taken after arrange, so what follows covers the refused request
        // alone.
        const TBenchState before = bench_.State();
        const TRunMark mark = Mark();
        c.ask(bench_);
        const TLines timeline = Timeline(mark);
        if (c.text)
            EXPECT_EQ(timeline, TLines{c.text});
        else
            EXPECT_EQ(timeline,
                      (TLines{"check step 1 of 1: VDD on at 3700 mV",
                              "refused: VDD 3700 mV is above the setup \"T\" limit of 3600 mV",
                              "check stopped at step 1 of 1: VDD 3700 mV is above the setup "
                              "\"T\" limit of 3600 mV"}));
        // A refusal must leave the bench's record as it was, not just keep the write from going
        // out.
        EXPECT_TRUE(bench_.State() == before);
    }
    // A pull is no drive: the pin that is never driven may still be pulled.
    const TRunMark mark = Mark();
    // C and T apart, the limits speak of driving, so this succeeds with the limits still in force.
    EXPECT_TRUE(bench_.SetPinPull(kT, kPullUp));
    EXPECT_EQ(Timeline(mark), (TLines{"pin T pull-up", "15", "B8"}));
}

// A limit set below a supply's level switches the supply off first, then brings its level
// to the limit; a pin it never drives is released. Each is the rules' change, with the
// limit as why.
TEST_F(SetupBench, ALoweredLimitSwitchesOffThenLowersTheLevel) {
    OpenOrFail();
    // Made before any limits are set, since 5000 mV and a driven T would both be refused
    // afterwards.
    bench_.SwitchSupplyOn(TSupply::Vdd, 5000);
    bench_.SetPinLevel(kT, kDriveHigh);
    bench_.SetPinLevel(kD, kDriveHigh);
    const TRunMark mark = Mark();
    bench_.SetLimits(limits_.get());
    // The supply is off before its DAC is touched, and stays off: the limit lowers the level to
    // 3600 mV but does not switch VDD on again.
    EXPECT_EQ(Timeline(mark),
              Lines({{"VDD switched off: the setup \"T\" limit of 3600 mV"},
                     HexLines({kVddOff}),
                     {"VDD 3600 mV: the setup \"T\" limit of 3600 mV"},
                     HexLines({kVddDac3600mV, kSupplyPause}),
                     {"pin T not driven (Z): pin T (OSC1) is never driven in the setup \"T\"",
                      "20", "F0"}}));
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(zsim_pin_drive(kT), kDriveZ);
    EXPECT_EQ(zsim_pin_drive(kD), kDriveHigh) << "D breaks no limit";
    // The last change must be marked as made by a rule, so that a listener can tell it from one
    // the operator asked for.
    ASSERT_TRUE(told_.back().event.change.has_value());
    EXPECT_EQ(told_.back().event.change->source, TBenchSource::Rule);

    // Within the limit already: setting it again writes nothing.
    const TRunMark again = Mark();
    bench_.SetLimits(limits_.get());
    EXPECT_EQ(Timeline(again), TLines{});
    EXPECT_EQ(limits_->HighestMillivolts(TSupply::Vdd), 3600);
}

TEST_F(SetupBench, WithVppOnAPinTheSetupForbidsIsReleased) {
    OpenOrFail();
    // No limits are set yet, so L and C can both be driven with VPP on.
    bench_.SwitchSupply(TSupply::Vpp, true);
    bench_.SetPinLevel(kL, kDriveHigh);
    bench_.SetPinLevel(kC, kDriveHigh);
    const TRunMark mark = Mark();
    // When limits arrive with VPP already on, the pin gives way and VPP stays on. Asked for in the
    // other order, VPP is refused while the pin is driven. C is on the setup's list and keeps its
    // level.
    bench_.SetLimits(limits_.get());
    EXPECT_EQ(Timeline(mark),
              (TLines{"pin L not driven (Z): the setup \"T\" lets only C I be driven while VPP "
                      "is on",
                      "20", "D0"}));
    EXPECT_EQ(zsim_vpp_on(), 1);
    EXPECT_EQ(zsim_pin_drive(kC), kDriveHigh);
}

TEST_F(SetupBench, ARefusedStepStopsTheSequenceAndSaysWhy) {
    OpenOrFail();
    bench_.SetLimits(limits_.get());
    // Allowed at this point because VPP is still off. The conflict shows when step 4 asks for VPP.
    bench_.SetPinLevel(kL, kDriveLow);
    const TRunMark mark = Mark();
    const TSequenceOutcome outcome = PowerUp(bench_, setup_, NotingWait(mark));
    const std::string why =
        "VPP may not come on with pin L driven: the setup \"T\" lets only C I be driven while "
        "VPP is on";
    const TLines timeline = Timeline(mark);
    // The last three lines are taken from the end, so the timeline must be known to hold that
    // many.
    ASSERT_GE(timeline.size(), 3U);
    EXPECT_EQ(TLines(timeline.end() - 3, timeline.end()),
              (TLines{"power-up step 4 of 4: VPP on at 9000 mV", "refused: " + why,
                      "power-up stopped at step 4 of 4: " + why}));
    EXPECT_FALSE(outcome.completed);
    // The steps before the refused one count as done; the refused one does not.
    EXPECT_EQ(outcome.stepsDone, 3U);
    EXPECT_EQ(outcome.stopped, why);
    EXPECT_EQ(zsim_vpp_on(), 0);
}

TEST_F(SetupBench, AWaitCutShortStopsTheSequence) {
    OpenOrFail();
    const TRunMark mark = Mark();
    // No limits are set here, and the wait returns false. Step 2 is the wait itself, so just step
    // 1 counts as done and pin C is not reached.
    const TSequenceOutcome outcome = PowerUp(bench_, setup_, NotingWait(mark, false));
    const TLines timeline = Timeline(mark);
    EXPECT_EQ(TLines(timeline.end() - 2, timeline.end()),
              (TLines{"power-up step 2 of 4: wait 20 ms",
                      "power-up stopped at step 2 of 4: the wait was cut short"}));
    EXPECT_EQ(outcome.stepsDone, 1U);
    EXPECT_EQ(zsim_pin_drive(kC), kDriveZ) << "nothing after the wait";
}

TEST_F(SetupBench, AFailedWriteStopsTheSequenceWithTheFailure) {
    OpenOrFail();
    // The first write of the sequence is the DAC setting of step 1, so the failure comes before
    // any step is complete and before the wait.
    zsim_fail_write(1);
    const TRunMark mark = Mark();
    const TSequenceOutcome outcome = PowerUp(bench_, setup_, NotingWait(mark));
    EXPECT_EQ(outcome.stepsDone, 0U);
    EXPECT_EQ(outcome.stopped, kCommunicationErrorText);
    EXPECT_EQ(TextsSince(mark).back(), "power-up stopped at step 1 of 4: Communication error!");
    EXPECT_TRUE(waits_.empty());
}

TEST_F(SetupBench, TheDefaultPowerDownIsTheReleaseAndOff) {
    OpenOrFail();
    bench_.SwitchSupplyOn(TSupply::Vdd, 3300);
    bench_.SetPinPull(kC, kPullDown);
    const TRunMark mark = Mark();
    TSetup setup = setup_;
    // Takes the sequence a setup has when its file gives none, so the test holds whatever the
    // setup text says.
    setup.powerDown = TSetup{}.powerDown;
    EXPECT_TRUE(PowerDown(bench_, setup, NotingWait(mark)).completed);
    // The pull goes first, then the drives, the supplies and the reset. The closing VDD 3000 mV
    // has no write after it: it tells that the record is back at its start.
    EXPECT_EQ(Timeline(mark),
              Lines({{"power-down step 1 of 1: everything released and off", "pin C no pull",
                      "15", "80"},
                     HexLines({kAllZBurstBytes}),
                     {"VDD off"},
                     HexLines({kAllPowerOff}),
                     {"programmer reset"},
                     HexLines({kResetWord}),
                     // The settings are back at their start, the level too.
                     {"VDD 3000 mV"}}));
}

// What a front end shows before applying is what applying sends, in that order.
TEST_F(SetupBench, ApplyingSendsWhatItShowedFirst) {
    OpenOrFail();
    // The bench is made to differ in each way that matters: VPP is on though the setup has it off,
    // D breaks a limit, and the LED has another colour.
    bench_.SwitchSupply(TSupply::Vpp, true);
    bench_.SetPinLevel(kD, kDriveHigh);
    bench_.SetLed(2);
    const std::vector<TSetupChange> preview = SetupChanges(bench_.State(), setup_);
    TLines shown;
    // A change a limit demands carries its own reason. An empty reason means the setup itself asks
    // for it.
    for (const TSetupChange& change : preview)
        shown.push_back(change.words + ": " + (change.why.empty() ? "setup \"T\"" : change.why));
    const std::string vppRule = "the setup \"T\" lets only C I be driven while VPP is on";
    // What the limits demand comes first, then switching off, then the levels, and switching on
    // and the pins last. D is released while VPP is still on, so the forbidden state ends at once.
    EXPECT_EQ(shown, (TLines{"pin D not driven (Z): " + vppRule, "VPP off: setup \"T\"",
                             "LED yellow: setup \"T\"", "VPP 9000 mV: setup \"T\"",
                             "VDD 3300 mV: setup \"T\"", "VDD on at 3300 mV: setup \"T\"",
                             "pin C pull-down: setup \"T\"", "pin C driven to 0: setup \"T\""}));

    const TRunMark mark = Mark();
    // Applies the setup and its limits together; the timeline must match the preview line for
    // line, with the writes between.
    EXPECT_TRUE(ApplySetup(bench_, setup_, *limits_));
    EXPECT_EQ(Timeline(mark),
              Lines({{"pin D not driven (Z): " + vppRule, "20", "C0", "VPP off: setup \"T\""},
                     HexLines({kVppOff}),
                     {"LED yellow: setup \"T\""},
                     HexLines({kLedYellow}),
                     {"VPP 9000 mV: setup \"T\""},
                     HexLines({kVppDac9000mV, kSupplyPause}),
                     // VDD comes on with its level: the DAC setting goes out once.
                     {"VDD 3300 mV: setup \"T\""},
                     HexLines({kVddDac3300mV, kSupplyPause}),
                     {"VDD on at 3300 mV: setup \"T\""},
                     HexLines({kVddOnWord}),
                     {"pin C pull-down: setup \"T\"", "15", "84", "pin C driven to 0: setup \"T\"",
                      "20", "C8"}}));
    // The record equals the setup's state, so a second preview has nothing to list.
    EXPECT_TRUE(bench_.State() == setup_.state);
    EXPECT_TRUE(SetupChanges(bench_.State(), setup_).empty()) << "nothing left to change";
}

// A bench left above the limit by an earlier level: applying shows the switch-off the
// limit demands before the setup's own changes.
TEST_F(SetupBench, ThePreviewStartsWithWhatTheLimitsDemand) {
    OpenOrFail();
    // Possible because no limits are set yet; the preview must find the breach from the bench's
    // state.
    bench_.SwitchSupplyOn(TSupply::Vdd, 5000);
    const std::vector<TSetupChange> preview = SetupChanges(bench_.State(), setup_);
    ASSERT_GE(preview.size(), 2U);
    EXPECT_EQ(preview[0].words, "VDD off");
    EXPECT_EQ(preview[0].why, "the setup \"T\" limit of 3600 mV");
    // VDD is brought to the limit of 3600 mV before the setup's own 3300 mV.
    EXPECT_EQ(preview[1].words, "VDD 3600 mV");
    const TRunMark mark = Mark();
    EXPECT_TRUE(ApplySetup(bench_, setup_, *limits_));
    const TLines timeline = Timeline(mark);
    ASSERT_GE(timeline.size(), 2U);
    EXPECT_EQ(TLines(timeline.begin(), timeline.begin() + 2),
              (TLines{"VDD switched off: the setup \"T\" limit of 3600 mV", HexLine(kVddOff)}));
    // The old level's code must not be sent again at any point while the setup is applied.
    EXPECT_EQ(std::count(timeline.begin(), timeline.end(), HexLine(kVddDac5000mV)), 0);
    EXPECT_TRUE(bench_.State() == setup_.state);
}

} // namespace
