/*
 * Writes the hover texts of the window's controls in two layers. SetControlToolTips sets the texts
 * that hold whatever setup is open, then calls SetSetupToolTips with no setup, so that one call
 * covers the supplies and pins as well. SetSetupToolTips can be called again for each setup taken
 * up: it overwrites the supply and pin texts and leaves the others alone. Nothing is remembered
 * between calls, so the last call decides what is shown.
 */
#include "ui/window/ToolTips.h"

#include "link/Setup.h"
#include "ui/window/PinRows.h"
#include "ui_TForm1.h"

namespace {

// The first arg fills both places marked %1, and min and max then take %2 and %3, so the order of
// the arg calls must follow the numbers.
QString SupplyLevelTip(const char* supply, int32_t min, int32_t max) {
    return QStringLiteral("%1 level in millivolts, %2 to %3 (arrows: steps of 100, Page keys: 1000). "
                          "Sent as soon as it is a whole number in range, whether %1 is on or off.")
        .arg(QLatin1String(supply))
        .arg(min)
        .arg(max);
}

} // namespace

void SetControlToolTips(Ui::TForm1& ui) {
    ui.Button_Configure->setToolTip(
        QStringLiteral("Reload (F5): close the programmer and open it again from scratch (FPGA "
                       "configuration, calibration), then every control back to its start."));
    ui.RadioGroupLED->setToolTip(QStringLiteral("The programmer's LED: none, yellow or red."));
    for (QLabel* mv : {ui.StaticTextmV, ui.StaticTextmV1})
        mv->setToolTip(QStringLiteral("Millivolts"));
    ui.CheckWaves->setToolTip(
        QStringLiteral("Toggle all eight pins between 0 and 1 as fast as the link allows (VPP is "
                       "switched off first). Untick to release the pins and restore each pin's "
                       "level."));
    ui.StaticTextSN->setToolTip(QStringLiteral("Serial number of the connected programmer."));
    ui.StaticTextError->setToolTip(
        QStringLiteral("A fault the programmer reports; shown for about a second after it has "
                       "gone. View > Event log keeps every one."));
    ui.StaticTextButton->setToolTip(QStringLiteral("Whether the programmer's button is pressed."));
    ui.StaticText2->setToolTip(
        QStringLiteral("Each pin's read level (while not driven) and its output: Z, 0 or 1."));
    ui.StaticText1->setToolTip(QStringLiteral("Each pin's pull: none, pull-down or pull-up."));
    for (QLabel* warning : {ui.StaticText3, ui.StaticText4})
        warning->setToolTip(
            QStringLiteral("The pins' drivers run from VDD: switch VDD on, or connect an external "
                           "supply."));
    // The null setup gives the full ranges and bare pin letters, which stand until a setup is
    // adopted.
    SetSetupToolTips(ui, nullptr);
}

void SetSetupToolTips(Ui::TForm1& ui, const TSetup* setup) {
    // A setup replaces only the upper ends; the lower ends below are the same constants with or
    // without one.
    const int32_t vddMax = setup ? setup->limits.vddMaxMillivolts : kVddMaxMillivolts;
    const int32_t vppMax = setup ? setup->limits.vppMaxMillivolts : kVppMaxMillivolts;
    ui.CheckVDD->setToolTip(
        QStringLiteral("Switch the target supply VDD on at the level below (%1 to %2 mV), or off.")
            .arg(kVddMinMillivolts)
            .arg(vddMax));
    ui.SpinEditVDD->setToolTip(SupplyLevelTip("VDD", kVddMinMillivolts, vddMax));
    ui.CheckVpp->setToolTip(
        QStringLiteral("Switch the programming supply VPP on at the level below (%1 to %2 mV), or "
                       "off. Switching it on releases pin P first; driving or pulling P switches "
                       "it off.")
            .arg(kVppMinMillivolts)
            .arg(vppMax));
    ui.SpinEditVpp->setToolTip(SupplyLevelTip("VPP", kVppMinMillivolts, vppMax));

    // One index serves both the row and PinLabel, so PinRows must list the pins in PinLabel's
    // order, or a pin's name would land on another pin's row.
    const auto rows = PinRows(ui);
    for (int index = 0; index < kPinCount; ++index) {
        const TPinRow& row = rows[index];
        const QString pin = setup ? QString::fromStdString(PinLabel(*setup, index))
                                  : QString(QChar::fromLatin1(row.letter));
        // Empty for every row but P's, so it can be appended without a test. Its leading space
        // separates it from the sentence before. The read level and "no pull" go without it, as
        // neither drives nor pulls the pin.
        const QString vppNote = row.letter == kPinLetters[kPinP]
                                    ? QStringLiteral(" Driving or pulling P switches VPP off.")
                                    : QString();
        row.label->setToolTip(
            QStringLiteral("The level pin %1 reads (0 or 1) while the tester does not drive it.")
                .arg(pin));
        row.level->setToolTip(
            QStringLiteral("Pin %1's output: Z (not driven), 0 or 1.").arg(pin) + vppNote);
        row.pullNone->setToolTip(QStringLiteral("Pin %1: no pull.").arg(pin));
        row.pullDown->setToolTip(QStringLiteral("Pin %1: pull-down.").arg(pin) + vppNote);
        row.pullUp->setToolTip(QStringLiteral("Pin %1: pull-up.").arg(pin) + vppNote);
    }
}
