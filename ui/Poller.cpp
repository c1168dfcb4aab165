// The 100 ms status poll: one request outstanding at a time, its reply read only once
// all of it is queued, so a tick never waits for the programmer.
//
// Queue recovery: a reply that cannot be read as it stands is given up without a
// message, and the next tick asks again. That is the case when more than a reply is
// queued (stray bytes, or a reply left over from an earlier exchange), and when a
// request has waited kStatusWaitTicks ticks (a second) without exactly a reply queued.
// Whatever is queued then is read and dropped, so the next reply starts clean.
#include "bridge/BridgeLibrary.h"
#include "link/Protocol.h"
#include "link/StatusReply.h"
#include "ui/FloatFormat.h"
#include "ui/PinRows.h"
#include "ui/SendArray.h"
#include "ui/TForm1.h"

#include <algorithm>

namespace {
constexpr int kStatusWaitTicks = 10;
constexpr int kErrorDisplayTicks = 10;
constexpr DWORD kDrainChunk = 4096;
} // namespace

void TForm1::Timer1Timer(QObject*) {
    if (shutdownDone_)
        return;
    TConnection& c = connection_;
    if (!c.DeviceHandle) {
        CloseDevice();
        return;
    }
    if (c.StatusPending == 0) {
        if (!SendArray(*this, kStatusRequest))
            return;
        c.StatusPending = kStatusReplyLength;
        statusWaitTicks_ = 0;
    }
    DWORD queued = 0;
    if (bridge::FT_GetQueueStatus(c.DeviceHandle, &queued) != FT_OK) {
        ReportCommunicationError();
        return;
    }
    if (queued != kStatusReplyLength) {
        if (queued > kStatusReplyLength || ++statusWaitTicks_ >= kStatusWaitTicks)
            DropQueuedBytes(queued);
        return;
    }
    uint8_t reply[kStatusReplyLength]{};
    DWORD read = 0;
    if (bridge::FT_Read(c.DeviceHandle, reply, kStatusReplyLength, &read) != FT_OK ||
        read < kStatusReplyLength) {
        ReportCommunicationError();
        return;
    }
    c.StatusPending = 0;
    const TStatusReply status = DecodeStatusReply(reply);
    if (status.isFaultReport)
        HandleFaultReport(status.faultCode);
    else
        ShowStatusReply(status);
}

void TForm1::DropQueuedBytes(DWORD queued) {
    uint8_t buffer[kDrainChunk];
    while (queued > 0) {
        const DWORD chunk = std::min(queued, kDrainChunk);
        DWORD read = 0;
        if (bridge::FT_Read(connection_.DeviceHandle, buffer, chunk, &read) != FT_OK ||
            read != chunk) {
            ReportCommunicationError();
            return;
        }
        queued -= chunk;
    }
    connection_.StatusPending = 0;
    statusWaitTicks_ = 0;
}

void TForm1::HandleFaultReport(uint8_t faultReport) {
    connection_.ErrorDisplayCounter = 0;
    QLabel* error = ui.StaticTextError;
    switch (ClassifyFault(faultReport)) {
    case TFault::VddOvervoltage:
        error->setText(QStringLiteral("Error: VDD overvoltage!"));
        break;
    case TFault::VddOvercurrent:
        error->setText(QStringLiteral("Error: VDD overcurrent!"));
        ui.CheckVDD->setChecked(false);
        ui.CheckVpp->setChecked(false);
        break;
    case TFault::VppOvercurrent:
        // Shown before the supplies go off, so the operator sees why.
        error->setText(QStringLiteral("Error: VPP overcurrent!"));
        error->show();
        ui.CheckVpp->setChecked(false);
        ui.CheckVDD->setChecked(false);
        break;
    case TFault::Other: {
        const auto number = static_cast<uint8_t>(faultReport & ~kFaultReportBit);
        error->setText(
            QStringLiteral("Error: %1").arg(QString::number(number, 16).toUpper(), 2, u'0'));
        break;
    }
    }
    error->show();
    SendArray(*this, Word(rwErrorClear));
}

void TForm1::ShowStatusReply(const TStatusReply& status) {
    TConnection& c = connection_;
    if (c.ErrorDisplayCounter >= kErrorDisplayTicks)
        ui.StaticTextError->hide();
    else
        ++c.ErrorDisplayCounter;

    const auto rows = PinRows(ui);
    const bool waves = ui.CheckWaves->isChecked();
    for (int pin = 0; pin < kPinCount; ++pin) {
        QString text = QStringLiteral("Pin %1:").arg(QChar::fromLatin1(rows[pin].letter));
        // A level is shown only for a pin the tester does not drive.
        if (rows[pin].level->currentIndex() == 0 && !waves)
            text += status.PinHigh(pin) ? QStringLiteral(" 1") : QStringLiteral(" 0");
        rows[pin].label->setText(text);
    }
    ui.StaticTextButton->setText(status.buttonPressed ? QStringLiteral("Button: pressed ")
                                                      : QStringLiteral("Button: not pressed "));
    ui.StaticTextReadVDD->setText(QStringLiteral("VDD: ") +
                                  FloatToStrF(VddRawToVolts(c.Calibration, status.vddRaw), 3, 2) +
                                  QStringLiteral(" V"));
    if (ui.CheckVpp->isChecked()) {
        ui.StaticTextReadVPP->setText(
            QStringLiteral("VPP: ") +
            FloatToStrF(VppRawToVolts(c.Calibration, status.vppRaw), 4, 2) + QStringLiteral(" V"));
        ui.StaticTextReadCVPP->setText(
            QStringLiteral("CVPP: ") +
            FloatToStrF(CvppRawToMilliamps(c.Calibration, status.cvppRaw), 4, 2) +
            QStringLiteral(" mA"));
    } else {
        ui.StaticTextReadVPP->setText(QStringLiteral("VPP:"));
        ui.StaticTextReadCVPP->setText(QStringLiteral("CVPP:"));
    }
}
