// Tools > Self-test: the programmer's self-test run on the window's own programmer,
// with the window's controls out of reach and polling paused until it has ended. The
// test leaves every pin released and both supplies off (its last command is the reset
// word, which also puts the LED out); the controls then show exactly that, set
// without running their handlers, so nothing more is sent.
#include "link/ProgrammerList.h"
#include "link/SelfTestReport.h"
#include "ui/MessageBox.h"
#include "ui/PinRows.h"
#include "ui/Questions.h"
#include "ui/SelfTestDialog.h"
#include "ui/TForm1.h"
#include "ui/Version.h"
#include "ui/WindowPlacement.h"

#include <QMenuBar>
#include <QSignalBlocker>
#include <QTimer>

#include <chrono>

namespace {

const char* const kConfirmText =
    "The self-test switches VDD up to 5.5 V and VPP up to 20 V and drives every pin.\n\n"
    "Make sure that NOTHING is connected to the programmer's target socket.\n\n"
    "Run the self-test?";

QString ResultWords(const TSelfTestResult& result) {
    if (result.Passed())
        return QStringLiteral("self-test passed");
    if (result.cancelled)
        return QStringLiteral("self-test cancelled");
    QStringList failed;
    for (const std::string& name : result.FailedChecks())
        failed << QString::fromStdString(name);
    QString words = QStringLiteral("self-test failed");
    if (!failed.isEmpty())
        words += QStringLiteral(": ") + failed.join(QStringLiteral(", "));
    if (!result.stopReason.empty())
        words += QStringLiteral(" (stopped: %1)").arg(QString::fromStdString(result.stopReason));
    return words;
}

} // namespace

void TForm1::RunSelfTestDialog() {
    if (selfTestRunning_)
        return;
    if (!programmer_.IsOpen()) {
        ShowMessage(QStringLiteral("Programmer not opened (configured)!"));
        return;
    }
    // A wave loop would go on driving the pins after the test, under its settings.
    if (ui.CheckWaves->isChecked() || waveLoops_ > 0) {
        ShowMessage(QStringLiteral("Stop the waves before the self-test."));
        return;
    }
    if (!AskToConfirm(this, QStringLiteral("Self-test"), QLatin1String(kConfirmText)))
        return;

    auto* dialog = new TSelfTestDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    KeepFrameOnItsScreen(*dialog);
    selfTestDialog_ = dialog;
    dialog->show();
    const TChangeScope scope = WindowActionScope(QStringLiteral("self-test"));
    events_.Tell(TEventKind::Note, QStringLiteral("self-test started"));
    selfTestRunning_ = true;
    const bool polling = Timer1->isActive();
    Timer1->stop();
    EnableLayoutControls(false);

    const TSelfTestContext context{TesterVersion(),
                                   TProgrammer::BackendName(),
                                   SerialText(programmer_.Serial()),
                                   fpgaImage_ ? fpgaImage_->crc32 : 0,
                                   fpgaImage_ ? fpgaImage_->source : std::string(),
                                   LocalIsoTimestamp(events_.Now())};
    TSelfTestHooks hooks;
    hooks.cancel = &dialog->CancelFlag();
    hooks.wait = [dialog](uint32_t ms) { return dialog->Wait(ms); };
    hooks.progress = [dialog](int step, int steps, const std::string& what) {
        dialog->ShowProgress(step, steps, QString::fromStdString(what));
    };
    TBenchSettings settings = BenchSettings();
    const TSelfTestResult result = RunSelfTest(programmer_, settings, hooks);

    selfTestRunning_ = false;
    ShowEverythingReleased();
    changes_.Flush();
    EnableLayoutControls(true);
    if (polling && programmer_.IsOpen() && !shutdownDone_)
        Timer1->start();
    events_.Tell(TEventKind::Note, ResultWords(result));
    dialog->ShowResult(result, SelfTestJson(result, context));
    // A close asked for while the test ran (a quit signal) goes ahead now that the
    // programmer is released.
    if (closeAfterSelfTest_) {
        closeAfterSelfTest_ = false;
        dialog->close();
        close();
    }
}

void TForm1::EnableLayoutControls(bool enabled) {
    for (QWidget* control : LayoutArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        control->setEnabled(enabled);
    menuBar_->setEnabled(enabled);
}

// Everything released and off, as the self-test left the programmer. Set quietly: each
// handler would send what the programmer has already been told.
void TForm1::ShowEverythingReleased() {
    const auto quietly = [](QWidget* control, auto set) {
        const QSignalBlocker blocker(control);
        set();
    };
    quietly(ui.CheckVDD, [this] { ui.CheckVDD->setChecked(false); });
    quietly(ui.CheckVpp, [this] { ui.CheckVpp->setChecked(false); });
    quietly(ui.CheckWaves, [this] { ui.CheckWaves->setChecked(false); });
    quietly(ui.RadioGroupLED, [this] { ui.RadioGroupLED->SetItemIndex(0); });
    for (const TPinRow& row : PinRows(ui)) {
        row.level->setCurrentIndex(0); // raises no handler
        const QSignalBlocker down(row.pullDown);
        const QSignalBlocker up(row.pullUp);
        quietly(row.pullNone, [&row] { row.pullNone->setChecked(true); });
    }
}

TSelfTestDialog* TForm1::SelfTestWindow() const {
    return selfTestDialog_;
}
