#pragma once
// The self-test's window: its progress while it runs, with Cancel, then the table of
// checks (passes green, failures red), the supplies' plot and the verdict; the JSON
// report is saved on request. The window that owns the programmer runs the test and
// feeds this one.
#include "link/SelfTester.h"

#include <QDialog>

#include <atomic>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;
class TSupplyPlot;

class TSelfTestDialog : public QDialog {
    Q_OBJECT

public:
    explicit TSelfTestDialog(QWidget* parent);

    void ShowProgress(int step, int steps, const QString& what);
    // The test has ended: the table, the plot, the verdict, and the report to save.
    void ShowResult(const TSelfTestResult& result, std::string reportJson);

    // Set by Cancel (or by closing this window while the test runs).
    const std::atomic<bool>& CancelFlag() const { return cancel_; }
    void Cancel();
    // Serves the window's events for this long, or until Cancel. False when cancelled.
    bool Wait(uint32_t milliseconds);
    bool Running() const { return running_; }

    // Writes the report to a file the operator chooses; false when it could not.
    bool SaveReport();

    QPushButton* CancelButton() const { return cancelButton_; }
    QPushButton* SaveButton() const { return saveButton_; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* Verdict() const { return verdict_; }
    QTableWidget* Table() const { return table_; }
    TSupplyPlot* Plot() const { return plot_; }

signals:
    void CancelRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void FillTable(const TSelfTestResult& result);
    // Large enough for the whole table and the plot, where the screen has room.
    void GrowToShowTheResult();

    std::atomic<bool> cancel_{false};
    bool running_ = true;
    std::string reportJson_;
    QLabel* step_;
    QProgressBar* progress_;
    QLabel* verdict_;
    QTableWidget* table_;
    TSupplyPlot* plot_;
    QPushButton* cancelButton_;
    QPushButton* saveButton_;
    QPushButton* closeButton_;
};
