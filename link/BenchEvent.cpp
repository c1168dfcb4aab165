/*
 * Gives access to the bench state by key, so settings of different types can be listed, read and
 * written in one uniform way. A TBenchSetting is the key: SettingValue turns the field behind it
 * into an int32_t, and SetSettingValue turns such a number back into the field. Both find the
 * supply fields through the same two helpers. Values are stored as they come, with no range check
 * and no command to the programmer.
 */
#include "link/BenchEvent.h"

namespace {

using TKind = TBenchSetting::TKind;

// Const or not, as the settings are.
template <typename TSettings> auto& SupplyOn(TSettings& settings, TKind kind) {
    // Every kind but VddOn lands on vppOn, so callers must pass one of the two switch kinds, as
    // the case labels below do.
    return kind == TKind::VddOn ? settings.vddOn : settings.vppOn;
}

template <typename TSettings> auto& SupplyLevel(TSettings& settings, TKind kind) {
    return kind == TKind::VddLevel ? settings.vddMillivolts : settings.vppMillivolts;
}

std::vector<TBenchSetting> ListSettings() {
    std::vector<TBenchSetting> all{{TKind::VddOn}, {TKind::VddLevel}, {TKind::VppOn},
                                   {TKind::VppLevel}};
    // Level and pull alternate pin by pin, so D's two entries come before C's. With 8 pins the
    // list has 4 + 16 + 2 = 22 entries.
    for (int pin = 0; pin < kPinCount; ++pin) {
        all.push_back({TKind::PinLevel, pin});
        all.push_back({TKind::PinPull, pin});
    }
    all.push_back({TKind::Led});
    all.push_back({TKind::Waves});
    return all;
}

} // namespace

TBenchSetting SupplyOnSetting(TSupply supply) {
    return {supply == TSupply::Vdd ? TKind::VddOn : TKind::VppOn};
}

TBenchSetting SupplyLevelSetting(TSupply supply) {
    return {supply == TSupply::Vdd ? TKind::VddLevel : TKind::VppLevel};
}

const std::vector<TBenchSetting>& AllBenchSettings() {
    // Built once, on the first call; the reference stays valid for the rest of the program.
    static const std::vector<TBenchSetting> all = ListSettings();
    return all;
}

int32_t SettingValue(const TBenchState& state, TBenchSetting setting) {
    switch (setting.kind) {
    case TKind::VddOn:
    case TKind::VppOn:
        return SupplyOn(state.settings, setting.kind) ? 1 : 0;
    case TKind::VddLevel:
    case TKind::VppLevel:
        return SupplyLevel(state.settings, setting.kind);
    case TKind::PinLevel:
        // The array is indexed without a check, so the pin must already be 0 to kPinCount - 1.
        return state.settings.pins[setting.pin].drive;
    case TKind::PinPull:
        return state.settings.pins[setting.pin].pull;
    case TKind::Led:
        return state.led;
    case TKind::Waves:
        break;
    }
    return state.waves ? 1 : 0;
}

void SetSettingValue(TBenchState& state, TBenchSetting setting, int32_t value) {
    switch (setting.kind) {
    case TKind::VddOn:
    case TKind::VppOn:
        // Any non-zero number means on, so writing 5 reads back as 1.
        SupplyOn(state.settings, setting.kind) = value != 0;
        return;
    case TKind::VddLevel:
    case TKind::VppLevel:
        SupplyLevel(state.settings, setting.kind) = value;
        return;
    case TKind::PinLevel:
        // Only the low eight bits are kept: 258 would be stored as 2.
        state.settings.pins[setting.pin].drive = static_cast<uint8_t>(value);
        return;
    case TKind::PinPull:
        state.settings.pins[setting.pin].pull = static_cast<uint8_t>(value);
        return;
    case TKind::Led:
        state.led = value;
        return;
    case TKind::Waves:
        state.waves = value != 0;
        return;
    }
}

const char* SourceName(TBenchSource source) {
    switch (source) {
    case TBenchSource::Operator:
        return "operator";
    case TBenchSource::Rule:
        return "rule";
    case TBenchSource::Fault:
        return "fault";
    case TBenchSource::SelfTest:
        return "self-test";
    case TBenchSource::Shutdown:
        break;
    }
    return "shutdown";
}
