#pragma once
// An ordered list of bench operations, such as a target's power-up: a supply on or off, a
// pin's level or pull, a wait. TBench::RunSequence runs it step by step.
#include "link/BenchRules.h"

#include <cstdint>
#include <string>
#include <vector>

struct TSequenceStep {
    // ReleaseAndOff: the bench's release-and-off, every pull and pin released and both
    // supplies off.
    enum class TKind { Supply, PinLevel, PinPull, Wait, ReleaseAndOff };
    TKind kind = TKind::Wait;
    TSupply supply = TSupply::Vdd; // Supply
    bool on = false;               // Supply
    int32_t millivolts = 0;        // Supply, on: the level it comes up at
    int pin = 0;                   // PinLevel, PinPull
    uint8_t code = 0;              // PinLevel: the drive code; PinPull: the pull code
    uint32_t waitMs = 0;           // Wait
    bool operator==(const TSequenceStep&) const = default;
};

using TBenchSequence = std::vector<TSequenceStep>;

// The longest wait a step may ask for.
inline constexpr uint32_t kLongestStepWaitMs = 60'000;

// A step in the event log's words: "VDD on at 3300 mV", "pin D driven to 1",
// "pin C pull-down", "wait 20 ms", "everything released and off".
std::string StepWords(const TSequenceStep& step);

struct TSequenceOutcome {
    size_t stepsDone = 0;
    bool completed = false;
    std::string stopped; // why it stopped before its end; empty when completed
};
