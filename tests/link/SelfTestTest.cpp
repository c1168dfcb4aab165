// The self-test against the simulator: a healthy programmer passes every check, each
// board fault fails exactly the checks that should find it, and however the test ends
// the programmer is left released and off.
#include "ProgrammerFixture.h"

#include "ExpectedBytes.h"
#include "SimTrace.h"
#include "bridge/BridgeLibrary.h"
#include "link/QuitSignals.h"
#include "link/SelfTester.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using TNames = std::vector<std::string>;

// Runs the self-test with hooks that note the waits and steps. The notes and the cancel flag are
// not cleared by Run, so a test that runs twice finds both runs in them.
class SelfTest : public LinkProgrammer {
  protected:
    // The waits are recorded, not slept: the simulator settles at once.
    TSelfTestResult Run(const std::function<void(int step)>& atStep = {}) {
        // Returning true tells the self-test to go on; a wait that returns false was cut short.
        hooks_.wait = [this](uint32_t ms) {
            waits_.push_back(ms);
            return true;
        };
        // The step is noted before atStep acts on it, so a step that cancels or raises a fault is
        // still in the list. The function is captured by value because hooks_ outlives the call.
        hooks_.progress = [this, atStep](int step, int steps, const std::string& what) {
            steps_.push_back(step);
            stepCount_ = steps;
            descriptions_.push_back(what);
            if (atStep)
                atStep(step);
        };
        hooks_.cancel = &cancel_;
        return RunSelfTest(programmer_, settings_, hooks_);
    }

    // Checks both sides: the simulated board's supplies, drives and pulls, and the settings the
    // self-test hands back, which must agree that everything is at its start.
    void ExpectReleasedAndOff() {
        EXPECT_EQ(zsim_vdd_on(), 0);
        EXPECT_EQ(zsim_vpp_on(), 0);
        for (int pin = 0; pin < kPinCount; ++pin) {
            EXPECT_EQ(zsim_pin_drive(pin), 0) << kPinLetters[pin];
            EXPECT_EQ(zsim_pin_pull(pin), 0) << kPinLetters[pin];
        }
        EXPECT_TRUE(settings_ == TBenchSettings{});
    }

    // Checks that were not run are not among FailedChecks, so tests look at both lists to know
    // that every check was judged.
    static TNames NotRun(const TSelfTestResult& result) {
        TNames names;
        for (const TSelfTestCheck& check : result.checks)
            if (check.verdict == TVerdict::NotRun)
                names.push_back(check.name);
        return names;
    }

    TSelfTestHooks hooks_;
    TBenchSettings settings_;
    std::atomic<bool> cancel_{false};
    std::vector<uint32_t> waits_;
    std::vector<int> steps_;
    std::vector<std::string> descriptions_;
    int stepCount_ = 0;
};

TEST_F(SelfTest, HealthyProgrammerPassesEveryCheck) {
    OpenOrFail();
    const TSelfTestResult result = Run();
    EXPECT_TRUE(result.Passed()) << result.stopReason;
    EXPECT_EQ(result.FailedChecks(), TNames{});
    EXPECT_EQ(NotRun(result), TNames{});
    // The bring-up, five VDD levels, five VPP levels with voltage and current apiece, a drive, a
    // pull-up and a pull-down check for eight pins, and three closing checks: 43. This order puts
    // the first VPP voltage at index 6 and its current at 7.
    EXPECT_EQ(result.checks.size(), 1u + 5 + 10 + 8 * 3 + 3);
    EXPECT_EQ(result.checks.front().name, "bring-up");
    EXPECT_EQ(result.checks[1].name, "vdd 1800 mV");
    // About one ADC count, 5/850 V or 0.0059 V.
    EXPECT_NEAR(result.checks[1].measured, 1.8, 0.006);
    EXPECT_EQ(result.checks[7].name, "cvpp at vpp 5000 mV");
    EXPECT_NEAR(result.checks[7].measured, 2.0, 0.15) << "the simulator's own load";
    ExpectReleasedAndOff();
    EXPECT_TRUE(sink_.heard.empty());
}

