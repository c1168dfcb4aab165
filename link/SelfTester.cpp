/*
 * Runs the programmer's self-test: it plans every check with its limits, then drives supplies and
 * pins step by step and judges the status readings. TSelfTestRun holds the sequence and reaches
 * the hardware only through TSelfTestTarget, which has one form for a bare programmer with its
 * settings and one for a bench. The order is bring-up, VDD levels, VPP levels, pins, release. The
 * first stage that fails to complete ends the sequence, but a reading outside its limits does not.
 * Release runs in either case, and the fault record is judged last.
 */
#include "link/SelfTester.h"

#include "link/Bench.h"
#include "link/BenchRules.h"
#include "link/Calibration.h"
#include "link/OperatorTexts.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace {

// NaN does two jobs: as a bound it means the side is open, as a measured value it means nothing
// was read yet.
constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();
// The longest single sleep, and so roughly the longest delay before a cancel is noticed.
constexpr uint32_t kWaitSliceMs = 5;
constexpr int kPinSteps = 2 + kPinCount; // pulled up, pulled down, each pin driven

// Both bounds are inclusive and a NaN bound is open, but a NaN value fails even when both sides
// are open. With the bounds NaN and 5.0, a value of 5.0 passes and 5.1 fails.
bool Within(double value, double low, double high) {
    return !std::isnan(value) && (std::isnan(low) || value >= low) &&
           (std::isnan(high) || value <= high);
}

std::string MillivoltText(int32_t millivolts) {
    return std::to_string(millivolts) + " mV";
}

std::string SupplyCheckName(TSupply supply, int32_t millivolts) {
    return (supply == TSupply::Vdd ? "vdd " : "vpp ") + MillivoltText(millivolts);
}

const std::array<int32_t, 5>& SelfTestLevels(TSupply supply) {
    return supply == TSupply::Vdd ? kSelfTestVddMillivolts : kSelfTestVppMillivolts;
}

std::string CvppCheckName(int32_t millivolts) {
    return "cvpp at vpp " + MillivoltText(millivolts);
}

std::string PinName(const char* what, int pin) {
    return std::string(what) + " " + kPinLetters[pin];
}

// The raw 0 conversions catch calibration points that give infinity or NaN. The last test needs
// two distinct DAC codes per supply, since equal ones leave no slope between volts and codes.
bool CalibrationUsable(const TCalibration& c) {
    for (const float value : {VddRawToVolts(c, 0), VppRawToVolts(c, 0), CvppRawToMilliamps(c, 0)})
        if (!std::isfinite(value))
            return false;
    return c.VddDac5V != c.VddDac0V && c.VppDac20V != c.VppDac0V;
}

// What the self-test drives: the bench, or a programmer with the settings kept beside it.
class TSelfTestTarget {
  public:
    virtual ~TSelfTestTarget() = default;
    virtual const TCalibration& Calibration() const = 0;
    virtual bool IsOpen() const = 0;
    // Open, and no write, read or queue query has failed.
    virtual bool Usable() const = 0;
    // True when the settings differ from a default-constructed TBenchSettings; Run then releases
    // everything before it starts.
    virtual bool SettingsInForce() const = 0;
    // A status reading; a fault report is answered (supplies off, the report cleared).
    virtual TStatusRead Read(const TWaitFunction& wait) = 0;
    virtual void SwitchOn(TSupply supply, int32_t millivolts) = 0;
    virtual void SetLevel(TSupply supply, int32_t millivolts) = 0;
    virtual void SwitchOff(TSupply supply) = 0;
    virtual void PullPair(TPinPair pair, uint8_t pull) = 0;
    virtual void Drive(int pin, uint8_t drive) = 0;
    // Everything released and off; with no programmer to tell, the settings at their start.
    virtual void ReleaseEverything() = 0;
};

