/*
 * Keeps the settings snapshot and the programmer in step while the safety rules are applied. For a
 * pin change the snapshot must already hold the new drive or pull when ApplyPairLevels or
 * ApplyPairPulls is called, as they send what it says. SwitchSupplyAs instead takes the wanted
 * state and records it itself. The WritePair helpers send a pair without the interlock, which lets
 * the rules release pin P without switching VPP off in turn.
 */
#include "link/BenchRules.h"

namespace {

// A pair is two neighbouring entries: pair 2 covers indexes 4 and 5, the letters P and R.
TPinSetting& PairPin(TBenchSettings& settings, TPinPair pair, int which) {
    return settings.pins[2 * pair + which];
}

// One command carries both pins of the pair, so the partner's level is sent again unchanged.
bool WritePairLevels(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair) {
    return programmer.SetPairLevels(pair, PairPin(settings, pair, 0).drive,
                                    PairPin(settings, pair, 1).drive);
}

bool WritePairPulls(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair) {
    return programmer.SetPairPulls(pair, PairPin(settings, pair, 0).pull,
                                   PairPin(settings, pair, 1).pull);
}

bool& SupplyOn(TBenchSettings& settings, TSupply supply) {
    return supply == TSupply::Vdd ? settings.vddOn : settings.vppOn;
}

// The snapshot decides whether a command goes out: a supply it holds as off gets none.
void SwitchOffWhenOn(TProgrammer& programmer, TBenchSettings& settings, TSupply supply) {
    if (!SupplyOn(settings, supply))
        return;
    SupplyOn(settings, supply) = false;
    programmer.SwitchSupply(supply, false);
}

void SwitchOffForFault(TProgrammer& programmer, TBenchSettings& settings, uint8_t faultCode) {
    switch (ClassifyFault(faultCode)) {
    case TFault::VddOvercurrent:
        SwitchOffWhenOn(programmer, settings, TSupply::Vdd);
        SwitchOffWhenOn(programmer, settings, TSupply::Vpp);
        break;
    case TFault::VppOvercurrent:
        SwitchOffWhenOn(programmer, settings, TSupply::Vpp);
        SwitchOffWhenOn(programmer, settings, TSupply::Vdd);
        break;
    case TFault::VddOvervoltage:
    case TFault::Other:
        // Neither case touches a supply; ReactToFaultReport still clears the report afterwards.
        break;
    }
}

} // namespace

std::optional<int> PinIndex(char letter) {
    // Folds only a to z: 'p' becomes 'P' and gives index 4, while 'x' matches no pin and gives
    // nothing.
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A')
                                                        : letter;
    for (int pin = 0; pin < kPinCount; ++pin)
        if (kPinLetters[pin] == upper)
            return pin;
    return std::nullopt;
}

int32_t SupplyMinMillivolts(TSupply supply) {
    return supply == TSupply::Vdd ? kVddMinMillivolts : kVppMinMillivolts;
}

int32_t SupplyMaxMillivolts(TSupply supply) {
    return supply == TSupply::Vdd ? kVddMaxMillivolts : kVppMaxMillivolts;
}

bool SupplyLevelInRange(TSupply supply, int32_t millivolts) {
    // Both ends are allowed: for VDD, 1800 and 5500 pass and 5501 does not.
    return millivolts >= SupplyMinMillivolts(supply) && millivolts <= SupplyMaxMillivolts(supply);
}

void ReleaseVppForPins(TProgrammer& programmer, TBenchSettings& settings) {
    if (!settings.vppOn)
        return;
    settings.vppOn = false;
    // The window's event rules switch VPP off once as the box unchecks and once more
    // from the interlock itself; the second is harmless and keeps one proven sequence.
    programmer.SwitchSupply(TSupply::Vpp, false);
    programmer.SwitchSupply(TSupply::Vpp, false);
    // The callers write the P/R pair right after this returns, so the pause gives VPP time to fall
    // before P is driven or pulled.
    programmer.PauseUs(kSupplySettleUs);
}

