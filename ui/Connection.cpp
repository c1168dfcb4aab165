// The device connection as the window shows it: opening the one programmer, closing
// it, and the serial number label.
#include "link/ProgrammerList.h"
#include "ui/MessageBox.h"
#include "ui/TForm1.h"

#include <QTimer>

namespace {
constexpr int32_t kNotConnected = -1;
constexpr const char* kWindowTitle = "ZORVA tester";
constexpr const char* kReleasedBeforeReopen = "released before reopening";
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
    // Testers side by side are told apart by the whole serial in their titles.
    setWindowTitle(serial == kNotConnected
                       ? QLatin1String(kWindowTitle)
                       : QStringLiteral("%1 \u2014 %2")
                             .arg(QLatin1String(kWindowTitle),
                                  QString::fromStdString(SerialText(serial))));
}

int32_t TForm1::Configure() {
    errorDisplayCounter_ = kErrorDisplayTicks;
    // Whatever the reopen brings (a bad image, a programmer that refuses to open), the
    // target is left as the window's close leaves it.
    const bool released = ReleaseBeforeReopen();
    CloseDevice();
    // Read again at every open, so a corrected file counts at the next "Reload"; a bad
    // one is told before anything reaches the programmer.
    TFpgaImageChoice choice = ChooseFpgaImage({options_.fpgaImage});
    if (!choice.image) {
        fpgaImage_.reset();
        ShowReleasedAfterFailedReopen(released);
        ShowMessage(QString::fromStdString(choice.error));
        return kNotConnected;
    }
    fpgaImage_ = std::move(choice.image);
    const TOpenStatus status = programmer_.Open(fpgaImage_->bytes, options_.serialFilter);
    if (status != TOpenStatus::Opened) {
        ShowReleasedAfterFailedReopen(released);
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
    setWindowTitle(QLatin1String(kWindowTitle));
    ClearReadings();
    ui.CheckWaves->setChecked(false);
}

bool TForm1::ReleaseBeforeReopen() {
    if (!programmer_.IsOpen())
        return false;
    // A failed write is told and closes the connection; the reopen goes ahead.
    if (!programmer_.Shutdown())
        return false;
    events_.Tell(TEventKind::Note,
                 QStringLiteral("%1: every pin released, VDD and VPP off, the programmer reset")
                     .arg(QLatin1String(kReleasedBeforeReopen)));
    return true;
}

// With no programmer to write to, the controls show what the release left on it; the
// control reset of a successful reopen would write it again.
void TForm1::ShowReleasedAfterFailedReopen(bool released) {
    if (!released)
        return;
    const TChangeScope scope = WindowActionScope(QLatin1String(kReleasedBeforeReopen));
    ShowEverythingReleased();
}
