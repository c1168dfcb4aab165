/*
 * Judges bench settings against the limits of one setup. Check looks at a single change before it
 * is made and gives a refusal with its reason, or nothing when the change may go ahead. Comply
 * looks at a state as it stands and lists the changes that bring it within the limits, in the
 * order they are to be made. Neither changes the bench; both take their wording from the same
 * helpers, so a refusal and a fix name a limit alike.
 */
#include "link/SetupLimits.h"

namespace {

using TKind = TBenchSetting::TKind;

// Whatever is not a VDD kind counts as VPP, so only the four supply kinds may be passed.
TSupply SupplyOf(TKind kind) {
    return kind == TKind::VddOn || kind == TKind::VddLevel ? TSupply::Vdd : TSupply::Vpp;
}

const char* SupplyName(TSupply supply) {
    return supply == TSupply::Vdd ? "VDD" : "VPP";
}

} // namespace

// The setup is copied, so later edits to the caller's one do not move these limits.
TSetupLimits::TSetupLimits(const TSetup& setup) : setup_(setup) {}

int32_t TSetupLimits::HighestMillivolts(TSupply supply) const {
    return supply == TSupply::Vdd ? setup_.limits.vddMaxMillivolts
                                  : setup_.limits.vppMaxMillivolts;
}

std::string TSetupLimits::LimitWords(TSupply supply) const {
    return SetupWords(setup_) + " limit of " + std::to_string(HighestMillivolts(supply)) + " mV";
}

std::string TSetupLimits::NeverDrivenWords(int pin) const {
    return "pin " + PinLabel(setup_, pin) + " is never driven in " + SetupWords(setup_);
}

std::string TSetupLimits::DrivenWithVppWords() const {
    std::string pins;
    for (int pin = 0; pin < kPinCount; ++pin)
        if (pin != kPinP && setup_.limits.drivenWithVpp[pin])
            pins += (pins.empty() ? "" : " ") + std::string(1, kPinLetters[pin]);
    return SetupWords(setup_) +
           (pins.empty() ? " lets no pin be driven" : " lets only " + pins + " be driven") +
           " while VPP is on";
}

// Pin P never counts: VPP on releases it, and driving it switches VPP off.
std::optional<int> TSetupLimits::PinDrivenAgainstVpp(const TBenchState& state) const {
    // Gives the first such pin in pin order. It does not look at whether VPP is on: Check asks
    // while VPP is still off, to learn whether it may come on.
    for (int pin = 0; pin < kPinCount; ++pin)
        if (pin != kPinP && !setup_.limits.drivenWithVpp[pin] &&
            state.settings.pins[pin].drive != kDriveZ)
            return pin;
    return std::nullopt;
}

std::optional<int> TSetupLimits::NeverDrivenPin() const {
    for (int pin = 0; pin < kPinCount; ++pin)
        if (setup_.limits.neverDriven[pin])
            return pin;
    return std::nullopt;
}

std::optional<TRefusal> TSetupLimits::Check(const TBenchState& state, TBenchSetting setting,
                                            int32_t value) const {
    std::string reason;
    switch (setting.kind) {
    case TKind::VddLevel:
    case TKind::VppLevel: {
        const TSupply supply = SupplyOf(setting.kind);
        // The limit itself is allowed: with 3600 mV, 3600 passes and 3601 is refused. The supply
        // need not be on for this to apply.
        if (value > HighestMillivolts(supply))
            reason = std::string(SupplyName(supply)) + " " + std::to_string(value) +
                     " mV is above " + LimitWords(supply);
        break;
    }
    case TKind::VddOn:
    case TKind::VppOn: {
        const TSupply supply = SupplyOf(setting.kind);
        // Switching on carries no level of its own, so the one already set in the state is judged.
        const int32_t level = SettingValue(state, SupplyLevelSetting(supply));
        if (value == 0)
            break;
        if (level > HighestMillivolts(supply))
            reason = std::string(SupplyName(supply)) + " on at " + std::to_string(level) +
                     " mV is above " + LimitWords(supply);
        else if (supply == TSupply::Vpp && PinDrivenAgainstVpp(state))
            reason = "VPP may not come on with pin " +
                     PinLabel(setup_, *PinDrivenAgainstVpp(state)) +
                     " driven: " + DrivenWithVppWords();
        break;
    }
    case TKind::PinLevel:
        // Releasing a pin is within any limits. The range test also guards the array indexes
        // below.
        if (value == kDriveZ || setting.pin < 0 || setting.pin >= kPinCount)
            break;
        if (setup_.limits.neverDriven[setting.pin])
            reason = NeverDrivenWords(setting.pin);
        else if (state.settings.vppOn && setting.pin != kPinP &&
                 !setup_.limits.drivenWithVpp[setting.pin])
            reason = "pin " + PinLabel(setup_, setting.pin) +
                     " may not be driven while VPP is on: " + DrivenWithVppWords();
        break;
    case TKind::Waves:
        // One pin that is never to be driven is enough to refuse the waves, as they cannot leave
        // it out.
        if (value != 0 && NeverDrivenPin())
            reason = "the waves would drive every pin, and " + NeverDrivenWords(*NeverDrivenPin());
        break;
    case TKind::PinPull:
    case TKind::Led:
        break;
    }
    if (reason.empty())
        return std::nullopt;
    return TRefusal{setting, value, reason};
}

std::vector<TLimitFix> TSetupLimits::Comply(const TBenchState& state) const {
    // Each test reads the state as passed in, not as the earlier fixes would leave it. So when VPP
    // is on above its limit, the list switches it off and still releases the pins that may not be
    // driven with it.
    std::vector<TLimitFix> fixes;
    for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp}) {
        const int32_t highest = HighestMillivolts(supply);
        if (SettingValue(state, SupplyLevelSetting(supply)) <= highest)
            continue;
        if (SettingValue(state, SupplyOnSetting(supply)) != 0)
            fixes.push_back({SupplyOnSetting(supply), 0, LimitWords(supply)});
        // For VDD on at 5000 mV under a limit of 3600, the list gets "off" and then "level 3600";
        // were it already off, only the level.
        fixes.push_back({SupplyLevelSetting(supply), highest, LimitWords(supply)});
    }
    if (state.waves && NeverDrivenPin())
        fixes.push_back({{TKind::Waves}, 0, NeverDrivenWords(*NeverDrivenPin())});
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (state.settings.pins[pin].drive == kDriveZ)
            continue;
        const TBenchSetting level{TKind::PinLevel, pin};
        // Pin P has no exception here, only in the VPP rule below.
        if (setup_.limits.neverDriven[pin])
            fixes.push_back({level, kDriveZ, NeverDrivenWords(pin)});
        else if (state.settings.vppOn && pin != kPinP && !setup_.limits.drivenWithVpp[pin])
            fixes.push_back({level, kDriveZ, DrivenWithVppWords()});
    }
    return fixes;
}
