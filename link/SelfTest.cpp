/*
 * Steps a programmer through its supplies and pins and judges each reading against limits planned
 * beforehand. The constructor enters each check as NotRun, and Judge later fills it in by name, so
 * a run cut short still lists what it did not reach. Bring-up, VDD, VPP and pins run in that
 * order; a stage that returns false keeps the later ones from starting, and the first reason given
 * stays in stopReason. Releasing the programmer and judging the collected faults follow in either
 * case. The caller's settings are changed along the way to go with what is applied.
 */
#include "link/SelfTest.h"

#include "link/BenchRules.h"
#include "link/Calibration.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

namespace {

// NaN stands for an open limit in a check, and also for a value not yet measured.
constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kWaitSliceMs = 5;
constexpr int kPinSteps = 2 + kPinCount; // pulled up, pulled down, each pin driven

// Both limits are inclusive. A NaN value fails even when both limits are open, so a reading that
// could not be converted cannot pass.
bool Within(double value, double low, double high) {
    return !std::isnan(value) && (std::isnan(low) || value >= low) &&
           (std::isnan(high) || value <= high);
}

std::string MillivoltText(int32_t millivolts) {
    return std::to_string(millivolts) + " mV";
}

// The name is also the key of the check: PlanChecks, Judge and SupplyCheckLevel have to build it
// here, or they would not find each other's entries.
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

// Raw 0 serves as a probe: a conversion giving NaN or infinity there makes the calibration
// unusable. The two DAC points of a supply must differ as well, since equal ones give no slope to
// set a level by.
bool CalibrationUsable(const TCalibration& c) {
    for (const float value : {VddRawToVolts(c, 0), VppRawToVolts(c, 0), CvppRawToMilliamps(c, 0)})
        if (!std::isfinite(value))
            return false;
    return c.VddDac5V != c.VddDac0V && c.VppDac20V != c.VppDac0V;
}

class TSelfTestRun {
  public:
    TSelfTestRun(TProgrammer& programmer, TBenchSettings& settings, const TSelfTestHooks& hooks)
        : programmer_(programmer), settings_(settings), hooks_(hooks) {
        PlanChecks();
    }

    TSelfTestResult Run() {
        // The test starts from everything released, so whatever the caller had set is undone
        // first.
        if (settings_ != TBenchSettings{})
            ReleaseEverything(programmer_, settings_);
        // A check outside its limits does not end the run. Only a stage returning false does, for
        // instance after a cancel or when no usable reply came.
        if (BringUp())
            if (Supplies(TSupply::Vdd, kSelfTestVddMillivolts))
                if (Supplies(TSupply::Vpp, kSelfTestVppMillivolts))
                    Pins();
        // Runs after a stopped stage too, since such a stage can return with a supply on or pins
        // pulled. The faults are judged last because the read after the release can still add one.
        ReleaseAndSwitchOff();
        JudgeFaults();
        return std::move(result_);
    }

  private:
    void Add(std::string name, std::string unit, double low, double high) {
        // The position is stored before the name is moved away below. It is an index and not a
        // pointer, because the vector may move its elements as it grows.
        index_[name] = result_.checks.size();
        result_.checks.push_back({std::move(name), std::move(unit), kNoLimit, low, high,
                                  TVerdict::NotRun, {}});
    }

