/*
 * Decides whether one requested value is within what the programmer accepts. Check collects a
 * reason while it looks at the setting's kind; a reason still empty at the end means allowed, and
 * any other text becomes the refusal. The bench state is ignored, so the answer depends on the
 * setting and value alone.
 */
#include "link/BenchLimits.h"
#include "link/LevelText.h"

#include "link/OperatorTexts.h"

namespace {

using TKind = TBenchSetting::TKind;

bool KnownCode(const std::array<TChoiceName, 3>& names, int32_t value) {
    for (const TChoiceName& name : names)
        if (name.code == value)
            return true;
    return false;
}

std::string UnknownCode(const char* what, int32_t value) {
    return std::string(what) + " " + std::to_string(value) + " is none the programmer knows";
}

} // namespace

std::optional<TRefusal> TProgrammerRanges::Check(const TBenchState&, TBenchSetting setting,
                                                 int32_t value) const {
    std::string reason;
    switch (setting.kind) {
    case TKind::VddLevel:
    case TKind::VppLevel:
        // The range check takes text, so 9000 is passed as "9000"; an empty answer lets the value
        // through.
        reason = SupplyLevelError(setting.kind == TKind::VddLevel ? TSupply::Vdd : TSupply::Vpp,
                                  std::to_string(value));
        break;
    case TKind::PinLevel:
    case TKind::PinPull:
        // The pin is tested first, so pin 8 is refused as missing whatever code came with it.
        if (setting.pin < 0 || setting.pin >= kPinCount)
            reason = "no pin " + std::to_string(setting.pin) + " (pins: D C I L P R S T)";
        else if (setting.kind == TKind::PinLevel && !KnownCode(kPinLevelNames, value))
            reason = UnknownCode("drive code", value);
        else if (setting.kind == TKind::PinPull && !KnownCode(kPullNames, value))
            reason = UnknownCode("pull code", value);
        break;
    case TKind::Led:
        if (!KnownCode(kLedNames, value))
            reason = UnknownCode("LED colour", value);
        break;
    case TKind::VddOn:
    case TKind::VppOn:
    case TKind::Waves:
        // Switches accept any number, since SetSettingValue reads non-zero as on.
        break;
    }
    if (reason.empty())
        return std::nullopt;
    return TRefusal{setting, value, reason};
}