TEST_F(SelfTest, SupplyChecksNameTheLevelTheySet) {
    OpenOrFail();
    const TSelfTestResult result = Run();
    std::vector<TSupplyCheckLevel> levels;
    TNames others;
    for (const TSelfTestCheck& check : result.checks) {
        // A current check has a level in its name, yet gives none here: it measures at a level the
        // voltage check before it has set.
        if (const auto level = SupplyCheckLevel(check))
            levels.push_back(*level);
        else
            others.push_back(check.name);
    }
    const std::vector<TSupplyCheckLevel> expected{
        {TSupply::Vdd, 1800},  {TSupply::Vdd, 2500},  {TSupply::Vdd, 3300},
        {TSupply::Vdd, 5000},  {TSupply::Vdd, 5500},  {TSupply::Vpp, 5000},
        {TSupply::Vpp, 9000},  {TSupply::Vpp, 12000}, {TSupply::Vpp, 15000},
        {TSupply::Vpp, 20000}};
    EXPECT_EQ(levels, expected);
    // Of the 43 checks ten set a level, which leaves 33.
    EXPECT_EQ(others.size(), result.checks.size() - expected.size());
    for (const char* name : {"cvpp at vpp 5000 mV", "vdd off", "vpp off", "bring-up", "pull-up D"})
        EXPECT_NE(std::find(others.begin(), others.end(), name), others.end()) << name;
}

TEST_F(SelfTest, ProgressCountsEveryStepOnceAndWaitsAddUpToTheSettlingTime) {
    OpenOrFail();
    Run();
    // Steps are numbered from 1, so the list must be 1, 2, 3 and so on to the announced count,
    // with no gap or repeat.
    std::vector<int> expected(SelfTestStepCount());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<int>(i) + 1;
    EXPECT_EQ(steps_, expected);
    EXPECT_EQ(stepCount_, SelfTestStepCount());
    // Index 1 is step 2, the first supply level after the bring-up.
    EXPECT_EQ(descriptions_.at(1), "VDD at 1800 mV");
    uint32_t waited = 0;
    for (const uint32_t ms : waits_)
        waited += ms;
    EXPECT_EQ(waited, SelfTestSettlingWaitMs()) << "every reply came at once: only settling waits";
    // 220 + 20 + 50 ms, 290 ms in all.
    EXPECT_EQ(SelfTestSettlingWaitMs(), 11u * 20 + 10 * 2 + 50);
}

TEST_F(SelfTest, EndsWithEveryPullReleasedAndTheShutdownSequence) {
    OpenOrFail();
    // Taken after opening, so the bring-up's own writes are not counted among the test's.
    const size_t mark = SimTraceMark();
    Run();
    const TWrites writes = SimWritesSince(mark);
    ASSERT_GE(writes.size(), 12u);
    // Four pairs of a command byte and a pull byte, then four closing writes. The size is asserted
    // above because stepping back twelve from the end of a shorter list would be undefined.
    const TWrites end(writes.end() - 12, writes.end());
    EXPECT_EQ(end, (TWrites{{0x15}, {0x80}, {0x15}, {0x90}, {0x15}, {0xA0}, {0x15}, {0xB0},
                            kAllZBurstBytes, kAllPowerOff, kResetWord, kStatusRequestBytes}))
        << "every pull to none, the shutdown, then the reading that checks it";
}

// A fault to set on the simulated board, and the checks it must fail, listed in the order they run
// because the lists are compared in order.
struct TFaultCase {
    const char* name;
    std::function<void()> arm;
    TNames failed;
};

TEST_F(SelfTest, EachBoardFaultFailsExactlyItsChecks) {
    // The case 120 mV low depends on the tolerance growing with the level: at 2500 mV the window
    // is about 0.107 V and the check fails, at 3300 mV it is about 0.123 V and the check passes.
    // VPP 800 mV high exceeds even the widest window, about 0.573 V at 20 V.
    const TFaultCase cases[] = {
        {"D stuck at 0", [] { zsim_set_pin_stuck(0, 0); }, {"pull-up D"}},
        {"T stuck at 1", [] { zsim_set_pin_stuck(7, 1); }, {"pull-down T"}},
        {"D shorted to C", [] { zsim_short_pins(0, 1); }, {"drive D", "drive C"}},
        {"P shorted to S", [] { zsim_short_pins(4, 6); }, {"drive P", "drive S"}},
        {"VDD gain 1.1", [] { zsim_set_supply_error(0, 1.1, 0); },
         {"vdd 1800 mV", "vdd 2500 mV", "vdd 3300 mV", "vdd 5000 mV", "vdd 5500 mV"}},
        {"VDD 120 mV low: only where the relative tolerance is small",
         [] { zsim_set_supply_error(0, 1.0, -120); }, {"vdd 1800 mV", "vdd 2500 mV"}},
        {"VPP 800 mV high", [] { zsim_set_supply_error(1, 1.0, 800); },
         {"vpp 5000 mV", "vpp 9000 mV", "vpp 12000 mV", "vpp 15000 mV", "vpp 20000 mV"}},
        {"VPP loaded with 15 mA", [] { zsim_set_vpp_load(15); },
         {"cvpp at vpp 5000 mV", "cvpp at vpp 9000 mV", "cvpp at vpp 12000 mV",
          "cvpp at vpp 15000 mV", "cvpp at vpp 20000 mV"}},
        {"a VDD overvoltage report", [] { zsim_raise_fault(0xA0); }, {"no fault reported"}},
    };
    for (const TFaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The simulator keeps its faults, so each case closes the link, resets the board and opens
        // again. The fault is set after opening, since the reset before it would clear it.
        programmer_.Close();
        zsim_reset();
        OpenOrFail();
        c.arm();
        const TSelfTestResult result = Run();
        EXPECT_FALSE(result.Passed());
        EXPECT_EQ(result.FailedChecks(), c.failed);
        // A board fault must not cut the test short: the remaining checks still run and get a
        // verdict. Even the single overvoltage report fails one check and stops nothing.
        EXPECT_EQ(NotRun(result), TNames{});
        EXPECT_EQ(result.stopReason, "");
        ExpectReleasedAndOff();
    }
}

