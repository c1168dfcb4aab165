// The self-test run on the bench: the same writes as on the programmer alone, and every
// change it makes told just before the write that carries it, as the self-test's.
#include "BenchFixture.h"

#include "ExpectedBytes.h"
#include "ProgrammerFixture.h"
#include "Backend.h"
#include "SimTrace.h"
#include "link/SelfTester.h"
#include "sim/ZorvaSim.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using TLines = std::vector<std::string>;

// The size is compared first, so std::equal cannot read past the end of a shorter write; such a
// write simply does not match. {0x20} matches the two bytes 20 E3, but not an empty write.
bool StartsWith(const TWrite& write, std::initializer_list<uint8_t> start) {
    return write.size() >= start.size() && std::equal(start.begin(), start.end(), write.begin());
}

// Whether a write carries the change: its supply's power word (or every supply's), its
// pin's drive or pull command (a burst drives every pin), the LED word (the reset word puts
// the LED out and releases every pull), the DAC setting of its supply.
bool Carries(const TWrite& write, const TSettingChange& change) {
    using TKind = TBenchSetting::TKind;
    switch (change.setting.kind) {
    // Switching on has to show up as the supply's own word. Switching off may also go out as the
    // word for all supplies, which is how the end of the run does it.
    case TKind::VddOn:
        return write == (change.to ? kVddOnWord : kVddOff) || (!change.to && write == kAllPowerOff);
    case TKind::VppOn:
        return write == (change.to ? kVppOnWord : kVppOff) || (!change.to && write == kAllPowerOff);
    case TKind::VddLevel:
        // The mask keeps the top three bits of the second byte, so 0x80 to 0x9F count as VDD and
        // 0xA0 to 0xBF as VPP. The low five bits and the third byte are left out: the supply is
        // checked, not the level.
        return write.size() == 3 && write[0] == 0x13 && (write[1] & 0xE0) == 0x80;
    case TKind::VppLevel:
        return write.size() == 3 && write[0] == 0x13 && (write[1] & 0xE0) == 0xA0;
    case TKind::PinLevel:
    case TKind::Waves:
        // Only the first byte is looked at, so this proves that a drive command follows, not that
        // it names the right pin.
        return StartsWith(write, {0x20});
    case TKind::PinPull:
        // A pull goes out as two writes, 15 and then its data byte, as in "15", "80" below. The
        // first is therefore compared whole, and the pin is not checked.
        return write == TWrite{0x15} || write == kResetWord;
    case TKind::Led:
        return StartsWith(write, {0x21, 0x84}) || write == kResetWord;
    }
    // A kind that no case handles counts as not carried, so the test fails for it instead of
    // passing unchecked.
    return false;
}

// The bytes of the last write before a point of the trace; none when there is none.
TWrite LastWriteBefore(size_t traceMark) {
    // The index is tested before it is lowered, so the mark itself is left out and the unsigned
    // value never wraps inside the body: a mark of 3 looks at 2, 1 and 0, and a mark of 0 looks at
    // nothing.
    for (size_t event = traceMark; event-- > 0;)
        if (SimEventIsWrite(event))
            return SimEventBytes(event);
    return {};
}

class BenchSelfTest : public LinkBench {
  protected:
    // Runs the self-test on the fixture's bench. A test acts in the middle of the run through
    // atStep, which is called from the progress hook with the step's number; left out, the run
    // goes undisturbed.
    TSelfTestResult Run(const std::function<void(int step)>& atStep = {}) {
        TSelfTestHooks hooks;
        // Answers at once without sleeping, so the pauses of the self-test cost the test no time.
        hooks.wait = [](uint32_t) { return true; };
        hooks.progress = [atStep](int step, int, const std::string&) {
            // Calling an empty std::function throws, and empty is the default here.
            if (atStep)
                atStep(step);
        };
        hooks.cancel = &cancel_;
        return RunSelfTest(bench_, hooks);
    }

    std::atomic<bool> cancel_{false};
};