// Keeps the caller's settings in step with the programmer: each action changes the settings first
// and then has a bench rule apply them. Both objects are held by reference and must outlive the
// target.
class TRulesTarget : public TSelfTestTarget {
  public:
    TRulesTarget(TProgrammer& programmer, TBenchSettings& settings)
        : programmer_(programmer), settings_(settings) {}
    const TCalibration& Calibration() const override { return programmer_.Calibration(); }
    bool IsOpen() const override { return programmer_.IsOpen(); }
    bool Usable() const override { return programmer_.IsOpen() && !programmer_.Failure(); }
    bool SettingsInForce() const override { return settings_ != TBenchSettings{}; }
    TStatusRead Read(const TWaitFunction& wait) override {
        const TStatusRead read = ReadStatus(programmer_, wait);
        // The reaction gets the settings too, so that they can follow what the fault changed. The
        // reading is still returned as a fault report, which lets the run record it.
        if (read.result == TStatusRead::TResult::Reply && read.reply.isFaultReport)
            ReactToFaultReport(programmer_, settings_, read.reply.faultCode);
        return read;
    }
    void SwitchOn(TSupply supply, int32_t millivolts) override {
        // The level must be stored before the switch, because SwitchSupplyAs is given only the
        // settings and no level of its own.
        Level(supply) = millivolts;
        SwitchSupplyAs(programmer_, settings_, supply, true);
    }
    void SetLevel(TSupply supply, int32_t millivolts) override {
        Level(supply) = millivolts;
        ApplySupplyLevel(programmer_, settings_, supply);
    }
    void SwitchOff(TSupply supply) override { SwitchSupplyAs(programmer_, settings_, supply, false); }
    void PullPair(TPinPair pair, uint8_t pull) override {
        // A pair covers two neighbouring pins: pair 2 is pins 4 and 5. Drive uses the inverse, pin
        // / 2.
        settings_.pins[2 * pair].pull = pull;
        settings_.pins[2 * pair + 1].pull = pull;
        ApplyPairPulls(programmer_, settings_, pair);
    }
    void Drive(int pin, uint8_t drive) override {
        settings_.pins[pin].drive = drive;
        ApplyPairLevels(programmer_, settings_, static_cast<TPinPair>(pin / 2));
    }
    void ReleaseEverything() override {
        // The leading :: picks the free function; without it the name would find this member,
        // which takes no arguments. On a closed or failed link only the settings go back to their
        // defaults, and nothing is sent.
        if (Usable())
            ::ReleaseEverything(programmer_, settings_);
        else
            settings_ = TBenchSettings{};
    }

  private:
    int32_t& Level(TSupply supply) {
        return supply == TSupply::Vdd ? settings_.vddMillivolts : settings_.vppMillivolts;
    }

    TProgrammer& programmer_;
    TBenchSettings& settings_;
};

class TBenchTarget : public TSelfTestTarget {
  public:
    explicit TBenchTarget(TBench& bench) : bench_(bench) {}
    const TCalibration& Calibration() const override { return bench_.Programmer().Calibration(); }
    bool IsOpen() const override { return bench_.IsOpen(); }
    bool Usable() const override {
        return bench_.IsOpen() && !bench_.Programmer().Failure();
    }
    bool SettingsInForce() const override { return bench_.State().settings != TBenchSettings{}; }
    TStatusRead Read(const TWaitFunction& wait) override { return bench_.ReadStatus(wait); }
    void SwitchOn(TSupply supply, int32_t millivolts) override {
        bench_.SwitchSupplyOn(supply, millivolts);
    }
    void SetLevel(TSupply supply, int32_t millivolts) override {
        bench_.SetSupplyLevel(supply, millivolts);
    }
    void SwitchOff(TSupply supply) override { bench_.SwitchSupply(supply, false); }
    void PullPair(TPinPair pair, uint8_t pull) override { bench_.SetPairPulls(pair, pull, pull); }
    void Drive(int pin, uint8_t drive) override { bench_.SetPinLevel(pin, drive); }
    void ReleaseEverything() override { bench_.ReleaseAndSwitchOff(); }

  private:
    TBench& bench_;
};