TEST_F(SelfTest, ShortNamesThePinsThatFollowed) {
    OpenOrFail();
    zsim_short_pins(2, 3);
    zsim_short_pins(3, 5);
    const TSelfTestResult result = Run();
    for (const TSelfTestCheck& check : result.checks)
        if (check.name == "drive I") {
            EXPECT_EQ(check.measured, 2);
            EXPECT_EQ(check.note, "read 1: LR");
        }
    EXPECT_EQ(result.FailedChecks(), (TNames{"drive I", "drive L", "drive R"}));
}

TEST_F(SelfTest, CancelStopsAtTheNextStepAndStillReleasesEverything) {
    OpenOrFail();
    // The flag is set as step 3 begins, while its check, index 2, has no verdict yet. The bring-up
    // and vdd 1800 mV are already judged, hence all but two are not run.
    const TSelfTestResult result = Run([this](int step) {
        if (step == 3)
            cancel_ = true;
    });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.stopReason, "cancelled");
    EXPECT_FALSE(result.Passed());
    EXPECT_EQ(result.FailedChecks(), TNames{});
    EXPECT_EQ(result.checks[2].verdict, TVerdict::NotRun) << "the step under way is not judged";
    EXPECT_EQ(NotRun(result).size(), result.checks.size() - 2);
    EXPECT_EQ(steps_.back(), 3) << "no step begins after the cancel";
    ExpectReleasedAndOff();
}

// A quit signal is zorva-cli's cancel, and the process ends: whenever it comes, in a wait
// or as a step begins, nothing is written after it but the shutdown, and that once, even
// when the caller shuts down again.
TEST_F(SelfTest, AfterAQuitSignalOnlyTheShutdownIsWritten) {
    struct TMoment {
        const char* what;
        bool inWait;
        int count; // the wait, or the step, at which the signal comes
    };
    OpenOrFail();
    // A full run to count the waits, so that the moments below can be spread over the whole test.
    Run();
    const int waitCount = static_cast<int>(waits_.size());
    programmer_.Close();
    // Every fourth wait and every third step: the supplies, the pulls and the driven pins.
    std::vector<TMoment> moments;
    for (int wait = 1; wait <= waitCount; wait += 4)
        moments.push_back({"wait", true, wait});
    for (int step = 2; step <= SelfTestStepCount(); step += 3)
        moments.push_back({"step", false, step});
    // With this set, the programmer holds back ordinary commands once a quit signal has come and
    // lets the shutdown through.
    programmer_.SetQuitEndsCommands(true);
    for (const TMoment& moment : moments) {
        SCOPED_TRACE(std::string(moment.what) + " " + std::to_string(moment.count));
        zsim_reset();
        OpenOrFail();
        // The settings start fresh for each moment, so nothing from the run before is released at
        // the start of this one.
        settings_ = TBenchSettings{};
        // Must exist before the signal is raised, since SIGTERM would otherwise end the test
        // process. A new one for each moment also starts with no signal seen.
        const TQuitSignalPipe signals;
        size_t mark = 0;
        int waits = 0;
        const auto quitAt = [&](bool inWait, int count) {
            if (inWait == moment.inWait && count == moment.count) {
                // The mark comes directly before the signal, so every write found after it was
                // made with the signal already raised.
                mark = SimTraceMark();
                std::raise(SIGTERM);
            }
        };
        // These hooks refer to locals of this pass and replace those Run installed. The next pass
        // sets them anew before using them.
        hooks_.cancel = &signals.Raised();
        hooks_.wait = [&](uint32_t) {
            quitAt(true, ++waits);
            // A wait in which the signal came reports itself cut short, as a real one would.
            return !signals.HasFired();
        };
        hooks_.progress = [&](int step, int, const std::string&) { quitAt(false, step); };
        const TSelfTestResult result = RunSelfTest(programmer_, settings_, hooks_);
        // The caller's second shutdown. The expected writes hold the sequence once, so this call
        // must add nothing.
        programmer_.Shutdown();
        // Without a signal the mark would still be 0 and the comparison below would cover the
        // wrong writes.
        ASSERT_TRUE(signals.HasFired()) << "the test ended before the signal";
        EXPECT_TRUE(result.cancelled);
        EXPECT_EQ(result.stopReason, "cancelled");
        // Unlike the ordinary end, no pulls are released one by one and no status is requested
        // afterwards.
        EXPECT_EQ(SimWritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));
        EXPECT_TRUE(sink_.heard.empty()) << "a command held back is no failure";
        programmer_.Close();
    }
}