TEST_F(BenchSelfTest, EveryChangeIsToldJustBeforeItsWrite) {
    OpenOrFail();
    // Taken after opening, so that changes told while connecting are not held against the
    // self-test.
    const TRunMark mark = Mark();
    const TSelfTestResult result = Run();
    EXPECT_TRUE(result.Passed()) << result.stopReason;
    int changes = 0;
    int switchOffs = 0;
    int levelsBackToStart = 0;
    for (size_t i = mark.events; i < told_.size(); ++i) {
        const TBenchEvent& event = told_[i].event;
        if (event.kind != TBenchEventKind::Changed)
            continue;
        ++changes;
        const TSettingChange& change = *event.change;
        EXPECT_EQ(change.source, TBenchSource::SelfTest) << event.text;
        EXPECT_EQ(change.why, "self-test") << event.text;
        // The release at the end puts the levels back to their start with no write of
        // their own, right after the reset word.
        const bool level = change.setting == SupplyLevelSetting(TSupply::Vdd) ||
                           change.setting == SupplyLevelSetting(TSupply::Vpp);
        // Only a level told right after the reset word is let through without a write. A level set
        // anywhere else must still be followed by its DAC word.
        if (level && LastWriteBefore(told_[i].traceMark) == kResetWord) {
            ++levelsBackToStart;
            continue;
        }
        // Each told event keeps the position the trace had when it was told, so the first write
        // from there on is the one that has to carry the change.
        const TWrites writes = SimWritesSince(told_[i].traceMark);
        ASSERT_FALSE(writes.empty()) << event.text;
        EXPECT_TRUE(Carries(writes.front(), change))
            << event.text << " is followed by " << HexLine(writes.front());
        switchOffs += (change.setting == SupplyOnSetting(TSupply::Vdd) ||
                       change.setting == SupplyOnSetting(TSupply::Vpp)) &&
                      change.to == 0;
    }
    // Keeps the loop from passing with nothing checked, should hardly any change be told.
    EXPECT_GT(changes, 40);
    // One for VDD and one for VPP.
    EXPECT_EQ(levelsBackToStart, 2);
    EXPECT_EQ(switchOffs, 3) << "VDD after its steps, VPP after its steps, VDD at the end";
}

TEST_F(BenchSelfTest, EndsReleasedAndOffInTheOrderOfTheWire) {
    OpenOrFail();
    TRunMark mark{};
    // The mark is moved when the last step reports its progress, so the timeline below holds that
    // step's release and not the steps before it.
    Run([&](int step) {
        if (step == SelfTestStepCount())
            mark = Mark();
    });
    EXPECT_EQ(Timeline(mark),
              Lines({{"pin D no pull: self-test", "pin C no pull: self-test", "15", "80",
                      "pin I no pull: self-test", "pin L no pull: self-test", "15", "90",
                      "pin P no pull: self-test", "pin R no pull: self-test", "15", "A0",
                      "pin S no pull: self-test", "pin T no pull: self-test", "15", "B0"},
                     HexLines({kAllZBurstBytes}),
                     {"VDD switched off: self-test"},
                     HexLines({kAllPowerOff}),
                     {"programmer reset: self-test"},
                     HexLines({kResetWord}),
                     {"VDD 3000 mV: self-test", "VPP 5000 mV: self-test"},
                     HexLines({kStatusRequestBytes}),
                     {"reading"}}));
    EXPECT_TRUE(bench_.State() == TBenchState{});
}

// An overcurrent's switch-offs are the fault's, told as they go out.
TEST_F(BenchSelfTest, OvercurrentIsAnsweredAsTheFaults) {
    OpenOrFail();
    TRunMark mark{};
    // Step 7 is reached with VPP on and VDD already off, so the fault has exactly one supply to
    // switch off.
    const TSelfTestResult result = Run([&](int step) {
        if (step == 7) {
            zsim_raise_fault(0x84);
            mark = Mark();
        }
    });
    EXPECT_EQ(result.stopReason, "VPP overcurrent: the supplies were switched off");
    const TLines timeline = Timeline(mark);
    // The report is searched for because writes of the step may come before it. The three lines
    // after it must follow without a gap, and the reason told is the fault, not "self-test".
    const auto fault = std::find(timeline.begin(), timeline.end(), "fault report 0x84: VPP overcurrent");
    ASSERT_NE(fault, timeline.end());
    EXPECT_EQ(TLines(fault + 1, fault + 4),
              (TLines{"VPP switched off: VPP overcurrent", HexLine(kVppOff),
                      "fault report 0x84 cleared"}))
        << "VDD was off already";
    EXPECT_TRUE(bench_.State() == TBenchState{});
}