bool ApplyPairLevels(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair) {
    // Tests P as the snapshot holds it, not which pin changed: setting R while P is driven also
    // switches VPP off.
    if (pair == kPairPR && settings.pins[kPinP].drive != kDriveZ)
        ReleaseVppForPins(programmer, settings);
    return WritePairLevels(programmer, settings, pair);
}

bool ApplyPairPulls(TProgrammer& programmer, TBenchSettings& settings, TPinPair pair) {
    if (pair == kPairPR && settings.pins[kPinP].pull != kPullNone)
        ReleaseVppForPins(programmer, settings);
    return WritePairPulls(programmer, settings, pair);
}

bool ApplySupplyLevel(TProgrammer& programmer, const TBenchSettings& settings, TSupply supply) {
    return programmer.SetSupplyLevel(supply, supply == TSupply::Vdd ? settings.vddMillivolts
                                                                    : settings.vppMillivolts);
}

bool SwitchSupplyAs(TProgrammer& programmer, TBenchSettings& settings, TSupply supply, bool on,
                    bool pinPHeldByWaves) {
    SupplyOn(settings, supply) = on;
    if (!on)
        return programmer.SwitchSupply(supply, false);
    if (supply == TSupply::Vpp) {
        TPinSetting& p = settings.pins[kPinP];
        // The snapshot can already say Z while the waves hold the pin, so the flag forces a write
        // that the comparison alone would skip.
        if (p.drive != kDriveZ || pinPHeldByWaves) {
            p.drive = kDriveZ;
            WritePairLevels(programmer, settings, kPairPR);
        }
        if (p.pull != kPullNone) {
            p.pull = kPullNone;
            // Twice, as the window's radio and its interlock each write it.
            WritePairPulls(programmer, settings, kPairPR);
            WritePairPulls(programmer, settings, kPairPR);
        }
    }
    // A failed level write stops here, so the supply is not powered at a level that never went
    // out.
    return ApplySupplyLevel(programmer, settings, supply) && programmer.SwitchSupply(supply, true);
}

void ReactToFaultReport(TProgrammer& programmer, TBenchSettings& settings, uint8_t faultCode) {
    SwitchOffForFault(programmer, settings, faultCode);
    programmer.ClearFault();
}

bool ReleasePinsAfterWaves(TProgrammer& programmer) {
    // Takes no snapshot and changes none: the operator's levels stay recorded there for
    // RestorePairLevels to write back.
    return programmer.DriveAllPins(TBurst::AllReleased);
}

void RestorePairLevels(TProgrammer& programmer, TBenchSettings& settings) {
    // Goes through the interlock, so a snapshot with P driven and VPP on ends with VPP off.
    for (TPinPair pair : {kPairDC, kPairIL, kPairPR, kPairST})
        ApplyPairLevels(programmer, settings, pair);
}

bool ShutDownBench(TProgrammer& programmer, TBenchSettings& settings) {
    // Reset before the commands and whatever their result; the levels return to 3000 and 5000 mV
    // too.
    settings = TBenchSettings{};
    return programmer.Shutdown();
}

bool ReleaseEverything(TProgrammer& programmer, TBenchSettings& settings) {
    // Has to run before ShutDownBench, whose reset of the snapshot would lose which pairs are
    // pulled.
    for (const TPinPair pair : {kPairDC, kPairIL, kPairPR, kPairST}) {
        if (PairPin(settings, pair, 0).pull == kPullNone && PairPin(settings, pair, 1).pull == kPullNone)
            continue;
        // Both pulls are cleared before the one write that carries them, so a pair with a single
        // pulled pin still needs only one command.
        PairPin(settings, pair, 0).pull = kPullNone;
        PairPin(settings, pair, 1).pull = kPullNone;
        WritePairPulls(programmer, settings, pair);
    }
    return ShutDownBench(programmer, settings);
}
