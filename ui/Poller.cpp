// The 100 ms status poll and what it shows. The programmer object keeps one request
// outstanding at a time and gives up a reply that cannot be read as it stands; the
// window shows each reply and answers fault reports.
#include "ui/FloatFormat.h"
#include "ui/PinRows.h"
#include "ui/TForm1.h"

// Each tick takes one step of the programmer object, and only a Reply goes further: it is told
// first, then either handled as a fault or shown as readings.
void TForm1::Timer1Timer(QObject*) {
    if (shutdownDone_)
        return;
    // Held until the tick ends, so the fault handling below runs inside it too.
    const TChangeScope poll = WindowActionScope(QStringLiteral("status poll"));
    const TPollStep step = programmer_.Poll();
    switch (step.kind) {
    case TPollStep::TKind::NotOpen:
        CloseDevice();
        return;
    case TPollStep::TKind::Failed: // reported as it happened
    case TPollStep::TKind::Waiting:
        return;
    case TPollStep::TKind::Reply:
        break;
    }
    TellStatusReply(step.reply);
    if (step.reply.isFaultReport)
        HandleFaultReport(step.reply.faultCode);
    else
        ShowStatusReply(step.reply);
}

void TForm1::HandleFaultReport(uint8_t faultReport) {
    // Restarts the display time: the next kErrorDisplayTicks normal replies count up while the
    // text stays, and the one after them hides it. Ticks that bring no reply do not count.
    errorDisplayCounter_ = 0;
    QLabel* error = ui.StaticTextError;
    switch (ClassifyFault(faultReport)) {
    case TFault::VddOvervoltage:
        error->setText(QStringLiteral("Error: VDD overvoltage!"));
        break;
    case TFault::VddOvercurrent:
        error->setText(QStringLiteral("Error: VDD overcurrent!"));
        break;
    case TFault::VppOvercurrent:
        // Shown before the supplies go off, so the operator sees why.
        error->setText(QStringLiteral("Error: VPP overcurrent!"));
        error->show();
        break;
    case TFault::Other: {
        // The report bit is dropped and the rest shown as two upper-case hex digits: a remainder
        // of 10 reads "Error: 0A".
        const auto number = static_cast<uint8_t>(faultReport & ~kFaultReportBit);
        error->setText(
            QStringLiteral("Error: %1").arg(QString::number(number, 16).toUpper(), 2, u'0'));
        break;
    }
    }
    // The snapshot must be shown after the rules have run, since the controls are set from what
    // the rules left in it.
    TBenchSettings settings = BenchSettings();
    SwitchOffForFault(programmer_, settings, faultReport);
    ShowBenchSettings(settings);
    error->show();
    // Comes last, so that the fault is not cleared before the rules have answered it.
    programmer_.ClearFault();
}

// Runs for normal replies only; a fault report leaves the pin labels and measured values as they
// were.
void TForm1::ShowStatusReply(const TStatusReply& status) {
    if (errorDisplayCounter_ >= kErrorDisplayTicks)
        ui.StaticTextError->hide();
    else
        ++errorDisplayCounter_;

    const auto rows = PinRows(ui);
    // One bit per pin, bit 0 for row 0. With binary 101, rows 0 and 2 get " 1" or " 0" after their
    // caption and the other rows show the caption alone.
    const uint8_t shown = ShownPinLevels(ui);
    for (int pin = 0; pin < kPinCount; ++pin) {
        // Starts from the bare caption each time; adding to the label's present text would pile up
        // digits.
        QString text = PinCaption(rows[pin]);
        if ((shown >> pin) & 1)
            text += status.PinHigh(pin) ? QStringLiteral(" 1") : QStringLiteral(" 0");
        rows[pin].label->setText(text);
    }
    ui.StaticTextButton->setText(status.buttonPressed ? QStringLiteral("Button: pressed ")
                                                      : QStringLiteral("Button: not pressed "));
    const TCalibration& calibration = programmer_.Calibration();
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD: ") +
                                  FloatToStrF(VddRawToVolts(calibration, status.vddRaw), 3, 2) +
                                  QStringLiteral(" V"));
    // The checkbox decides, not the reply: with VPP off both values are blanked, whatever raw
    // numbers arrived.
    if (ui.CheckVpp->isChecked()) {
        ui.StaticTextReadVPP->setText(
            QStringLiteral("VPP: ") + FloatToStrF(VppRawToVolts(calibration, status.vppRaw), 4, 2) +
            QStringLiteral(" V"));
        ui.StaticTextReadCVPP->setText(
            QStringLiteral("CVPP: ") +
            FloatToStrF(CvppRawToMilliamps(calibration, status.cvppRaw), 4, 2) +
            QStringLiteral(" mA"));
    } else {
        ui.StaticTextReadVPP->setText(QStringLiteral("VPP:"));
        ui.StaticTextReadCVPP->setText(QStringLiteral("CVPP:"));
    }
}

// Nothing read from a programmer that is gone may stay on screen.
void TForm1::ClearReadings() {
    for (const TPinRow& row : PinRows(ui))
        row.label->setText(PinCaption(row));
    ui.StaticTextButton->setText(QStringLiteral("Button: not pressed"));
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD:"));
    ui.StaticTextReadVPP->setText(QStringLiteral("VPP:"));
    ui.StaticTextReadCVPP->setText(QStringLiteral("CVPP:"));
    // The display counter can stay as it is: the label is hidden, and the next fault report sets
    // it back to 0.
    ui.StaticTextError->setText(QStringLiteral("Error:"));
    ui.StaticTextError->hide();
}