// An overcurrent report switches the supplies off as the window would; nothing after it
// could mean anything, so the test stops there.
TEST_F(SelfTest, OvercurrentStopsTheTestWithTheSuppliesOff) {
    OpenOrFail();
    // Step 7 sets the first VPP level, check index 6. The fault is raised as it begins, so that
    // check stays without a verdict while the five VDD checks before it keep theirs.
    const TSelfTestResult result = Run([](int step) {
        if (step == 7)
            zsim_raise_fault(0x84);
    });
    EXPECT_EQ(result.stopReason, "VPP overcurrent: the supplies were switched off");
    EXPECT_EQ(result.FailedChecks(), TNames{"no fault reported"});
    EXPECT_EQ(result.checks[6].name, "vpp 5000 mV");
    EXPECT_EQ(result.checks[6].verdict, TVerdict::NotRun) << "it was being measured";
    EXPECT_EQ(result.checks[5].verdict, TVerdict::Pass) << "vdd 5500 mV came before";
    ExpectReleasedAndOff();
}

// A fault the programmer keeps reporting after every clear ends the test instead of
// reading for ever.
TEST_F(SelfTest, AFaultThatComesBackAfterEachClearStopsTheTest) {
    OpenOrFail();
    bool raising = false;
    // Each traced line raises the fault again while the flag is set, so clearing it never lasts. A
    // single report of the same fault, as in the fault cases above, does not stop the test.
    SetTraceObserver([&raising](std::string_view) {
        if (raising)
            zsim_raise_fault(0xA0);
    });
    // True during step 4 alone, the step of vdd 3300 mV.
    const TSelfTestResult result = Run([&raising](int step) { raising = step == 4; });
    // The observer refers to a local of this test, so it is removed before that goes out of scope.
    SetTraceObserver({});
    EXPECT_EQ(result.stopReason, "VDD overvoltage: reported again after it was cleared");
    EXPECT_FALSE(result.Passed());
    EXPECT_EQ(result.checks[3].verdict, TVerdict::NotRun) << "vdd 3300 mV could not be read";
    EXPECT_EQ(result.checks[2].verdict, TVerdict::Pass) << "vdd 2500 mV came before";
    ExpectReleasedAndOff();
}

TEST_F(SelfTest, FailedWriteStopsEverythingAfterIt) {
    OpenOrFail();
    size_t afterFailure = 0;
    const TSelfTestResult result = Run([&](int step) {
        if (step == 4) {
            // The next write fails. Step 4 begins with the DAC setting for 3300 mV, so that is the
            // write that is lost.
            zsim_fail_write(1);
            afterFailure = SimTraceMark();
        }
    });
    EXPECT_EQ(result.stopReason, "the link to the programmer failed");
    EXPECT_FALSE(result.Passed());
    // Not even the shutdown is attempted on a link that has failed, and the failure is told once.
    EXPECT_EQ(SimWritesSince(afterFailure), TWrites{kVddDac3300mV}) << "only the failed write";
    EXPECT_EQ(sink_.heard, std::vector<TLinkFailure>{TLinkFailure::WriteFailed});
}

TEST_F(SelfTest, SettingsInForceAreReleasedFirst) {
    OpenOrFail();
    // These are set in the record alone; nothing was sent to the simulator. The self-test has to
    // go by the settings it is given and release what they say is in force.
    settings_.vddOn = true;
    settings_.pins[0].pull = kPullUp;
    const size_t mark = SimTraceMark();
    Run();
    const TWrites writes = SimWritesSince(mark);
    ASSERT_GE(writes.size(), 5u);
    // The pull comes off first, then the shutdown sequence follows. One pair is enough here
    // because D is the one pin with a pull, while the end of the test sends all four.
    EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 5),
              (TWrites{{0x15}, {0x80}, kAllZBurstBytes, kAllPowerOff, kResetWord}));
}

} // namespace
