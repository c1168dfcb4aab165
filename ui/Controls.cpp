// Pin and supply handlers: the controls as a snapshot of the bench settings, handed to
// the bench rules (link/BenchRules.h), and the controls set back from what the rules did.
#include "ui/PinRows.h"
#include "ui/TForm1.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

// The pull code of the pin's checked radio; its exclusive panel always has one.
uint8_t CheckedPull(const TPinRow& pin) {
    if (pin.pullDown->isChecked())
        return kPullDown;
    if (pin.pullUp->isChecked())
        return kPullUp;
    return kPullNone;
}

// The level in force, never the text being typed: always within the edit's range.
int32_t LevelMillivolts(const TSpinEdit& edit) {
    return edit.Level();
}

} // namespace

TBenchSettings TForm1::BenchSettings() const {
    TBenchSettings settings;
    const auto rows = PinRows(ui);
    for (int pin = 0; pin < kPinCount; ++pin)
        settings.pins[pin] = {DriveCodeForItem(rows[pin].level->currentIndex()),
                              CheckedPull(rows[pin])};
    settings.vddOn = ui.CheckVDD->isChecked();
    settings.vppOn = ui.CheckVpp->isChecked();
    settings.vddMillivolts = LevelMillivolts(*ui.SpinEditVDD);
    settings.vppMillivolts = LevelMillivolts(*ui.SpinEditVpp);
    return settings;
}

// The rules have written the bytes; the controls follow silently, since their handlers
// would write them again.
void TForm1::ShowBenchSettings(const TBenchSettings& settings) {
    const auto setSilently = [](QAbstractButton* control, bool checked) {
        const QSignalBlocker blocker(control);
        control->setChecked(checked);
    };
    setSilently(ui.CheckVDD, settings.vddOn);
    setSilently(ui.CheckVpp, settings.vppOn);
    const TPinRow p = PinRows(ui)[kPinP];
    if (settings.pins[kPinP].drive == kDriveZ)
        p.level->setCurrentIndex(0); // raises no handler
    if (settings.pins[kPinP].pull == kPullNone)
        setSilently(p.pullNone, true);
}

void TForm1::WriteLevel(TPinPair pair) {
    TBenchSettings settings = BenchSettings();
    ApplyPairLevels(programmer_, settings, pair);
    ShowBenchSettings(settings);
}

void TForm1::WritePull(TPinPair pair) {
    TBenchSettings settings = BenchSettings();
    ApplyPairPulls(programmer_, settings, pair);
    ShowBenchSettings(settings);
}

void TForm1::ApplyVppInterlock() {
    TBenchSettings settings = BenchSettings();
    ReleaseVppForPins(programmer_, settings);
    ShowBenchSettings(settings);
}

void TForm1::ComboBoxDCChange(QObject*) {
    WriteLevel(kPairDC);
}
void TForm1::ComboBoxILChange(QObject*) {
    WriteLevel(kPairIL);
}
void TForm1::ComboBoxSTChange(QObject*) {
    WriteLevel(kPairST);
}
void TForm1::ComboBoxPRChange(QObject*) {
    WriteLevel(kPairPR);
}

void TForm1::RadioCDClick(QObject*) {
    WritePull(kPairDC);
}
void TForm1::RadioLIClick(QObject*) {
    WritePull(kPairIL);
}
void TForm1::RadioSTClick(QObject*) {
    WritePull(kPairST);
}
void TForm1::RadioRPClick(QObject*) {
    WritePull(kPairPR);
}

void TForm1::CheckVDDClick(QObject*) {
    TBenchSettings settings = BenchSettings();
    SwitchSupplyAs(programmer_, settings, TSupply::Vdd, ui.CheckVDD->isChecked());
}

void TForm1::SpinEditVDDChange(QObject*) {
    programmer_.SetSupplyLevel(TSupply::Vdd, LevelMillivolts(*ui.SpinEditVDD));
}

void TForm1::CheckVppClick(QObject*) {
    TBenchSettings settings = BenchSettings();
    if (!settings.vppOn) {
        SwitchSupplyAs(programmer_, settings, TSupply::Vpp, false);
        return;
    }
    const bool wavesWereOn = ui.CheckWaves->isChecked();
    ui.CheckWaves->setChecked(false);
    // The last wave burst left P driven to 1 whatever its combo shows.
    SwitchSupplyAs(programmer_, settings, TSupply::Vpp, true, wavesWereOn);
    ShowBenchSettings(settings);
}

void TForm1::SpinEditVppChange(QObject*) {
    programmer_.SetSupplyLevel(TSupply::Vpp, LevelMillivolts(*ui.SpinEditVpp));
}
