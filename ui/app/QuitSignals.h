#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of the window, so that the
// shutdown sequence runs when the desktop session ends or the terminal goes away, and
// the program ends even when a message box is waiting for the operator.
#include "link/QuitSignals.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

class TQuitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers. On a signal, on the GUI thread: the open message boxes
    // close (later messages wait for nobody), closeWindow runs, and the event loop ends.
    explicit TQuitSignals(std::function<void()> closeWindow);
    // Restores the default handlers.
    ~TQuitSignals() override;

    // A quit signal has been handled: the program is to end without waiting.
    bool QuitRequested() const { return quitRequested_; }

private:
    void Quit();

    TQuitSignalPipe signals_;
    std::function<void()> closeWindow_;
    QSocketNotifier* notifier_ = nullptr;
    bool quitRequested_ = false;
};