// One pass through the self-test. The stages return false to end the sequence, and by then Stop
// has recorded why. An object serves for a single Run, because Run moves the result out.
class TSelfTestRun {
  public:
    TSelfTestRun(TSelfTestTarget& target, const TSelfTestHooks& hooks)
        : target_(target), hooks_(hooks) {
        PlanChecks();
    }

    TSelfTestResult Run() {
        // Supplies or pins left set from earlier work would falsify the first readings.
        if (target_.SettingsInForce())
            target_.ReleaseEverything();
        if (BringUp())
            if (Supplies(TSupply::Vdd, kSelfTestVddMillivolts))
                if (Supplies(TSupply::Vpp, kSelfTestVppMillivolts))
                    Pins();
        // Reached from every stage, so a stage that returns early may leave its supply on and its
        // pins pulled.
        ReleaseAndSwitchOff();
        // Comes after the release, whose status reading can still add a fault.
        JudgeFaults();
        return std::move(result_);
    }

  private:
    void Add(std::string name, std::string unit, double low, double high) {
        // The index is taken before the push, while the size still equals the new entry's
        // position, and before the name is moved from. Names must be unique, or the later check
        // would take over the entry.
        index_[name] = result_.checks.size();
        result_.checks.push_back({std::move(name), std::move(unit), kNoLimit, low, high,
                                  TVerdict::NotRun, {}});
    }

