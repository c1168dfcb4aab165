/*
 * Shows a self-test that other code runs, and carries the operator's wish to cancel back to it.
 * The dialog starts in its running state; the running code calls ShowProgress before each step and
 * Wait for its pauses, and ends with ShowResult, which swaps Cancel for the results and the Save
 * and Close buttons. Two flags hold this together: cancel_, which is set once and not cleared, and
 * running_, which turns each attempt to close the window into a Cancel until ShowResult has been
 * called. A dialog therefore serves one run.
 */
#include "ui/selftest/SelfTestDialog.h"

#include "link/SelfTestReport.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/dialogs/Questions.h"
#include "ui/selftest/SupplyPlot.h"
#include "ui/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

const QColor kPassBackground(200, 240, 200);
const QColor kFailBackground(250, 190, 190);
const QColor kNotRunBackground(225, 225, 225);

// NotRun leaves the switch for the grey below it, as would a value outside the enum. With no
// default label, a compiler that checks switches can point out a verdict added later.
QColor VerdictBackground(TVerdict verdict) {
    switch (verdict) {
    case TVerdict::Pass:
        return kPassBackground;
    case TVerdict::Fail:
        return kFailBackground;
    case TVerdict::NotRun:
        break;
    }
    return kNotRunBackground;
}

// Builds one line from the outcome, the names of the failed checks and the stop reason, such as
// "Self-test FAILED: A, B (stopped: C)". A cancelled run still lists the checks that failed, but
// leaves out the stop reason.
QString VerdictText(const TSelfTestResult& result) {
    if (result.Passed())
        return QStringLiteral("Self-test PASSED");
    QString text = result.cancelled ? QStringLiteral("Self-test CANCELLED")
                                    : QStringLiteral("Self-test FAILED");
    const std::vector<std::string> failed = result.FailedChecks();
    if (!failed.empty()) {
        QStringList names;
        for (const std::string& name : failed)
            names << QString::fromStdString(name);
        text += QStringLiteral(": ") + names.join(QStringLiteral(", "));
    }
    if (!result.stopReason.empty() && !result.cancelled)
        text += QStringLiteral(" (stopped: %1)").arg(QString::fromStdString(result.stopReason));
    return text;
}

} // namespace

