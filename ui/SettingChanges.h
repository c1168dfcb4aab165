#pragma once
// The window's settings as a snapshot, and what changed between two snapshots, in the
// words an operator would use ("VDD on at 3000 mV", "pin D driven to 1", "LED red").
#include "link/BenchRules.h"

#include <QString>

#include <vector>

struct TWindowSettings {
    TBenchSettings bench;
    int led = 0; // 0 none, 1 yellow, 2 red
    bool waves = false;
    bool operator==(const TWindowSettings&) const = default;
};

// One setting of the window: a supply's switch or level, a pin's level or pull, the
// LED, the waves.
struct TSettingKey {
    enum class TKind { Vdd, VddLevel, Vpp, VppLevel, PinLevel, PinPull, Led, Waves };
    TKind kind = TKind::Vdd;
    int pin = 0; // PinLevel, PinPull
    bool operator==(const TSettingKey&) const = default;
};

struct TSettingChange {
    TSettingKey key;
    QString words;
};

// Who changed the settings: the operator says "VPP off"; when the window switches a
// supply itself, "VPP switched off".
enum class TChangedBy { Operator, Window };

// Every setting that differs, in the order supplies, pins D to T, LED, waves.
std::vector<TSettingChange> SettingChanges(const TWindowSettings& before,
                                           const TWindowSettings& after, TChangedBy by);
