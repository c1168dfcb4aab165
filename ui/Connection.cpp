// The device connection as the window shows it: opening the one programmer, closing
// it, and the serial number label.
#include "ui/MessageBox.h"
#include "ui/TForm1.h"

#include <QTimer>

namespace {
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
    errorDisplayCounter_ = kErrorDisplayTicks;
    CloseDevice();
    // Read again at every open, so a corrected file counts at the next "Reload"; a bad
    // one is told before anything reaches the programmer.
    TFpgaImageChoice choice = ChooseFpgaImage({options_.fpgaImage});
    if (!choice.image) {
        fpgaImage_.reset();
        ShowMessage(QString::fromStdString(choice.error));
        return kNotConnected;
    }
    fpgaImage_ = std::move(choice.image);
    const TOpenStatus status = programmer_.Open(fpgaImage_->bytes, options_.serialFilter);
    if (status != TOpenStatus::Opened) {
        ReportOpenFailure(status);
        return kNotConnected;
    }
    TellConnected();
    ResetControls();
    Timer1->start();
    // A serial that is not eight hex digits counts as -1, so the label then reads
    // "Not connected" even though the programmer runs.
    return programmer_.Serial();
}

void TForm1::CloseDevice() {
    const TChangeScope closing = ClosingScope();
    ++closeCount_;
    programmer_.Close();
    Timer1->stop();
    ui.StaticTextSN->setText(QStringLiteral("ZORVA SN: Not connected"));
    ClearReadings();
    ui.CheckWaves->setChecked(false);
}
