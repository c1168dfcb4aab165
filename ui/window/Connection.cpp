// The device connection as the window shows it: opening the one programmer through the
// bench, closing it, and the serial number label.
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/window/TForm1.h"

#include <QTimer>

namespace {
constexpr int32_t kNotConnected = -1;
constexpr const char* kWindowTitle = "ZORVA tester";
constexpr const char* kNotConnectedLabel = "ZORVA SN: Not connected";
constexpr const char* kReleasedBeforeReopen = "released before reopening";
constexpr const char* kReload = "Reload";
constexpr const char* kOpenedByReload = "opened again by Reload";
} // namespace

void TForm1::FormCreate(QObject* Sender) {
    Button_ConfigureClick(Sender);
}

void TForm1::Button_ConfigureClick(QObject* Sender) {
    const bool byOperator = Sender == ui.Button_Configure;
    // A command, not a setting: the window tells it as the operator's.
    if (byOperator)
        events_.Tell(TEventKind::OperatorChange, QLatin1String(kReload));
    ShowSerial(Configure(byOperator ? kReload : "start"));
}

void TForm1::ShowSerial(int32_t serial) {
    if (serial == kNotConnected)
        ui.StaticTextSN->setText(QLatin1String(kNotConnectedLabel));
    else
        ui.StaticTextSN->setText(
            QStringLiteral("ZORVA SN: %1")
                .arg(QString::number(static_cast<uint32_t>(serial), 16).toUpper(), 6, u'0'));
    // Testers side by side are told apart by the whole serial in their titles.
    titleSerial_ = serial == kNotConnected ? QString() : QString::fromStdString(SerialText(serial));
    ShowTitle();
}

void TForm1::ShowTitle() {
    QStringList parts{QLatin1String(kWindowTitle)};
    if (setup_)
        parts << QString::fromStdString(setup_->name);
    if (!titleSerial_.isEmpty())
        parts << titleSerial_;
    setWindowTitle(parts.join(QStringLiteral(" \u2014 ")));
}

int32_t TForm1::Configure(const std::string& why) {
    errorDisplayCounter_ = kErrorDisplayTicks;
    // Whatever the reopen brings (a bad image, a programmer that refuses to open), the
    // target is left as the window's close leaves it. A failed write is told and closes
    // the connection; the reopen goes ahead.
    if (bench_.ReleaseBeforeReopen(kReleasedBeforeReopen))
        events_.Tell(TEventKind::Note,
                     QString::fromStdString(ReleasedEverythingWords(kReleasedBeforeReopen)));
    bench_.Close(why);
    ShowClosed();
    // Read again at every open, so a corrected file counts at the next "Reload"; a bad
    // one is told before anything reaches the programmer.
    TFpgaImageChoice choice = ChooseFpgaImage({options_.fpgaImage});
    if (!choice.image) {
        fpgaImage_.reset();
        ShowMessage(QString::fromStdString(choice.error));
        return kNotConnected;
    }
    fpgaImage_ = std::move(choice.image);
    // A Reload that finds nothing while the window waits for its programmer leaves the
    // wait going, with the settings it offers to restore; one that opens ends it.
    const bool waiting = reconnect_ && reconnect_->Waiting();
    if (!waiting)
        WatchForReturn();
    const TOpenStatus status = bench_.Open(fpgaImage_->bytes, options_.serialFilter,
                                           DescribeFpgaImage(*fpgaImage_), why);
    if (status != TOpenStatus::Opened) {
        ReportOpenFailure(status, why);
        return kNotConnected;
    }
    if (waiting) {
        reconnect_->StopWaiting(kOpenedByReload);
        WatchForReturn();
    }
    ResetLabels();
    Timer1->start();
    // A serial that is not eight hex digits counts as -1, so the label then reads
    // "Not connected" even though the programmer runs.
    return bench_.Programmer().Serial();
}

void TForm1::CloseDevice(const std::string& why) {
    bench_.Close(why);
    ShowClosed();
}

// Nothing of a connection that is gone may stay on screen; the poll stops with it, and
// the controls show the settings as the bench holds them (the waves stopped).
void TForm1::ShowClosed() {
    Timer1->stop();
    ShowSettings(bench_.State());
    ui.StaticTextSN->setText(QLatin1String(kNotConnectedLabel));
    titleSerial_.clear();
    ShowTitle();
    ClearReadings();
}
