// The bring-up after a successful open, the control reset, and the shutdown at close.
#include "bridge/BridgeLibrary.h"
#include "link/FpgaLoader.h"
#include "link/Protocol.h"
#include "ui/MessageBox.h"
#include "ui/PinRows.h"
#include "ui/SendArray.h"
#include "ui/TForm1.h"

#include <QTimer>

// A handle of 0 from a successful open has nothing to configure: the control reset
// and polling still run, and the first tick closes the connection.
bool TForm1::BringUp() {
    const FT_HANDLE handle = connection_.DeviceHandle;
    if (handle) {
        // These failures show their message before closing; the poll timer has been
        // off since the start of Configure.
        if (!LoadFpgaConfiguration(handle)) {
            ShowMessage(QStringLiteral("OpenDevice: ZORVA configuration failed"));
            CloseDevice();
            return false;
        }
        const TBytes5 reset = Word(rwReset);
        DWORD written = 0;
        if (bridge::FT_Write(handle, reset.data(), static_cast<DWORD>(reset.size()), &written) !=
            FT_OK) {
            ShowMessage(QStringLiteral("OpenDevice: ZORVA communication error"));
            CloseDevice();
            return false;
        }
        // A failed read keeps the points of the last good one.
        ReadCalibration(connection_.Calibration, handle);
    }
    ResetControls();
    Timer1->start();
    return true;
}

// The order matters: each change that raises a control's event runs its handler at
// once, so the commands go out in this order, and VPP is off before pin P's pull is
// reset (no interlock can fire).
void TForm1::ResetControls() {
    ui.RadioGroupLED->SetItemIndex(0);
    ui.CheckVDD->setChecked(false);
    ui.CheckVpp->setChecked(false);
    const auto rows = PinRows(ui);
    for (const TPinRow& row : rows)
        row.level->setCurrentIndex(0);
    for (const TPinRow& row : rows)
        row.label->setText(QStringLiteral("Pin %1:").arg(QChar::fromLatin1(row.letter)));
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD: "));
    for (const TPinRow& row : rows)
        row.pullNone->setChecked(true);
    ui.CheckWaves->setChecked(false);
    ui.StaticTextError->setText(QStringLiteral("Error:"));
    ui.StaticTextError->hide();
    connection_.StatusPending = 0;
    statusWaitTicks_ = 0;
}

void TForm1::FormCloseQuery(QObject*, bool&) {
    // Set first: no poll tick may write after the programmer has been shut down, also
    // not from inside a wave loop that goes on running until it sees the box unchecked.
    shutdownDone_ = true;
    ui.CheckWaves->setChecked(false);
    if (!connection_.DeviceHandle)
        return;
    if (!SendArray(*this, kAllZBurst))
        return;
    if (!SendArray(*this, PowerWord(kPowerAllOff)))
        return;
    SendArray(*this, Word(rwReset));
}
