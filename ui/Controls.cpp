// Pin and supply handlers: level and pull per pin pair, the two supplies, and
// the VPP interlock that keeps pin P released while VPP is on.
#include "link/Protocol.h"
#include "ui/PinRows.h"
#include "ui/SendArray.h"
#include "ui/TForm1.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Lets a supply settle before the next command takes effect; the programmer
// carries the pause out, the host does not wait.
constexpr int32_t kSupplySettleUs = 10000;

// The first and the second pin of a pair.
std::array<TPinRow, 2> PairPins(const Ui::TForm1& ui, int pair) {
    const auto rows = PinRows(ui);
    return {rows[2 * pair], rows[2 * pair + 1]};
}

// Pull codes of the pin's checked radios; the exclusive panel leaves exactly one.
std::vector<uint8_t> CheckedPulls(const TPinRow& pin) {
    std::vector<uint8_t> pulls;
    if (pin.pullNone->isChecked())
        pulls.push_back(kPullNone);
    if (pin.pullDown->isChecked())
        pulls.push_back(kPullDown);
    if (pin.pullUp->isChecked())
        pulls.push_back(kPullUp);
    return pulls;
}

// The level in force, never the text being typed: always within the edit's range.
float LevelVolts(const TSpinEdit& edit) {
    return static_cast<float>(edit.Level()) / 1000.0f;
}

// The pause only follows a DAC write that went out; true when both did.
bool SetSupplyLevel(TForm1& form, int channel, int32_t code) {
    if (!SendArray(form, DacSetBytes(channel, code)))
        return false;
    PauseUs(form, kSupplySettleUs);
    return true;
}

void SendPower(TForm1& form, uint8_t payload) {
    SendArray(form, PowerWord(payload));
}

} // namespace

void TForm1::WriteLevel(int pair) {
    if (!SendByte(opDriveSet))
        return;
    const auto pins = PairPins(ui, pair);
    SendByte(LevelOperand(pair, DriveCodeForItem(pins[0].level->currentIndex()),
                          DriveCodeForItem(pins[1].level->currentIndex())));
}

void TForm1::WritePull(int pair) {
    if (!SendByte(opPullSet))
        return;
    const auto pins = PairPins(ui, pair);
    for (uint8_t firstPull : CheckedPulls(pins[0]))
        for (uint8_t secondPull : CheckedPulls(pins[1]))
            if (!SendByte(PullOperand(pair, firstPull, secondPull)))
                return;
}

void TForm1::ApplyVppInterlock(QObject* Sender) {
    ui.CheckVpp->setChecked(false); // its own click handler switches VPP off
    CheckVppClick(Sender);
    PauseUs(*this, kSupplySettleUs);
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
        SendPower(*this, kPowerVddOff);
        return;
    }
    const int32_t code = VddVoltsToDac(connection_.Calibration, LevelVolts(*ui.SpinEditVDD));
    if (SetSupplyLevel(*this, kDacVdd, code))
        SendPower(*this, kPowerVddOn);
}

void TForm1::SpinEditVDDChange(QObject*) {
    const int32_t code = VddVoltsToDac(connection_.Calibration, LevelVolts(*ui.SpinEditVDD));
    SetSupplyLevel(*this, kDacVdd, code);
}

void TForm1::CheckVppClick(QObject* Sender) {
    if (!ui.CheckVpp->isChecked()) {
        SendPower(*this, kPowerVppOff);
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
    const int32_t code = VppVoltsToDac(connection_.Calibration, LevelVolts(*ui.SpinEditVpp));
    if (SetSupplyLevel(*this, kDacVpp, code))
        SendPower(*this, kPowerVppOn);
}

void TForm1::SpinEditVppChange(QObject*) {
    const int32_t code = VppVoltsToDac(connection_.Calibration, LevelVolts(*ui.SpinEditVpp));
    SetSupplyLevel(*this, kDacVpp, code);
}