    // Adds all checks before anything is driven, so a run that stops early still lists the rest as
    // not run. Every name judged later must be planned here with the same helper. The calibration
    // has not been tested yet at this point, but if it turns out unusable, bring-up fails and no
    // supply window is applied.
    void PlanChecks() {
        const TCalibration& c = target_.Calibration();
        Add("bring-up", "ok", 1, 1);
        for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp}) {
            for (const int32_t level : SelfTestLevels(supply)) {
                const double tolerance = SupplyTolerance(c, supply, level);
                // A level of 3300 mV with a tolerance of 0.1 V gives the window 3.2 to 3.4 V.
                Add(SupplyCheckName(supply, level), "V", level / 1000.0 - tolerance,
                    level / 1000.0 + tolerance);
                if (supply == TSupply::Vpp)
                    Add(CvppCheckName(level), "mA", kNoLimit,
                        SelfTestLimit(TSelfTestLimit::CvppNoLoad));
            }
        }
        for (int pin = 0; pin < kPinCount; ++pin)
            Add(PinName("pull-up", pin), "level", 1, 1);
        for (int pin = 0; pin < kPinCount; ++pin)
            Add(PinName("pull-down", pin), "level", 0, 0);
        // The value is the number of other pins that follow the driven one, hence the limit of
        // exactly 0.
        for (int pin = 0; pin < kPinCount; ++pin)
            Add(PinName("drive", pin), "pins", 0, 0);
        Add("no fault reported", "faults", 0, 0);
        Add("vdd off", "V", kNoLimit, SelfTestLimit(TSelfTestLimit::VddOff));
        Add("vpp off", "V", kNoLimit, SelfTestLimit(TSelfTestLimit::VppOff));
    }

    void Judge(const std::string& name, double measured, std::string note = {}) {
        // at() throws for a name that was never planned, where operator[] would silently return
        // index 0 and overwrite the bring-up check.
        TSelfTestCheck& check = result_.checks[index_.at(name)];
        check.measured = measured;
        check.verdict = Within(measured, check.low, check.high) ? TVerdict::Pass : TVerdict::Fail;
        check.note = std::move(note);
    }

    bool Cancelled() const { return hooks_.cancel && hooks_.cancel->load(); }

    // Keeps the first reason only, so a general one such as "bring-up failed" cannot replace the
    // precise one set deeper down. The constant false lets callers stop and return in one
    // expression.
    bool Stop(std::string reason) {
        if (result_.stopReason.empty())
            result_.stopReason = std::move(reason);
        return false;
    }

    // Opens a step: counts it, checks for a cancel and reports progress. The number of calls in a
    // full run must match SelfTestStepCount, or the progress would end short of its total or go
    // past it.
    bool Begin(const std::string& what) {
        ++step_;
        if (Cancelled()) {
            result_.cancelled = true;
            return Stop("cancelled");
        }
        if (hooks_.progress)
            hooks_.progress(step_, SelfTestStepCount(), what);
        return true;
    }

    // A wait hook that returns false counts as a cancel. The flag is checked again afterwards,
    // because a hook may sleep to the end without looking at it.
    bool Wait(uint32_t milliseconds) {
        const bool waited = hooks_.wait ? hooks_.wait(milliseconds) : SleepWatchingCancel(milliseconds);
        if (!waited || Cancelled()) {
            result_.cancelled = true;
            return Stop("cancelled");
        }
        return true;
    }

    bool SleepWatchingCancel(uint32_t milliseconds) const {
        for (uint32_t left = milliseconds; left > 0;) {
            if (Cancelled())
                return false;
            // A wait of 12 ms becomes slices of 5, 5 and 2; taking the smaller value also keeps
            // the unsigned remainder from wrapping below zero.
            const uint32_t slice = std::min(left, kWaitSliceMs);
            Sleep(slice);
            left -= slice;
        }
        return !Cancelled();
    }

    // A clean reply, answering fault reports on the way as the window does. An
    // overcurrent has switched the supplies off, so nothing after it would mean anything.
    // A fault that is cleared and reported again at once is the programmer's own state, not
    // an event: reading on would never end.
    std::optional<TStatusReply> Read() {
        // Passing Wait on lets a cancel be noticed and recorded while the target is still waiting
        // for the reply.
        const TWaitFunction wait = [this](uint32_t ms) { return Wait(ms); };
        for (bool cleared = false;; cleared = true) {
            const TStatusRead read = target_.Read(wait);
            switch (read.result) {
            case TStatusRead::TResult::Reply:
                break;
            case TStatusRead::TResult::Interrupted:
                Stop("cancelled");
                return std::nullopt;
            case TStatusRead::TResult::TimedOut:
                Stop(NoStatusReplyText());
                return std::nullopt;
            case TStatusRead::TResult::NotOpen:
            case TStatusRead::TResult::Failed:
                // A programmer that sends nothing more after a quit has not failed.
                if (Cancelled()) {
                    result_.cancelled = true;
                    Stop("cancelled");
                    return std::nullopt;
                }
                Stop("the link to the programmer failed");
                return std::nullopt;
            }
            if (!read.reply.isFaultReport)
                return read.reply;
            const uint8_t code = read.reply.faultCode;
            // Recorded before the decisions below, so a fault that ends the run is counted by
            // JudgeFaults too.
            faults_.push_back(code);
            if (cleared) {
                Stop(FaultName(code) + ": reported again after it was cleared");
                return std::nullopt;
            }
            // Any other fault goes round the loop once more with cleared set: a clean reply then
            // lets the run continue, with the fault kept on record, and a second report in the
            // same call stops it.
            const TFault fault = ClassifyFault(code);
            if (fault == TFault::VddOvercurrent || fault == TFault::VppOvercurrent) {
                Stop(FaultName(code) + ": the supplies were switched off");
                return std::nullopt;
            }
        }
    }

    bool BringUp() {
        if (!Begin("bring-up: the programmer answers and its calibration converts"))
            return false;
        const bool usable = CalibrationUsable(target_.Calibration());
        // Nothing is read from a programmer that is not open; status then stays empty and the note
        // names the first cause that applies.
        const std::optional<TStatusReply> status = target_.IsOpen() ? Read() : std::nullopt;
        const bool ok = target_.IsOpen() && usable && status.has_value();
        Judge("bring-up", ok ? 1 : 0,
              !target_.IsOpen() ? "not open"
              : !usable             ? "the calibration points cannot convert"
              : !status             ? result_.stopReason
                                    : std::string{});
        return ok || Stop("bring-up failed");
    }

    // Steps one supply through its levels and judges a reading at each. A value outside its window
    // is recorded and the next level still runs; false means only that a wait or reading could not
    // be completed.
    bool Supplies(TSupply supply, const std::array<int32_t, 5>& levels) {
        const bool vdd = supply == TSupply::Vdd;
        bool first = true;
        for (const int32_t level : levels) {
            if (!Begin(std::string(vdd ? "VDD" : "VPP") + " at " + MillivoltText(level)))
                return false;
            // The supply is switched on once, at the first level, and later steps only move it.
            if (first)
                target_.SwitchOn(supply, level);
            else
                target_.SetLevel(supply, level);
            first = false;
            if (!Wait(kSupplySettleWaitMs))
                return false;
            const std::optional<TStatusReply> status = Read();
            if (!status)
                return false;
            const TCalibration& c = target_.Calibration();
            Judge(SupplyCheckName(supply, level),
                  vdd ? VddRawToVolts(c, status->vddRaw) : VppRawToVolts(c, status->vppRaw));
            // The current check uses the same status reply as the voltage, so both describe the
            // same moment.
            if (!vdd)
                Judge(CvppCheckName(level), CvppRawToMilliamps(c, status->cvppRaw));
        }
        // Switched off before the next stage, so VPP is stepped after VDD has been turned off.
        target_.SwitchOff(supply);
        return true;
    }

    // Changes all four pairs first and then waits once for them to settle together.
    bool PullAll(uint8_t pull) {
        for (const TPinPair pair : {kPairDC, kPairIL, kPairPR, kPairST})
            target_.PullPair(pair, pull);
        return Wait(kPinSettleWaitMs);
    }

    // Checks each pin for both pulls and then for links to its neighbours. The steps build on each
    // other: the pull-down left by the second one is what holds the other pins at 0 while DriveOne
    // raises a single pin.
    bool Pins() {
        if (!Begin("every pin pulled up, VDD at " + MillivoltText(kSelfTestPinVddMillivolts)))
            return false;
        // The VDD stage ended with the supply off, so it is switched on again here and stays on
        // until the final release.
        target_.SwitchOn(TSupply::Vdd, kSelfTestPinVddMillivolts);
        if (!Wait(kSupplySettleWaitMs) || !PullAll(kPullUp))
            return false;
        std::optional<TStatusReply> status = Read();
        if (!status)
            return false;
        for (int pin = 0; pin < kPinCount; ++pin)
            Judge(PinName("pull-up", pin), status->PinHigh(pin) ? 1 : 0);

        if (!Begin("every pin pulled down") || !PullAll(kPullDown))
            return false;
        status = Read();
        if (!status)
            return false;
        // A pin that reads 1 here is its pull-down check's failure; the drive checks look
        // only for pins that a driven pin pulls up with it.
        const uint8_t idleHigh = status->pinLevels;
        for (int pin = 0; pin < kPinCount; ++pin)
            Judge(PinName("pull-down", pin), status->PinHigh(pin) ? 1 : 0);

        for (int pin = 0; pin < kPinCount; ++pin)
            if (!DriveOne(pin, idleHigh))
                return false;
        return true;
    }

    bool DriveOne(int pin, uint8_t idleHigh) {
        if (!Begin(std::string("pin ") + kPinLetters[pin] + " driven to 1, the others pulled down"))
            return false;
        target_.Drive(pin, kDriveHigh);
        const bool waited = Wait(kPinSettleWaitMs);
        const std::optional<TStatusReply> status = waited ? Read() : std::nullopt;
        // Released before the status is examined, so the early return cannot leave the pin driven,
        // and the next step starts with no pin at 1 from this one.
        target_.Drive(pin, kDriveZ);
        if (!status)
            return false;
        std::string followers;
        for (int other = 0; other < kPinCount; ++other)
            if (other != pin && status->PinHigh(other) && !((idleHigh >> other) & 1))
                followers += kPinLetters[other];
        Judge(PinName("drive", pin), static_cast<double>(followers.size()),
              followers.empty() ? std::string{} : "read 1: " + followers);
        return true;
    }

    void ReleaseAndSwitchOff() {
        // After an earlier stop Begin is not called, so no further progress is reported and the
        // two off checks stay not run. The release below still happens.
        const bool goOn = result_.stopReason.empty() && Begin("release every pin, supplies off");
        // A programmer whose link failed takes nothing more.
        const bool usable = target_.Usable();
        target_.ReleaseEverything();
        // The off voltages are read only after the outputs have had time to fall.
        if (!usable || !goOn || !Wait(kSupplyOffWaitMs))
            return;
        const std::optional<TStatusReply> status = Read();
        if (!status)
            return;
        const TCalibration& c = target_.Calibration();
        Judge("vdd off", VddRawToVolts(c, status->vddRaw));
        Judge("vpp off", VppRawToVolts(c, status->vppRaw));
    }

    void JudgeFaults() {
        std::string names;
        for (const uint8_t code : faults_)
            names += (names.empty() ? "" : ", ") + FaultName(code);
        // Cut short before the end, a clean record proves nothing.
        if (faults_.empty() && !result_.stopReason.empty())
            return;
        // Faults are judged even after a stop: one recorded code gives 1 against a limit of 0 and
        // fails, with the names in the note.
        Judge("no fault reported", static_cast<double>(faults_.size()), names);
    }

    TSelfTestTarget& target_;
    const TSelfTestHooks& hooks_;
    TSelfTestResult result_;
    // Maps a check's name to its position in result_.checks. Positions stay valid when the vector
    // grows, where pointers would not.
    std::map<std::string, size_t> index_;
    std::vector<uint8_t> faults_;
    int step_ = 0;
};

} // namespace