TSelfTestDialog::TSelfTestDialog(QWidget* parent)
    : QDialog(parent), step_(new QLabel(QStringLiteral("Starting"), this)),
      progress_(new QProgressBar(this)), verdict_(new QLabel(this)),
      table_(new QTableWidget(0, 5, this)), plot_(new TSupplyPlot(this)),
      cancelButton_(new QPushButton(QStringLiteral("Cancel"), this)),
      saveButton_(new QPushButton(QStringLiteral("Save report..."), this)),
      closeButton_(new QPushButton(QStringLiteral("Close"), this)) {
    setObjectName(QStringLiteral("SelfTestDialog"));
    setWindowTitle(QStringLiteral("Self-test - ZORVA tester"));
    // Blocks the parent window while this one is open, but not the program's unrelated windows.
    setWindowModality(Qt::WindowModal);
    progress_->setMinimum(0);
    verdict_->setObjectName(QStringLiteral("SelfTestVerdict"));
    verdict_->setWordWrap(true);
    QFont bold = verdict_->font();
    bold.setBold(true);
    verdict_->setFont(bold);
    verdict_->hide();
    table_->setObjectName(QStringLiteral("SelfTestTable"));
    table_->setHorizontalHeaderLabels({QStringLiteral("check"), QStringLiteral("measured"),
                                       QStringLiteral("limits"), QStringLiteral("verdict"),
                                       QStringLiteral("note")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);
    // The table, the plot, the verdict and two of the buttons stay hidden until ShowResult has
    // something to put in them.
    table_->hide();
    plot_->hide();
    cancelButton_->setToolTip(
        QStringLiteral("Stop the self-test: every pin is released and both supplies go off."));
    saveButton_->setToolTip(QStringLiteral("Save the report as JSON, as zorva-cli selftest --report does."));
    saveButton_->hide();
    closeButton_->hide();
    connect(cancelButton_, &QPushButton::clicked, this, &TSelfTestDialog::Cancel);
    connect(saveButton_, &QPushButton::clicked, this, &TSelfTestDialog::SaveReport);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(saveButton_);
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(step_);
    layout->addWidget(progress_);
    layout->addWidget(verdict_);
    // The stretch factor gives the table the spare height when the window grows.
    layout->addWidget(table_, 1);
    layout->addWidget(plot_);
    layout->addLayout(buttons);
}

void TSelfTestDialog::ShowProgress(int step, int steps, const QString& what) {
    // The maximum is set first because a progress bar ignores a value outside its range. Steps
    // count from 1 and the bar shows those completed, so step 3 of 8 sets it to 2, and the last
    // step leaves it at 7 until ShowResult fills it.
    progress_->setMaximum(steps);
    progress_->setValue(step - 1);
    step_->setText(QStringLiteral("Step %1 of %2: %3").arg(step).arg(steps).arg(what));
}

void TSelfTestDialog::ShowResult(const TSelfTestResult& result, std::string reportJson) {
    // From here on closeEvent and reject close the window instead of asking for a cancel.
    running_ = false;
    reportJson_ = std::move(reportJson);
    // Full whenever every step ran, failures or not.
    if (!result.cancelled && result.stopReason.empty())
        progress_->setValue(progress_->maximum());
    step_->setText(result.cancelled ? QStringLiteral("Cancelled: every pin released, both supplies off.")
                                    : QStringLiteral("Done: every pin released, both supplies off."));
    verdict_->setText(VerdictText(result));
    // A changed copy of the label's palette is set back, so the other colours stay as they are.
    QPalette colours = verdict_->palette();
    colours.setColor(QPalette::WindowText, result.Passed() ? QColor(0, 120, 0) : QColor(200, 0, 0));
    verdict_->setPalette(colours);
    verdict_->show();
    FillTable(result);
    table_->show();
    plot_->SetResult(result);
    plot_->show();
    cancelButton_->hide();
    saveButton_->show();
    closeButton_->show();
    closeButton_->setDefault(true);
    // Comes last: it measures the filled table and the layout with the results shown and Cancel
    // hidden.
    GrowToShowTheResult();
}

// Works out how much the table and the plot lack at their present size and adds just that to the
// window, so the window grows or stays but does not shrink.
void TSelfTestDialog::GrowToShowTheResult() {
    // The last column stretches: its own width is measured with the stretch off.
    table_->horizontalHeader()->setStretchLastSection(false);
    table_->resizeColumnsToContents();
    const int columns = table_->horizontalHeader()->length();
    table_->horizontalHeader()->setStretchLastSection(true);
    // Applies the pending layout now; otherwise the widths and heights read below could date from
    // before the table and the plot were shown.
    layout()->activate();
    const int tableFrame = 2 * table_->frameWidth();
    const int tableWidth = columns + tableFrame + table_->verticalScrollBar()->sizeHint().width();
    // The vertical header is hidden, but its length is still the sum of the row heights.
    const int tableHeight =
        table_->horizontalHeader()->height() + table_->verticalHeader()->length() + tableFrame;
    // The table and the plot stand one above the other, so the larger lack counts, not the sum:
    // 120 for the table and 80 for the plot widen the window by 120. The 0 covers the case where
    // both already fit.
    const int extraWidth = std::max({0, tableWidth - table_->width(),
                                     plot_->sizeHint().width() - plot_->width()});
    const QSize wanted(width() + extraWidth,
                       height() + std::max(0, tableHeight - table_->height()));
    resize(wanted.expandedTo(size()));
    KeepOnItsScreen(*this);
}

void TSelfTestDialog::FillTable(const TSelfTestResult& result) {
    table_->setRowCount(static_cast<int>(result.checks.size()));
    for (int row = 0; row < table_->rowCount(); ++row) {
        const TSelfTestCheck& check = result.checks[static_cast<size_t>(row)];
        // The order must match the header labels set in the constructor, which also fix the number
        // of columns at five.
        const QStringList cells{QString::fromStdString(check.name),
                                QString::fromStdString(SelfTestMeasuredText(check)),
                                QString::fromStdString(SelfTestLimitsText(check)),
                                QString::fromStdString(VerdictName(check.verdict)),
                                QString::fromStdString(check.note)};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells[column]);
            item->setBackground(VerdictBackground(check.verdict));
            // The table takes ownership of the item and deletes one it replaces.
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
}

// Stops nothing by itself: it sets the flag that Wait and the holder of CancelFlag read. Closing
// the window can call it again after the button is disabled, which just repeats the same state.
void TSelfTestDialog::Cancel() {
    cancel_ = true;
    cancelButton_->setEnabled(false);
    step_->setText(QStringLiteral("Cancelling: releasing every pin, switching the supplies off"));
    // Sent after the flag is set, so that a Wait woken by it finds cancel_ true and returns false.
    emit CancelRequested();
}

bool TSelfTestDialog::Wait(uint32_t milliseconds) {
    // A cancel made before this call has already sent its signal, so the loop below would miss it
    // and run its full time.
    if (cancel_)
        return false;
    QEventLoop loop;
    // The timer and the connection below are both tied to the local loop and end with it.
    // Whichever comes first quits the loop: Wait(500) cancelled after 120 ms returns false at
    // about 120 ms.
    QTimer::singleShot(std::chrono::milliseconds(milliseconds), &loop, &QEventLoop::quit);
    connect(this, &TSelfTestDialog::CancelRequested, &loop, &QEventLoop::quit);
    // Events are handled in here, so a click on Cancel or an attempt to close the window gets
    // through during the pause. The dialog must outlive the call, as cancel_ is read afterwards.
    loop.exec();
    return !cancel_;
}

bool TSelfTestDialog::SaveReport() {
    const QString path = AskFileToWrite(this, QStringLiteral("Save the self-test report"),
                                        QStringLiteral("selftest.json"),
                                        QStringLiteral("JSON files (*.json)"));
    // No path means nothing to write, so this ends without a message; a failed write below does
    // show one.
    if (path.isEmpty())
        return false;
    // Whole or not at all: a failed save keeps the report the file held before.
    if (const std::string why = SaveSelfTestReport(path.toStdString(), reportJson_); !why.empty()) {
        ShowMessage(QStringLiteral("The report could not be saved: %1: %2")
                        .arg(path, QString::fromStdString(why)));
        return false;
    }
    return true;
}

// Closing the window while the test runs cancels it; the test still ends by releasing
// everything, and the window closes only then.
void TSelfTestDialog::closeEvent(QCloseEvent* event) {
    if (!running_) {
        QDialog::closeEvent(event);
        return;
    }
    Cancel();
    event->ignore();
}

// Escape reaches a dialog here without a close event, so the check made in closeEvent is needed
// again.
void TSelfTestDialog::reject() {
    if (running_) {
        Cancel();
        return;
    }
    QDialog::reject();
}