    void PlanChecks() {
        const TCalibration& c = programmer_.Calibration();
        Add("bring-up", "ok", 1, 1);
        for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp}) {
            for (const int32_t level : SelfTestLevels(supply)) {
                const double tolerance = SupplyTolerance(c, supply, level);
                // Levels are in millivolts and limits in volts: 5000 mV with a tolerance of 0.1 V
                // gives 4.9 to 5.1.
                Add(SupplyCheckName(supply, level), "V", level / 1000.0 - tolerance,
                    level / 1000.0 + tolerance);
                // The current is checked only at the VPP levels and has an upper limit alone.
                if (supply == TSupply::Vpp)
                    Add(CvppCheckName(level), "mA", kNoLimit,
                        SelfTestLimit(TSelfTestLimit::CvppNoLoad));
            }
        }
        for (int pin = 0; pin < kPinCount; ++pin)
            Add(PinName("pull-up", pin), "level", 1, 1);
        for (int pin = 0; pin < kPinCount; ++pin)
            Add(PinName("pull-down", pin), "level", 0, 0);
        for (int pin = 0; pin < kPinCount; ++pin)
            Add(PinName("drive", pin), "pins", 0, 0);
        Add("no fault reported", "faults", 0, 0);
        Add("vdd off", "V", kNoLimit, SelfTestLimit(TSelfTestLimit::VddOff));
        Add("vpp off", "V", kNoLimit, SelfTestLimit(TSelfTestLimit::VppOff));
    }

    // The name must have been planned: at throws for an unknown one.
    void Judge(const std::string& name, double measured, std::string note = {}) {
        TSelfTestCheck& check = result_.checks[index_.at(name)];
        check.measured = measured;
        check.verdict = Within(measured, check.low, check.high) ? TVerdict::Pass : TVerdict::Fail;
        check.note = std::move(note);
    }

    bool Cancelled() const { return hooks_.cancel && hooks_.cancel->load(); }

    // Returns false so that callers can end with "return Stop(...)". Only the first reason is
    // kept: when Read stops with "cancelled", the "bring-up failed" that BringUp adds changes
    // nothing.
    bool Stop(std::string reason) {
        if (result_.stopReason.empty())
            result_.stopReason = std::move(reason);
        return false;
    }

    // Opens one step of the progress display. Each call counts towards SelfTestStepCount, so a
    // step added to or removed from the run has to change that sum as well.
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

    bool Wait(uint32_t milliseconds) {
        const bool waited = hooks_.wait ? hooks_.wait(milliseconds) : SleepWatchingCancel(milliseconds);
        // A wait hook that returns false counts as a cancel, even when the cancel flag is not set.
        if (!waited || Cancelled()) {
            result_.cancelled = true;
            return Stop("cancelled");
        }
        return true;
    }

    bool SleepWatchingCancel(uint32_t milliseconds) const {
        // Sleeping in slices lets a cancel take effect within about one slice: 12 ms is slept as
        // 5, 5 and 2.
        for (uint32_t left = milliseconds; left > 0;) {
            if (Cancelled())
                return false;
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
        // Waits inside ReadStatus go through Wait, so a cancel is noticed there and marked in the
        // result.
        const TWaitFunction wait = [this](uint32_t ms) { return Wait(ms); };
        // cleared is false on the first pass and true after one report was answered. A single
        // fault other than an overcurrent is thus cleared and read past, while a second report in
        // the same call ends the run, whatever its code.
        for (bool cleared = false;; cleared = true) {
            const TStatusRead read = ReadStatus(programmer_, wait);
            switch (read.result) {
            case TStatusRead::TResult::Reply:
                // Leaves the switch, not the loop; the reply is examined below.
                break;
            case TStatusRead::TResult::Interrupted:
                Stop("cancelled");
                return std::nullopt;
            case TStatusRead::TResult::TimedOut:
                Stop("no status reply within " + std::to_string(kStatusReadDeadlineMs) + " ms");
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
            // Noted before any of the exits below, so a fault that ends the run still reaches
            // JudgeFaults.
            faults_.push_back(code);
            ReactToFaultReport(programmer_, settings_, code);
            if (cleared) {
                Stop(FaultName(code) + ": reported again after it was cleared");
                return std::nullopt;
            }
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
        const bool usable = CalibrationUsable(programmer_.Calibration());
        const std::optional<TStatusReply> status = programmer_.IsOpen() ? Read() : std::nullopt;
        const bool ok = programmer_.IsOpen() && usable && status.has_value();
        // Judged before the Stop below, because the note may need the reason Read left. That Stop
        // sets a reason of its own only when Read gave none, as with a closed programmer or an
        // unusable calibration.
        Judge("bring-up", ok ? 1 : 0,
              !programmer_.IsOpen() ? "not open"
              : !usable             ? "the calibration points cannot convert"
              : !status             ? result_.stopReason
                                    : std::string{});
        return ok || Stop("bring-up failed");
    }

    bool Supplies(TSupply supply, const std::array<int32_t, 5>& levels) {
        const bool vdd = supply == TSupply::Vdd;
        bool first = true;
        for (const int32_t level : levels) {
            if (!Begin(std::string(vdd ? "VDD" : "VPP") + " at " + MillivoltText(level)))
                return false;
            (vdd ? settings_.vddMillivolts : settings_.vppMillivolts) = level;
            // The supply is switched on once, at the first level; the later levels change it while
            // it stays on.
            if (first)
                SwitchSupplyAs(programmer_, settings_, supply, true);
            else
                ApplySupplyLevel(programmer_, settings_, supply);
            first = false;
            // Reading before the supply has settled would judge a voltage still on its way.
            if (!Wait(kSupplySettleWaitMs))
                return false;
            const std::optional<TStatusReply> status = Read();
            if (!status)
                return false;
            const TCalibration& c = programmer_.Calibration();
            Judge(SupplyCheckName(supply, level),
                  vdd ? VddRawToVolts(c, status->vddRaw) : VppRawToVolts(c, status->vppRaw));
            if (!vdd)
                Judge(CvppCheckName(level), CvppRawToMilliamps(c, status->cvppRaw));
        }
        // VDD is off again before VPP is tested. An early return above skips this and leaves the
        // switching off to ReleaseAndSwitchOff.
        SwitchSupplyAs(programmer_, settings_, supply, false);
        return true;
    }

    bool PullAll(uint8_t pull) {
        for (TPinSetting& pin : settings_.pins)
            pin.pull = pull;
        // The pulls are applied pair by pair, four pairs for the eight pins, and one wait then
        // covers them all.
        for (const TPinPair pair : {kPairDC, kPairIL, kPairPR, kPairST})
            ApplyPairPulls(programmer_, settings_, pair);
        return Wait(kPinSettleWaitMs);
    }

    // Reads each pin pulled up and then pulled down, so a pin stuck at either level fails one of
    // the two checks. The pull-downs stay on for the drive steps, where a pin that follows another
    // stands out. VDD is left on at the end for ReleaseAndSwitchOff.
    bool Pins() {
        settings_.vddMillivolts = kSelfTestPinVddMillivolts;
        if (!Begin("every pin pulled up, VDD at " + MillivoltText(kSelfTestPinVddMillivolts)))
            return false;
        SwitchSupplyAs(programmer_, settings_, TSupply::Vdd, true);
        if (!Wait(kSupplySettleWaitMs) || !PullAll(kPullUp))
            return false;
        std::optional<TStatusReply> status = Read();
        if (!status)
            return false;
        for (int pin = 0; pin < kPinCount; ++pin)
            Judge(PinName("pull-up", pin), status->PinHigh(pin) ? 1 : 0);

        // The order matters: after a cancel, Begin returns false and the pulls are not changed any
        // more.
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
        // Neighbouring pins share a pair, so the pin number halved gives it: pins 4 and 5 both
        // give 2.
        const auto pair = static_cast<TPinPair>(pin / 2);
        settings_.pins[pin].drive = kDriveHigh;
        ApplyPairLevels(programmer_, settings_, pair);
        const bool waited = Wait(kPinSettleWaitMs);
        const std::optional<TStatusReply> status = waited ? Read() : std::nullopt;
        // The pin is released before the reply is looked at, so that neither a stopped run nor the
        // next pin's step finds it still driven.
        settings_.pins[pin].drive = kDriveZ;
        ApplyPairLevels(programmer_, settings_, pair);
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
        // Evaluated before the release but used after it: a stopped or cancelled run still has its
        // pins and supplies released, and only the closing measurement is left out.
        const bool goOn = result_.stopReason.empty() && Begin("release every pin, supplies off");
        // A programmer whose link failed takes nothing more.
        if (!programmer_.IsOpen() || programmer_.Failure()) {
            // Nothing can be sent any more, so only the caller's settings go back to their
            // defaults.
            settings_ = TBenchSettings{};
            return;
        }
        ReleaseEverything(programmer_, settings_);
        // The supplies need time to fall before they are held against the limits for off. On any
        // return from here on without a reading, both checks stay NotRun.
        if (!goOn || !Wait(kSupplyOffWaitMs))
            return;
        const std::optional<TStatusReply> status = Read();
        if (!status)
            return;
        const TCalibration& c = programmer_.Calibration();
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
        // Reports are counted, not distinct faults: the same code reported twice measures 2 and is
        // named twice. Any report fails the check, even in a run that was stopped.
        Judge("no fault reported", static_cast<double>(faults_.size()), names);
    }

    TProgrammer& programmer_;
    TBenchSettings& settings_;
    const TSelfTestHooks& hooks_;
    TSelfTestResult result_;
    std::map<std::string, size_t> index_;
    std::vector<uint8_t> faults_;
    int step_ = 0;
};

} // namespace

// A check left at NotRun is no pass either.
bool TSelfTestResult::Passed() const {
    return !cancelled && stopReason.empty() &&
           std::all_of(checks.begin(), checks.end(),
                       [](const TSelfTestCheck& c) { return c.verdict == TVerdict::Pass; });
}

// Lists only checks that were measured and missed their limits, so a stopped run can give an empty
// list and still not have passed.
std::vector<std::string> TSelfTestResult::FailedChecks() const {
    std::vector<std::string> names;
    for (const TSelfTestCheck& check : checks)
        if (check.verdict == TVerdict::Fail)
            names.push_back(check.name);
    return names;
}

// Finds the level by building each supply check's name again and comparing the whole text, so a
// "cvpp at vpp" check gives nothing.
std::optional<TSupplyCheckLevel> SupplyCheckLevel(const TSelfTestCheck& check) {
    for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp}) {
        for (const int32_t level : SelfTestLevels(supply))
            if (check.name == SupplyCheckName(supply, level))
                return TSupplyCheckLevel{supply, level};
    }
    return std::nullopt;
}

uint32_t SelfTestSettlingWaitMs() {
    const uint32_t supplySteps = kSelfTestVddMillivolts.size() + kSelfTestVppMillivolts.size();
    // VDD for the pins, then each pin step.
    return supplySteps * kSupplySettleWaitMs + kSupplySettleWaitMs + kPinSteps * kPinSettleWaitMs +
           kSupplyOffWaitMs;
}

int SelfTestStepCount() {
    // One bring-up, ten supply levels, ten pin steps and the release make 22, one for each Begin
    // of a full run.
    return 1 + static_cast<int>(kSelfTestVddMillivolts.size() + kSelfTestVppMillivolts.size()) +
           kPinSteps + 1;
}

TSelfTestResult RunSelfTest(TProgrammer& programmer, TBenchSettings& settings,
                            const TSelfTestHooks& hooks) {
    return TSelfTestRun(programmer, settings, hooks).Run();
}
