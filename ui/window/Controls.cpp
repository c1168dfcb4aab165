// Pin and supply handlers: the operator's choice handed to the bench, which applies the
// rules (ranges, the VPP/P interlock) and tells what it wrote; the controls follow its
// events (BenchView.cpp).
#include "ui/window/PinRows.h"
#include "ui/window/TForm1.h"

#include <optional>

namespace {

uint8_t CheckedPull(const TPinRow& row) {
    if (row.pullDown->isChecked())
        return kPullDown;
    if (row.pullUp->isChecked())
        return kPullUp;
    return kPullNone;
}

// The pair of the row that holds the control, or nothing.
std::optional<TPinPair> PairOf(const Ui::TForm1& ui, const QObject* control) {
    const auto rows = PinRows(ui);
    for (int pin = 0; pin < kPinCount; ++pin) {
        const TPinRow& row = rows[pin];
        if (control == row.level || control == row.pullNone || control == row.pullDown ||
            control == row.pullUp)
            return static_cast<TPinPair>(pin / 2);
    }
    return std::nullopt;
}

} // namespace

// A pair's command carries both its pins: both rows' choices go to the bench together.
void TForm1::WriteLevel(QObject* combo) {
    const std::optional<TPinPair> pair = PairOf(ui, combo);
    if (!pair)
        return;
    const auto rows = PinRows(ui);
    bench_.SetPairLevels(*pair, DriveCodeForItem(rows[2 * *pair].level->currentIndex()),
                         DriveCodeForItem(rows[2 * *pair + 1].level->currentIndex()));
}

void TForm1::WritePull(QObject* radio) {
    const std::optional<TPinPair> pair = PairOf(ui, radio);
    if (!pair)
        return;
    const auto rows = PinRows(ui);
    bench_.SetPairPulls(*pair, CheckedPull(rows[2 * *pair]), CheckedPull(rows[2 * *pair + 1]));
}

void TForm1::ComboBoxDCChange(QObject* Sender) {
    WriteLevel(Sender);
}
void TForm1::ComboBoxILChange(QObject* Sender) {
    WriteLevel(Sender);
}
void TForm1::ComboBoxSTChange(QObject* Sender) {
    WriteLevel(Sender);
}
void TForm1::ComboBoxPRChange(QObject* Sender) {
    WriteLevel(Sender);
}

void TForm1::RadioCDClick(QObject* Sender) {
    WritePull(Sender);
}
void TForm1::RadioLIClick(QObject* Sender) {
    WritePull(Sender);
}
void TForm1::RadioSTClick(QObject* Sender) {
    WritePull(Sender);
}
void TForm1::RadioRPClick(QObject* Sender) {
    WritePull(Sender);
}

// On at the level the field shows.
void TForm1::CheckVDDClick(QObject*) {
    if (ui.CheckVDD->isChecked())
        bench_.SwitchSupplyOn(TSupply::Vdd, ui.SpinEditVDD->Level());
    else
        bench_.SwitchSupply(TSupply::Vdd, false);
}

// The level in force, never the text being typed: always within the edit's range.
void TForm1::SpinEditVDDChange(QObject*) {
    bench_.SetSupplyLevel(TSupply::Vdd, ui.SpinEditVDD->Level());
}

void TForm1::CheckVppClick(QObject*) {
    if (ui.CheckVpp->isChecked())
        bench_.SwitchSupplyOn(TSupply::Vpp, ui.SpinEditVpp->Level());
    else
        bench_.SwitchSupply(TSupply::Vpp, false);
}

void TForm1::SpinEditVppChange(QObject*) {
    bench_.SetSupplyLevel(TSupply::Vpp, ui.SpinEditVpp->Level());
}
