/*
 * Works out the changes that take a bench to a setup, and sends them. The planner makes each
 * change on its own copy of the state and records it, so a later step is compared with what the
 * earlier ones leave, and planning sends nothing. Applying takes that list from the bench's
 * current state and sends it in order; it relies on a supply's level standing directly before its
 * switch-on.
 */
#include "link/SetupApply.h"

#include "link/OperatorTexts.h"

namespace {

using TKind = TBenchSetting::TKind;

struct TPlanner {
    TBenchState state;
    const TBenchState& wanted;
    std::vector<TSetupChange> changes;

    // A setting already at its value records nothing. The copy is updated before the words are
    // made, so they describe the state after the change.
    void Change(TBenchSetting setting, int32_t to, std::string why = {}) {
        const int32_t from = SettingValue(state, setting);
        if (from == to)
            return;
        SetSettingValue(state, setting, to);
        changes.push_back({setting, from, to, SettingWords(state, setting, false), std::move(why)});
    }
    // The setting as the setup has it, when that passes the test.
    template <typename TTest> void ToWanted(TBenchSetting setting, TTest test) {
        const int32_t to = SettingValue(wanted, setting);
        if (test(to))
            Change(setting, to);
    }
    bool ComesOn(TSupply supply) const {
        return SettingValue(state, SupplyOnSetting(supply)) == 0 &&
               SettingValue(wanted, SupplyOnSetting(supply)) != 0;
    }
    // A supply that comes on takes its level with it: the level goes out once.
    void Level(TSupply supply) {
        if (!ComesOn(supply))
            ToWanted(SupplyLevelSetting(supply), [](int32_t) { return true; });
    }
    // Level and switch-on are recorded back to back; the level is missing when it already matches,
    // and then the switch-on stands alone.
    void SwitchOn(TSupply supply) {
        if (!ComesOn(supply))
            return;
        ToWanted(SupplyLevelSetting(supply), [](int32_t) { return true; });
        Change(SupplyOnSetting(supply), 1);
    }
    // One call takes either the pins the setup releases or those it drives or pulls, so that the
    // releases can go out well before the rest.
    void Pins(TKind kind, bool released) {
        const int32_t release = kind == TKind::PinLevel ? kDriveZ : kPullNone;
        for (int pin = 0; pin < kPinCount; ++pin)
            ToWanted({kind, pin}, [&](int32_t to) { return (to == release) == released; });
    }
};

} // namespace

std::vector<TSetupChange> SetupChanges(const TBenchState& from, const TSetup& setup) {
    TPlanner plan{from, setup.state, {}};
    for (const TLimitFix& fix : TSetupLimits(setup).Comply(from))
        plan.Change(fix.setting, fix.value, fix.why);
    const auto off = [](int32_t to) { return to == 0; };
    plan.ToWanted({TKind::Waves}, off);
    plan.ToWanted(SupplyOnSetting(TSupply::Vpp), off);
    plan.ToWanted(SupplyOnSetting(TSupply::Vdd), off);
    plan.Pins(TKind::PinLevel, true);
    plan.Pins(TKind::PinPull, true);
    plan.ToWanted({TKind::Led}, [](int32_t) { return true; });
    plan.Level(TSupply::Vdd);
    plan.Level(TSupply::Vpp);
    plan.SwitchOn(TSupply::Vdd);
    plan.Pins(TKind::PinPull, false);
    plan.Pins(TKind::PinLevel, false);
    plan.SwitchOn(TSupply::Vpp);
    return plan.changes;
}

// When this returns false, the limits stay set and the changes already made stand.
bool ApplySetup(TBench& bench, const TSetup& setup, const TSetupLimits& limits) {
    bench.SetLimits(&limits);
    const TBench::TActing acting(bench, TBenchSource::Operator, "setup \"" + setup.name + "\"");
    const std::vector<TSetupChange> changes = SetupChanges(bench.State(), setup);
    for (size_t i = 0; i < changes.size(); ++i) {
        const TSetupChange& change = changes[i];
        // A level just before its supply comes on goes out with it, once.
        const bool levelAndOn = i + 1 < changes.size() &&
                                (change.setting.kind == TKind::VddLevel ||
                                 change.setting.kind == TKind::VppLevel) &&
                                changes[i + 1].setting ==
                                    SupplyOnSetting(change.setting.kind == TKind::VddLevel
                                                        ? TSupply::Vdd
                                                        : TSupply::Vpp);
        // With VDD off at 1800 mV and wanted on at 3300 mV, the list holds the level 1800 to 3300,
        // then on 0 to 1; both go out as one SwitchSupplyOn with 3300, and the extra increment
        // skips the second.
        if (levelAndOn) {
            const TSupply supply =
                change.setting.kind == TKind::VddLevel ? TSupply::Vdd : TSupply::Vpp;
            if (!bench.SwitchSupplyOn(supply, change.to))
                return false;
            ++i;
        } else if (!bench.Set(change.setting, change.to)) {
            return false;
        }
    }
    return true;
}

TSequenceOutcome PowerUp(TBench& bench, const TSetup& setup, const TWaitFunction& wait) {
    return bench.RunSequence("power-up", setup.powerUp, wait);
}

TSequenceOutcome PowerDown(TBench& bench, const TSetup& setup, const TWaitFunction& wait) {
    return bench.RunSequence("power-down", setup.powerDown, wait);
}
