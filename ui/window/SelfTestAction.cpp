// Tools > Self-test: the programmer's self-test run through the window's own bench, with
// the window's controls out of reach and polling paused until it has ended. Every change
// the test makes is the bench's, told as it goes out; the controls follow them, and the
// test leaves every pin released and both supplies off (its last command is the reset
// word, which also puts the LED out).
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "link/SelfTester.h"
#include "link/SelfTestReport.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/selftest/SelfTestDialog.h"
#include "ui/window/TForm1.h"
#include "ui/widgets/WindowPlacement.h"

#include <QMenuBar>
#include <QTimer>

void TForm1::RunSelfTestDialog() {
    if (selfTestRunning_)
        return;
    if (!bench_.IsOpen()) {
        ShowMessage(QLatin1String(kNotOpenedText));
        return;
    }
    // A wave loop would go on driving the pins after the test, under its settings.
    if (bench_.State().waves || bench_.WavesRunning()) {
        ShowMessage(QLatin1String(kStopWavesFirstText));
        return;
    }
    if (!AskToConfirm(this, QStringLiteral("Self-test"),
                      QString::fromStdString(SelfTestQuestion())))
        return;

    auto* dialog = new TSelfTestDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    KeepFrameOnItsScreen(*dialog);
    selfTestDialog_ = dialog;
    dialog->show();
    events_.Tell(TEventKind::Note, QStringLiteral("self-test started"));
    selfTestRunning_ = true;
    const bool polling = Timer1->isActive();
    Timer1->stop();
    EnableLayoutControls(false);

    const TFpgaImage* image = fpgaImage_ ? &*fpgaImage_ : nullptr;
    const TSelfTestContext context{TesterVersion(),
                                   TProgrammer::BackendName(),
                                   bench_.SerialText(),
                                   image ? image->crc32 : 0,
                                   image ? image->source : std::string(),
                                   LocalIsoTimestamp(events_.Now())};
    TSelfTestHooks hooks;
    hooks.cancel = &dialog->CancelFlag();
    hooks.wait = [dialog](uint32_t ms) { return dialog->Wait(ms); };
    hooks.progress = [dialog](int step, int steps, const std::string& what) {
        dialog->ShowProgress(step, steps, QString::fromStdString(what));
    };
    const TSelfTestResult result = RunSelfTest(bench_, hooks);

    selfTestRunning_ = false;
    EnableLayoutControls(true);
    if (polling && bench_.IsOpen() && !bench_.ShutDownDone())
        Timer1->start();
    events_.Tell(TEventKind::Note, QString::fromStdString(SelfTestSummary(result)));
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

TSelfTestDialog* TForm1::SelfTestWindow() const {
    return selfTestDialog_;
}