// The programmer alone and the bench, from the same start: byte for byte the same writes.
class SelfTestOnEither : public LinkProgrammer {
  protected:
    // What differs between the runs. arm is called unchecked and so must hold a function, if only
    // an empty one, while atStep may be left empty. Of before, the helpers put only VDD and the
    // pulls in force; a scenario that needs more has to extend both of them.
    struct TScenario {
        const char* name;
        std::function<void()> arm;
        std::function<void(int step, std::atomic<bool>& cancel)> atStep;
        TBenchSettings before;
    };

    // Resets the simulator, puts the starting settings in force, arms the scenario and only then
    // marks the trace. The setup's writes thus stay out of the comparison, and an armed defect
    // cannot disturb the setup.
    TWrites RunOnProgrammer(const TScenario& s) {
        zsim_reset();
        OpenOrFail();
        TBenchSettings settings = s.before;
        ApplyAll(settings);
        s.arm();
        const size_t mark = SimTraceMark();
        RunSelfTest(programmer_, settings, Hooks(s));
        // Holds for the cancelled and failed runs as well: however the self-test ends, the
        // caller's settings are back at their start.
        EXPECT_TRUE(settings == TBenchSettings{});
        programmer_.Close();
        return SimWritesSince(mark);
    }

    // The same sequence as RunOnProgrammer, with a bench of its own. The writes are again
    // collected after closing, so whatever closing sends is compared too.
    TWrites RunOnBench(const TScenario& s) {
        zsim_reset();
        TBench bench;
        // An EXPECT, since a gtest ASSERT returns without a value and this function has to return
        // the writes.
        EXPECT_EQ(bench.Open(image_, kAnySerial, "", "start"), TOpenStatus::Opened);
        if (s.before.vddOn)
            bench.SwitchSupply(TSupply::Vdd, true);
        for (int pin = 0; pin < kPinCount; ++pin)
            if (s.before.pins[pin].pull != kPullNone)
                bench.SetPinPull(pin, s.before.pins[pin].pull);
        s.arm();
        const size_t mark = SimTraceMark();
        RunSelfTest(bench, Hooks(s));
        EXPECT_TRUE(bench.State() == TBenchState{});
        bench.Close("end");
        return SimWritesSince(mark);
    }

  private:
    void ApplyAll(TBenchSettings& settings) {
        if (settings.vddOn)
            SwitchSupplyAs(programmer_, settings, TSupply::Vdd, true);
        for (const TPinPair pair : {kPairDC, kPairIL, kPairPR, kPairST})
            ApplyPairPulls(programmer_, settings, pair);
    }

    TSelfTestHooks Hooks(const TScenario& s) {
        // The flag outlives a run. Without this, the bench's run of the cancel scenario would
        // start out cancelled by the programmer's run before it.
        cancel_ = false;
        TSelfTestHooks hooks;
        hooks.wait = [](uint32_t) { return true; };
        hooks.progress = [this, s](int step, int, const std::string&) {
            if (s.atStep)
                s.atStep(step, cancel_);
        };
        hooks.cancel = &cancel_;
        return hooks;
    }

    std::atomic<bool> cancel_{false};
};

TEST_F(SelfTestOnEither, TheBenchWritesWhatTheProgrammerAloneWrites) {
    // VDD on and a pull-up on D, so the self-test starts from settings that are not the defaults.
    TBenchSettings inForce;
    inForce.vddOn = true;
    inForce.pins[0].pull = kPullUp;
    const TScenario scenarios[] = {
        {"healthy", [] {}, {}, {}},
        {"D stuck at 0", [] { zsim_set_pin_stuck(0, 0); }, {}, {}},
        {"P shorted to S", [] { zsim_short_pins(4, 6); }, {}, {}},
        {"cancelled at step 3", [] {},
         [](int step, std::atomic<bool>& cancel) {
             if (step == 3)
                 cancel = true;
         },
         {}},
        {"VPP overcurrent at step 7", [] {},
         [](int step, std::atomic<bool>&) {
             if (step == 7)
                 zsim_raise_fault(0x84);
         },
         {}},
        {"a write fails at step 4", [] {},
         [](int step, std::atomic<bool>&) {
             if (step == 4)
                 zsim_fail_write(1);
         },
         {}},
        {"settings in force", [] {}, {}, inForce},
    };
    for (const TScenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const TWrites alone = RunOnProgrammer(s);
        const TWrites onBench = RunOnBench(s);
        // Two empty lists would also be equal, so the run must have written something before the
        // comparison means anything.
        EXPECT_GT(alone.size(), 5u);
        EXPECT_EQ(onBench, alone);
    }
}

} // namespace
