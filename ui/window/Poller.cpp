// The 100 ms status poll and what it shows. The bench keeps one request outstanding at
// a time, tells each reply as a reading (decoded once) and answers fault reports; the
// window shows the readings and the fault line.
#include "ui/widgets/FloatFormat.h"
#include "ui/window/PinRows.h"
#include "ui/window/TForm1.h"

void TForm1::Timer1Timer(QObject*) {
    if (bench_.Poll().kind == TPollStep::TKind::NotOpen)
        CloseDevice();
}

// Told before the bench switches anything off for it; the line shows once the report
// is cleared, or at once for a VPP overcurrent, so the operator sees why.
void TForm1::ShowFaultReport(uint8_t faultReport) {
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
        error->setText(QStringLiteral("Error: VPP overcurrent!"));
        error->show();
        break;
    case TFault::Other: {
        const auto number = static_cast<uint8_t>(faultReport & ~kFaultReportBit);
        error->setText(
            QStringLiteral("Error: %1").arg(QString::number(number, 16).toUpper(), 2, u'0'));
        break;
    }
    }
}

void TForm1::ShowReading(const TReading& reading, const TBenchState& state) {
    if (errorDisplayCounter_ >= kErrorDisplayTicks)
        ui.StaticTextError->hide();
    else
        ++errorDisplayCounter_;

    const TStatusReply& status = reading.status;
    const auto rows = PinRows(ui);
    const uint8_t shown = ShownPinLevels(state);
    for (int pin = 0; pin < kPinCount; ++pin) {
        QString text = PinCaption(rows[pin]);
        if ((shown >> pin) & 1)
            text += status.PinHigh(pin) ? QStringLiteral(" 1") : QStringLiteral(" 0");
        rows[pin].label->setText(text);
    }
    ui.StaticTextButton->setText(status.buttonPressed ? QStringLiteral("Button: pressed ")
                                                      : QStringLiteral("Button: not pressed "));
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD: ") + FloatToStrF(reading.vddVolts, 3, 2) +
                                  QStringLiteral(" V"));
    if (state.settings.vppOn) {
        ui.StaticTextReadVPP->setText(QStringLiteral("VPP: ") +
                                      FloatToStrF(reading.vppVolts, 4, 2) + QStringLiteral(" V"));
        ui.StaticTextReadCVPP->setText(QStringLiteral("CVPP: ") +
                                       FloatToStrF(reading.cvppMilliamps, 4, 2) +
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
    ui.StaticTextError->setText(QStringLiteral("Error:"));
    ui.StaticTextError->hide();
}
