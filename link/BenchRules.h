#pragma once
// The bench's safety rules, once for every front end: the supply ranges, the VPP/P
// interlock (VPP on releases pin P first; driving or pulling P switches VPP off first),
// the reaction to a fault report, the release of the pins after the waves and the
// shutdown. Each rule is a function over the programmer and a snapshot of the
// operator's settings; it writes the commands and updates the snapshot, which the bench
// (link/Bench.h) holds and tells to its front ends.
//
// The bytes are the window's, repeats included: its interlock switches VPP off twice
// before the settle pause, and releasing P's pull writes the pull command twice. They
// are harmless on the programmer, and keeping them means one proven sequence.
#include "link/Programmer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int32_t kVddMinMillivolts = 1800;
inline constexpr int32_t kVddMaxMillivolts = 5500;
inline constexpr int32_t kVppMinMillivolts = 5000;
inline constexpr int32_t kVppMaxMillivolts = 20000;
inline constexpr int32_t kVddStartMillivolts = 3000;
inline constexpr int32_t kVppStartMillivolts = 5000;

inline constexpr int kPinCount = 8;
// Pins in pair order: D, C (pair 0), I, L, P, R, S, T.
inline constexpr std::array<char, kPinCount> kPinLetters{'D', 'C', 'I', 'L', 'P', 'R', 'S', 'T'};
inline constexpr int kPinP = 4;
// The pin's index for a letter (either case), or nothing.
std::optional<int> PinIndex(char letter);

struct TPinSetting {
    uint8_t drive = kDriveZ;  // kDriveZ, kDriveLow, kDriveHigh
    uint8_t pull = kPullNone; // kPullNone, kPullDown, kPullUp
    bool operator==(const TPinSetting&) const = default;
};

// What the operator has set; what the programmer was last told.
struct TBenchSettings {
    std::array<TPinSetting, kPinCount> pins{};
    bool vddOn = false;
    bool vppOn = false;
    int32_t vddMillivolts = kVddStartMillivolts;
    int32_t vppMillivolts = kVppStartMillivolts;
    bool operator==(const TBenchSettings&) const = default;
};

int32_t SupplyMinMillivolts(TSupply supply);
int32_t SupplyMaxMillivolts(TSupply supply);
bool SupplyLevelInRange(TSupply supply, int32_t millivolts);

// A pair's levels as the snapshot holds them. Driving P with VPP on switches VPP off
// first (the interlock). False when a write failed.
bool ApplyPairLevels(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair);
// The same for a pair's pulls: pulling P with VPP on switches VPP off first.
bool ApplyPairPulls(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair);
// Switches VPP off (twice) and pauses for the supply to settle, when VPP is on.
void ReleaseVppForPins(TProgrammer& programmer, TBenchSettings& settings);

// The DAC setting for the snapshot's level, then the settle pause; whether the supply
// is on or not. True when the DAC setting went out.
bool ApplySupplyLevel(TProgrammer& programmer, const TBenchSettings& settings, TSupply supply);
// On: the level, the pause, the power word. For VPP, pin P is released first (its level
// to Z, also when the waves hold it, then its pull to None). Off: the power word alone.
// The snapshot records the switch as asked even when a write failed.
bool SwitchSupplyAs(TProgrammer& programmer, TBenchSettings& settings, TSupply supply, bool on,
                    bool pinPHeldByWaves = false);

// The programmer's answer to a fault report, as the window gives it: an overcurrent
// switches the supplies off (VDD first for a VDD fault, VPP first for a VPP fault),
// then the report is cleared.
void ReactToFaultReport(TProgrammer& programmer, TBenchSettings& settings, uint8_t faultCode);

// After the waves: every pin released in one burst, then each pair back to its level.
bool ReleasePinsAfterWaves(TProgrammer& programmer);
void RestorePairLevels(TProgrammer& programmer, TBenchSettings& settings);

// All pins released, both supplies off, the reset word; the snapshot back to its start.
bool ShutDownBench(TProgrammer& programmer, TBenchSettings& settings);
// The pulls too: each pulled pair's pulls to none first, then the shutdown sequence.
bool ReleaseEverything(TProgrammer& programmer, TBenchSettings& settings);
