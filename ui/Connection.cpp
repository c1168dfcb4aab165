// The device connection: opening the one programmer, closing it, and the two send
// operations every writer goes through.
#include "bridge/BridgeLibrary.h"
#include "ui/MessageBox.h"
#include "ui/TForm1.h"

#include <QTimer>

namespace {
// The programmer's USB identity.
constexpr uint16_t kVendorId = 0xA600;
constexpr uint16_t kProductId = 0xA003;
constexpr const char* kSerialMask = "A604????";
constexpr int32_t kAnySerial = -1;
constexpr int32_t kNotConnected = -1;
} // namespace

void TForm1::FormCreate(QObject* Sender) {
    Button_ConfigureClick(Sender);
}

void TForm1::Button_ConfigureClick(QObject*) {
    const int32_t serial = Configure();
    if (serial == kNotConnected)
        ui.StaticTextSN->setText(QStringLiteral("ZORVA SN: Not connected"));
    else
        ui.StaticTextSN->setText(
            QStringLiteral("ZORVA SN: %1")
                .arg(QString::number(static_cast<uint32_t>(serial), 16).toUpper(), 6, u'0'));
}

int32_t TForm1::Configure() {
    connection_.ErrorDisplayCounter = 10;
    CloseDevice();
    if (!LoadBridgeLibrary()) {
        ShowMessage(QStringLiteral("Cannot load ftd2xx.dll library"));
        return kNotConnected;
    }
    int32_t foundIndex = -1;
    TFTIndexes serials;
    SearchDevices(kVendorId, kProductId, kSerialMask, kAnySerial, &FTSearch_, &foundIndex, serials);
    if (serials.size() >= 2) {
        ShowMessage(QStringLiteral("Connect only one ZORVA programmer!"));
        return kNotConnected;
    }
    if (foundIndex < 0 || bridge::FT_Open(foundIndex, &connection_.DeviceHandle) != FT_OK) {
        ShowMessage(QStringLiteral("OpenDevice: Open failed"));
        connection_.DeviceHandle = nullptr;
        return kNotConnected;
    }
    if (!BringUp())
        return kNotConnected;
    // A serial that is not eight hex digits counts as -1, so the label then reads
    // "Not connected" even though the programmer runs.
    return serials.empty() ? kNotConnected : static_cast<int32_t>(serials.front());
}

void TForm1::CloseDevice() {
    if (connection_.DeviceHandle) {
        bridge::FT_Close(connection_.DeviceHandle);
        connection_.DeviceHandle = nullptr;
    }
    Timer1->stop();
    ui.StaticTextSN->setText(QStringLiteral("ZORVA SN: Not connected"));
    ui.CheckWaves->setChecked(false);
}

bool TForm1::SendByte(uint8_t value) {
    return SendBytes(&value, 1);
}

bool TForm1::SendBytes(const uint8_t* buffer, uint32_t count) {
    if (!connection_.DeviceHandle) {
        ShowMessage(QStringLiteral("Programmer not opened (configured)!"));
        return false;
    }
    DWORD written = 0;
    const FT_STATUS status = bridge::FT_Write(connection_.DeviceHandle, buffer, count, &written);
    if (status == FT_OK && written == count)
        return true;
    ReportCommunicationError();
    return false;
}

// The box runs an event loop: with the connection closed, Timer1 is off and no poll
// tick runs while the operator reads it.
void TForm1::ReportCommunicationError() {
    CloseDevice();
    ShowMessage(QStringLiteral("Communication error!"));
}
