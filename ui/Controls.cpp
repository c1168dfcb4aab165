// Pin and supply handlers: level and pull per pin pair, the two supplies, and
// the VPP interlock that keeps pin P released while VPP is on.
#include "ui/PinRows.h"
#include "ui/TForm1.h"

#include <algorithm>
#include <array>

namespace {

// The first and the second pin of a pair.
std::array<TPinRow, 2> PairPins(const Ui::TForm1& ui, TPinPair pair) {
    const auto rows = PinRows(ui);
    return {rows[2 * pair], rows[2 * pair + 1]};
}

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

void TForm1::WriteLevel(TPinPair pair) {
    const auto pins = PairPins(ui, pair);
    programmer_.SetPairLevels(pair, DriveCodeForItem(pins[0].level->currentIndex()),
                              DriveCodeForItem(pins[1].level->currentIndex()));
}

void TForm1::WritePull(TPinPair pair) {
    const auto pins = PairPins(ui, pair);
    programmer_.SetPairPulls(pair, CheckedPull(pins[0]), CheckedPull(pins[1]));
}

void TForm1::ApplyVppInterlock(QObject* Sender) {
    ui.CheckVpp->setChecked(false); // its own click handler switches VPP off
    CheckVppClick(Sender);
    programmer_.PauseUs(kSupplySettleUs);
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

void TForm1::ComboBoxPRChange(QObject* Sender) {
    if (ui.CheckVpp->isChecked() && ui.ComboBoxP->currentIndex() != 0)
        ApplyVppInterlock(Sender);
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

void TForm1::RadioRPClick(QObject* Sender) {
    if (ui.CheckVpp->isChecked() && !ui.RadioPPullNone->isChecked())
        ApplyVppInterlock(Sender);
    WritePull(kPairPR);
}

void TForm1::CheckVDDClick(QObject*) {
    if (!ui.CheckVDD->isChecked()) {
        programmer_.SwitchSupply(TSupply::Vdd, false);
        return;
    }
    if (programmer_.SetSupplyLevel(TSupply::Vdd, LevelMillivolts(*ui.SpinEditVDD)))
        programmer_.SwitchSupply(TSupply::Vdd, true);
}

void TForm1::SpinEditVDDChange(QObject*) {
    programmer_.SetSupplyLevel(TSupply::Vdd, LevelMillivolts(*ui.SpinEditVDD));
}

void TForm1::CheckVppClick(QObject* Sender) {
    if (!ui.CheckVpp->isChecked()) {
        programmer_.SwitchSupply(TSupply::Vpp, false);
        return;
    }
    const bool wavesWereOn = ui.CheckWaves->isChecked();
    ui.CheckWaves->setChecked(false);
    // The last wave burst left P driven to 1 whatever its combo shows.
    if (ui.ComboBoxP->currentIndex() > 0 || wavesWereOn) {
        ui.ComboBoxP->setCurrentIndex(0);
        ComboBoxPRChange(Sender);
    }
    if (!ui.RadioPPullNone->isChecked()) {
        ui.RadioPPullNone->setChecked(true); // its click handler writes the pull once
        RadioRPClick(Sender);
    }
    if (programmer_.SetSupplyLevel(TSupply::Vpp, LevelMillivolts(*ui.SpinEditVpp)))
        programmer_.SwitchSupply(TSupply::Vpp, true);
}

void TForm1::SpinEditVppChange(QObject*) {
    programmer_.SetSupplyLevel(TSupply::Vpp, LevelMillivolts(*ui.SpinEditVpp));
}
