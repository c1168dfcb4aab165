// The menu bar and its commands. The layout's controls are placed absolutely, so the
// bar sits above them as one more child of the window: the layout's area moves down by
// the bar's height and the window grows by as much. Each control keeps its place, size,
// name and text relative to the client area below the bar, and nothing else of the
// layout changes (a window of another kind, with the layout inside it, would change
// the window that the handlers, the placement and the message boxes rely on).
#include "link/ProgrammerList.h"
#include "ui/dialogs/About.h"
#include "ui/eventlog/EventLog.h"
#include "ui/eventlog/EventLogWindow.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/records/ReadingRecorder.h"
#include "ui/window/TForm1.h"
#include "link/OperatorTexts.h"
#include "ui/widgets/WindowPlacement.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

void TForm1::BuildMenuBar() {
    // Children of the window now are the layout's; the bar and what the menus open are not.
    const QList<QWidget*> layout = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MenuBar"));
    // Inside the window on every desktop, so that the client area is the same everywhere.
    menuBar_->setNativeMenuBar(false);

    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    BuildSetupMenus(file);
    recordAction_ = file->addAction(QStringLiteral("&Record..."), this, &TForm1::RecordReadings);
    recordAction_->setObjectName(QStringLiteral("ActionRecord"));
    recordAction_->setToolTip(
        QStringLiteral("Record the readings and events to a file for as long as it runs: a "
                       "sigrok session file (.sr), a VCD (.vcd) or a CSV record (.csv), by "
                       "the name's ending"));
    stopRecordingAction_ = file->addAction(QStringLiteral("&Stop recording"), this,
                                           &TForm1::StopRecording);
    stopRecordingAction_->setObjectName(QStringLiteral("ActionStopRecording"));
    QAction* exportHistory = file->addAction(QStringLiteral("&Export history..."), this,
                                             &TForm1::ExportHistoryToFile);
    exportHistory->setObjectName(QStringLiteral("ActionExportHistory"));
    exportHistory->setToolTip(QStringLiteral(
        "Write what the History holds to a sigrok session file (.sr), a VCD (.vcd) or a CSV "
        "record (.csv), by the name's ending"));
    QAction* openRecording = file->addAction(QStringLiteral("O&pen recording..."), this,
                                             &TForm1::OpenRecording);
    openRecording->setObjectName(QStringLiteral("ActionOpenRecording"));
    openRecording->setToolTip(QStringLiteral(
        "Show a recording this program wrote (.sr, .vcd or .csv) in a History window"));
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("&Quit"), this, &QWidget::close);
    quit->setObjectName(QStringLiteral("ActionQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    QMenu* view = menuBar_->addMenu(QStringLiteral("&View"));
    QAction* history = view->addAction(QStringLiteral("&History"), this, &TForm1::ShowHistory);
    history->setObjectName(QStringLiteral("ActionHistory"));
    history->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
    QAction* log = view->addAction(QStringLiteral("&Event log"), this, &TForm1::ShowEventLog);
    log->setObjectName(QStringLiteral("ActionEventLog"));
    log->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));

    QMenu* tools = menuBar_->addMenu(QStringLiteral("&Tools"));
    QAction* selfTest = tools->addAction(QStringLiteral("&Self-test..."), this,
                                         &TForm1::RunSelfTestDialog);
    selfTest->setObjectName(QStringLiteral("ActionSelfTest"));

    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    QAction* about = help->addAction(QStringLiteral("&About"), this, &TForm1::ShowAbout);
    about->setObjectName(QStringLiteral("ActionAbout"));

    // The same as a click, so that it runs exactly what the button runs.
    auto* reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reload->setObjectName(QStringLiteral("ShortcutReload"));
    connect(reload, &QShortcut::activated, ui.Button_Configure, &QPushButton::click);

    // While a recording runs the bar says so at its right end, the file in its tooltip.
    recordingIndicator_ = new QLabel(QStringLiteral("\u25CF Recording"), menuBar_);
    recordingIndicator_->setObjectName(QStringLiteral("RecordingIndicator"));
    recordingIndicator_->setStyleSheet(QStringLiteral("QLabel { color: #c00000; padding: 0 6px; }"));
    menuBar_->setCornerWidget(recordingIndicator_, Qt::TopRightCorner);

    const int barHeight = menuBar_->sizeHint().height();
    for (QWidget* control : layout)
        control->move(control->pos() + QPoint(0, barHeight));
    setFixedSize(width(), height() + barHeight);
    menuBar_->setGeometry(0, 0, width(), barHeight);
    menuBar_->setMinimumWidth(0);
    UpdateRecordingActions();
}

QRect TForm1::ClientArea() const {
    const int top = menuBar_ ? menuBar_->height() : 0;
    return {0, top, width(), height() - top};
}

void TForm1::UpdateRecordingActions() {
    const bool recording = recorder_ && recorder_->IsRecording();
    recordAction_->setEnabled(!recording);
    stopRecordingAction_->setEnabled(recording);
    recordingIndicator_->setVisible(recording);
    recordingIndicator_->setToolTip(
        recording ? QStringLiteral("Recording readings to %1")
                        .arg(QString::fromStdString(recorder_->Path()))
                  : QString());
}

void TForm1::RecordReadings() {
    const QString path =
        AskFileToWrite(this, QStringLiteral("Record"), QStringLiteral("readings.csv"),
                       QStringLiteral("CSV files (*.csv);;sigrok session files (*.sr);;VCD "
                                      "files (*.vcd);;All files (*)"));
    if (path.isEmpty())
        return;
    if (!recorder_->Start(path.toStdString()))
        ShowMessage(QStringLiteral("Cannot record the readings: %1")
                        .arg(QString::fromStdString(recorder_->Error())));
    UpdateRecordingActions();
}

void TForm1::StopRecording() {
    recorder_->Stop();
    UpdateRecordingActions();
}

TEventLogWindow* TForm1::ShowEventLog() {
    if (!eventLogWindow_) {
        eventLogWindow_ = new TEventLogWindow(*eventLog_, this);
        eventLogWindow_->setAttribute(Qt::WA_DeleteOnClose);
        KeepOnItsScreen(*eventLogWindow_);
        KeepFrameOnItsScreen(*eventLogWindow_);
    }
    eventLogWindow_->show();
    eventLogWindow_->raise();
    eventLogWindow_->activateWindow();
    return eventLogWindow_;
}

QDialog* TForm1::ShowAbout() {
    TAboutFacts facts;
    facts.version = QLatin1String(TesterVersion());
    facts.buildDate = QLatin1String(TesterBuildDate());
    facts.backend = QString::fromStdString(TProgrammer::BackendName());
    if (fpgaImage_)
        facts.image = QString::fromStdString(DescribeFpgaImage(*fpgaImage_));
    if (bench_.IsOpen())
        facts.serial = QString::fromStdString(bench_.SerialText());
    return ShowAboutBox(this, facts);
}
