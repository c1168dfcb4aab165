#pragma once
// What applying a setup will change, shown before anything is sent: one line per change
// in the order it goes out, with the limit that demands it where one does. Cancel is the
// default: only an explicit Apply sends. The question is one function that tests replace.
#include "link/SetupApply.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// "VDD on at 3300 mV", "pin C (PGC) pull-down", or "VDD off (the setup \"PIC16 3V3\" limit
// of 3600 mV)".
QStringList SetupChangeLines(const TSetup& setup, const std::vector<TSetupChange>& changes);

class TSetupPreview : public QDialog {
    Q_OBJECT

  public:
    TSetupPreview(const TSetup& setup, const std::vector<TSetupChange>& changes,
                  QWidget* parent = nullptr);

    QListWidget* Changes() const { return list_; }
    QPushButton* ApplyButton() const { return apply_; }
    QPushButton* CancelButton() const { return cancel_; }

  private:
    QListWidget* list_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// True when the operator chose Apply.
bool AskToApplySetup(QWidget* parent, const TSetup& setup,
                     const std::vector<TSetupChange>& changes);

using TApplySetupFunction =
    std::function<bool(const TSetup& setup, const std::vector<TSetupChange>& changes)>;
// An empty function restores the dialog. Returns the previous function.
TApplySetupFunction SetApplySetupFunction(TApplySetupFunction ask);
