#pragma once
// A self-test of the programmer with nothing connected to its target socket: the
// supplies read back at their levels, VPP draws no load, every pin follows its pulls,
// no pin drags another along (a short), and no fault is reported. However it ends
// (finished, cancelled, a fault that switches the supplies off, a failed write), every
// pin is released and both supplies are off.
#include "link/BenchRules.h"
#include "link/SelfTestLimits.h"
#include "link/Programmer.h"
#include "link/StatusRead.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TBench;

enum class TVerdict { Pass, Fail, NotRun };

struct TSelfTestCheck {
    std::string name; // "vdd 1800 mV", "cvpp at vpp 5000 mV", "pull-up D", "drive D", ...
    std::string unit; // "V", "mA", "level", "pins"
    double measured;  // NaN until measured
    double low;
    double high;
    TVerdict verdict = TVerdict::NotRun;
    std::string note; // what a failure saw (the pins that followed a driven pin, ...)
};

struct TSelfTestResult {
    std::vector<TSelfTestCheck> checks;
    bool cancelled = false;
    std::string stopReason; // why it ended early; empty when it ran to the end
    bool Passed() const;
    // The names of the checks that failed, in order.
    std::vector<std::string> FailedChecks() const;
};

struct TSelfTestHooks {
    // Before each step: step 1..steps and what it does.
    std::function<void(int step, int steps, const std::string& what)> progress;
    // Set by the caller to stop the test at the next step or wait.
    const std::atomic<bool>* cancel = nullptr;
    // Replaces the settling waits and the waits for a reply (tests, a window's own
    // event loop); it returns false to stop. By default the process sleeps in short
    // slices and watches cancel.
    TWaitFunction wait;
};

// Host-side waits before a reading is trusted. The programmer's own 10 ms settle pause
// runs in the command stream, but how its ADC samples is not specified; twice that
// pause covers the pause, the output's settling and a fresh conversion.
inline constexpr uint32_t kSupplySettleWaitMs = 20;
// A switched-off output discharges only through the board's own load.
inline constexpr uint32_t kSupplyOffWaitMs = 50;
// Pulls are weak resistors against the socket's capacitance: microseconds, but a
// reading queued behind the command may be sampled before they have pulled.
inline constexpr uint32_t kPinSettleWaitMs = 2;

inline constexpr std::array<int32_t, 5> kSelfTestVddMillivolts{1800, 2500, 3300, 5000, 5500};
inline constexpr std::array<int32_t, 5> kSelfTestVppMillivolts{5000, 9000, 12000, 15000, 20000};
// VDD for the pin checks: the pins' drivers and inputs run from it.
inline constexpr int32_t kSelfTestPinVddMillivolts = 3300;

// A supply check: which supply, set to which level.
struct TSupplyCheckLevel {
    TSupply supply;
    int32_t millivolts;
    bool operator==(const TSupplyCheckLevel&) const = default;
};
// The level a check of a supply's reading set ("vdd 3300 mV": VDD at 3300 mV); nothing
// for every other check.
std::optional<TSupplyCheckLevel> SupplyCheckLevel(const TSelfTestCheck& check);

// The sum of every settling wait the test makes: its floor of time.
uint32_t SelfTestSettlingWaitMs();
int SelfTestStepCount();

// Runs on an open programmer. Whatever the settings hold is released first; at the
// end they are back at their start (everything released and off).
TSelfTestResult RunSelfTest(TProgrammer& programmer, TBenchSettings& settings,
                            const TSelfTestHooks& hooks);
// The same on the bench, every change of it told as the self-test's (a fault's answer as
// the fault's). The waves must not be running.
TSelfTestResult RunSelfTest(TBench& bench, const TSelfTestHooks& hooks);
