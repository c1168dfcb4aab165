// The control reset after a bring-up, and the shutdown at close.
#include "ui/PinRows.h"
#include "ui/TForm1.h"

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
        row.label->setText(PinCaption(row));
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD: "));
    for (const TPinRow& row : rows)
        row.pullNone->setChecked(true);
    ui.CheckWaves->setChecked(false);
    ui.StaticTextError->setText(QStringLiteral("Error:"));
    ui.StaticTextError->hide();
    programmer_.ForgetPendingStatus();
}

void TForm1::FormCloseQuery(QObject*, bool&) {
    // Set first: no poll tick may write after the programmer has been shut down, also
    // not from inside a wave loop that goes on running until it sees the box unchecked.
    shutdownDone_ = true;
    ui.CheckWaves->setChecked(false);
    if (programmer_.IsOpen())
        programmer_.Shutdown();
}
