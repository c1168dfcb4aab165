// The window after its programmer went away: a bar over the serial says what it waits for,
// with a way to stop waiting; the programmer that comes back is shown connected with
// everything released and off, and only then is the operator asked whether to restore
// what was set (Cancel unless they say otherwise). Another programmer is never taken
// without asking.
#include "link/OperatorTexts.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/window/TForm1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {
// The watch searches at most once a second however often it is asked.
constexpr int kWaitTickMs = 250;
constexpr const char* kStoppedByOperator = "stopped by the operator";
} // namespace

void TForm1::BuildWaitingBar() {
    waitingBar_ = new QFrame(this);
    waitingBar_->setObjectName(QStringLiteral("WaitingBar"));
    waitingBar_->setAutoFillBackground(true);
    waitingBar_->setStyleSheet(
        QStringLiteral("#WaitingBar { background: #fff4c2; border-bottom: 1px solid #c9a800; }"));
    auto* layout = new QHBoxLayout(waitingBar_);
    layout->setContentsMargins(6, 2, 6, 2);
    waitingText_ = new QLabel(waitingBar_);
    waitingText_->setObjectName(QStringLiteral("WaitingText"));
    waitingText_->setWordWrap(true);
    auto* stop = new QPushButton(QStringLiteral("Stop waiting"), waitingBar_);
    stop->setObjectName(QStringLiteral("StopWaiting"));
    layout->addWidget(waitingText_, 1);
    layout->addWidget(stop);
    connect(stop, &QPushButton::clicked, this, [this] {
        if (reconnect_)
            reconnect_->StopWaiting(kStoppedByOperator);
    });
    waitingBar_->hide();
    waitTimer_ = new QTimer(this);
    waitTimer_->setObjectName(QStringLiteral("WaitTimer"));
    waitTimer_->setInterval(kWaitTickMs);
    connect(waitTimer_, &QTimer::timeout, this, &TForm1::PollForReturn);
}

// A new watch at every open, with the image that open uses.
void TForm1::WatchForReturn() {
    waitTimer_->stop();
    waitingBar_->hide();
    reconnect_ = std::make_unique<TReconnectWatch>(
        bench_, TReconnectWatch::TOptions{fpgaImage_->bytes, DescribeFpgaImage(*fpgaImage_),
                                          options_.serialFilter, std::nullopt});
}

void TForm1::ShowReconnectNews(const TBenchEvent& event) {
    switch (event.reconnect->news) {
    case TReconnectNews::Disconnected:
        return;
    case TReconnectNews::Waiting: {
        waitingText_->setText(QString::fromStdString(reconnect_->WaitingText()));
        // Over the serial label, where the connection is read, leaving Reload free.
        const QPoint label = ui.StaticTextSN->mapTo(this, QPoint(0, 0));
        const QPoint reload = ui.Button_Configure->mapTo(this, QPoint(0, 0));
        const int left = label.x() - 4;
        waitingBar_->setGeometry(left, reload.y() - 2, width() - left,
                                 std::max(waitingBar_->sizeHint().height(),
                                          ui.Button_Configure->height() + 4));
        waitingBar_->show();
        waitingBar_->raise();
        waitTimer_->start();
        return;
    }
    case TReconnectNews::Back:
    case TReconnectNews::StoppedWaiting:
        waitTimer_->stop();
        waitingBar_->hide();
        return;
    case TReconnectNews::OtherProgrammer:
        return;
    }
}

// The questions come after the tick that found the programmer has returned: a modal box
// inside it would run further ticks under it.
void TForm1::PollForReturn() {
    if (!reconnect_)
        return;
    switch (reconnect_->Poll()) {
    case TReconnectWatch::TStep::Back:
        QTimer::singleShot(0, this, &TForm1::AskToRestore);
        return;
    case TReconnectWatch::TStep::OtherProgrammer:
        waitTimer_->stop();
        QTimer::singleShot(0, this, &TForm1::AskToTakeOther);
        return;
    case TReconnectWatch::TStep::Idle:
    case TReconnectWatch::TStep::Waiting:
    case TReconnectWatch::TStep::GaveUp:
        return;
    }
}

void TForm1::AskToRestore() {
    if (!bench_.IsOpen())
        return;
    ResetLabels();
    ShowSerial(bench_.Programmer().Serial());
    Timer1->start();
    if (setup_) {
        const QString question =
            QStringLiteral("The programmer is back with everything released and off.\n"
                           "Run the power-up of the setup %1?")
                .arg(QString::fromStdString(setup_->name));
        if (AskToConfirm(this, QStringLiteral("Programmer back"), question))
            PowerUpTarget();
        return;
    }
    const std::vector<std::string> lines = reconnect_->SettingsToRestore();
    if (lines.empty())
        return;
    QString question = QStringLiteral(
        "The programmer is back with everything released and off.\nRestore these settings?\n");
    for (const std::string& line : lines)
        question += QStringLiteral("\n  ") + QString::fromStdString(line);
    if (!AskToConfirm(this, QStringLiteral("Programmer back"), question))
        return;
    const TSequenceOutcome outcome =
        reconnect_->Restore([this](uint32_t) { return !bench_.ShutDownDone(); });
    if (!outcome.completed)
        ShowMessage(QStringLiteral("Restore stopped: %1").arg(QString::fromStdString(outcome.stopped)));
}

void TForm1::AskToTakeOther() {
    if (!reconnect_ || !reconnect_->Waiting() || !reconnect_->OtherSerial())
        return;
    const QString question =
        QStringLiteral("Another programmer, %1, is attached instead of %2.\nTake it?")
            .arg(QString::fromStdString(SerialText(*reconnect_->OtherSerial())),
                 QString::fromStdString(SerialText(reconnect_->AwaitedSerial())));
    if (AskToConfirm(this, QStringLiteral("Another programmer"), question) &&
        reconnect_->TakeOtherProgrammer()) {
        AskToRestore();
        return;
    }
    if (reconnect_->Waiting())
        waitTimer_->start();
}
