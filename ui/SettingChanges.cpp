/*
 * Compares two snapshots of the window's settings field by field and describes each difference
 * with a key and words. The words come from the later snapshot; the earlier one only decides
 * whether there is a change. Who made the change alters only the wording of the supply switches.
 */
#include "ui/SettingChanges.h"

#include <QStringList>

namespace {

using TKind = TSettingKey::TKind;

// The level is named only when the supply is on. At 3000 mV the operator's change reads "VDD on at
// 3000 mV" and the window's "VDD switched on at 3000 mV".
QString SupplyWords(const char* name, bool on, int32_t millivolts, TChangedBy by) {
    const QString verb = by == TChangedBy::Window ? QStringLiteral(" switched") : QString();
    if (!on)
        return QStringLiteral("%1%2 off").arg(QLatin1String(name), verb);
    // The two-string arg fills %1 and %2 in one pass, which leaves %3 for the number.
    return QStringLiteral("%1%2 on at %3 mV").arg(QLatin1String(name), verb).arg(millivolts);
}

// By drive code (0 Z, 2 low, 3 high) and by pull code (0 none, 1 down, 2 up).
constexpr const char* kLevelWords[] = {"not driven (Z)", "not driven (Z)", "driven to 0",
                                       "driven to 1"};
// Both tables need four entries because callers index them with the code & 3; a pull code of 3
// reads as no pull.
constexpr const char* kPullWords[] = {"no pull", "pull-down", "pull-up", "no pull"};

QString PinWords(int pin, const char* what) {
    return QStringLiteral("pin %1 %2").arg(QChar::fromLatin1(kPinLetters[pin]), QLatin1String(what));
}

QString LedWords(int led) {
    static const QStringList colours{QStringLiteral("none"), QStringLiteral("yellow"),
                                     QStringLiteral("red")};
    // An index outside the list falls back to its number: 1 gives "LED yellow", 3 gives "LED 3".
    return QStringLiteral("LED ") + colours.value(led, QString::number(led));
}

} // namespace

std::vector<TSettingChange> SettingChanges(const TWindowSettings& before,
                                           const TWindowSettings& after, TChangedBy by) {
    std::vector<TSettingChange> changes;
    const TBenchSettings& was = before.bench;
    const TBenchSettings& is = after.bench;
    // Switch and level are compared apart, so turning VDD on while its level goes from 3000 to
    // 3300 gives two entries: "VDD on at 3300 mV", then "VDD 3300 mV".
    if (was.vddOn != is.vddOn)
        changes.push_back({{TKind::Vdd}, SupplyWords("VDD", is.vddOn, is.vddMillivolts, by)});
    if (was.vddMillivolts != is.vddMillivolts)
        changes.push_back({{TKind::VddLevel}, QStringLiteral("VDD %1 mV").arg(is.vddMillivolts)});
    if (was.vppOn != is.vppOn)
        changes.push_back({{TKind::Vpp}, SupplyWords("VPP", is.vppOn, is.vppMillivolts, by)});
    if (was.vppMillivolts != is.vppMillivolts)
        changes.push_back({{TKind::VppLevel}, QStringLiteral("VPP %1 mV").arg(is.vppMillivolts)});
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (was.pins[pin].drive != is.pins[pin].drive)
            changes.push_back({{TKind::PinLevel, pin}, PinWords(pin, kLevelWords[is.pins[pin].drive & 3])});
        if (was.pins[pin].pull != is.pins[pin].pull)
            changes.push_back({{TKind::PinPull, pin}, PinWords(pin, kPullWords[is.pins[pin].pull & 3])});
    }
    if (before.led != after.led)
        changes.push_back({{TKind::Led}, LedWords(after.led)});
    if (before.waves != after.waves)
        changes.push_back({{TKind::Waves}, after.waves ? QStringLiteral("waves started")
                                                       : QStringLiteral("waves stopped")});
    return changes;
}