// Asks for a pass from every check, so one left not run or skipped is enough to deny it.
bool TSelfTestResult::Passed() const {
    return !cancelled && stopReason.empty() &&
           std::all_of(checks.begin(), checks.end(),
                       [](const TSelfTestCheck& c) { return c.verdict == TVerdict::Pass; });
}

// Lists failed verdicts only. It can be empty although Passed is false, for example after a cancel
// before the first reading.
std::vector<std::string> TSelfTestResult::FailedChecks() const {
    std::vector<std::string> names;
    for (const TSelfTestCheck& check : checks)
        if (check.verdict == TVerdict::Fail)
            names.push_back(check.name);
    return names;
}

// Finds the level by rebuilding each planned name and comparing, which avoids parsing the text.
// The current checks begin with "cvpp" and match none, so they give nullopt like the other checks
// that are not supply voltages.
std::optional<TSupplyCheckLevel> SupplyCheckLevel(const TSelfTestCheck& check) {
    for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp}) {
        for (const int32_t level : SelfTestLevels(supply))
            if (check.name == SupplyCheckName(supply, level))
                return TSupplyCheckLevel{supply, level};
    }
    return std::nullopt;
}

// Adds up the fixed settling waits of a complete run: one per supply level, one for VDD before the
// pins, one per pin step and one after switching off. The time spent on status readings is not
// included.
uint32_t SelfTestSettlingWaitMs() {
    const uint32_t supplySteps = kSelfTestVddMillivolts.size() + kSelfTestVppMillivolts.size();
    // VDD for the pins, then each pin step.
    return supplySteps * kSupplySettleWaitMs + kSupplySettleWaitMs + kPinSteps * kPinSettleWaitMs +
           kSupplyOffWaitMs;
}

// One for bring-up, one per supply level, the pin steps and one for the release. With five levels
// per supply that is 1 + 10 + kPinSteps + 1.
int SelfTestStepCount() {
    return 1 + static_cast<int>(kSelfTestVddMillivolts.size() + kSelfTestVppMillivolts.size()) +
           kPinSteps + 1;
}

TSelfTestResult RunSelfTest(TProgrammer& programmer, TBenchSettings& settings,
                            const TSelfTestHooks& hooks) {
    TRulesTarget target(programmer, settings);
    return TSelfTestRun(target, hooks).Run();
}

TSelfTestResult RunSelfTest(TBench& bench, const TSelfTestHooks& hooks) {
    // Declared first, so it is destroyed last and covers the whole run, including the final
    // release.
    const TBench::TActing acting(bench, TBenchSource::SelfTest, "self-test");
    TBenchTarget target(bench);
    return TSelfTestRun(target, hooks).Run();
}
