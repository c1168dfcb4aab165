#pragma once
// Turns SIGTERM, SIGINT and SIGHUP into an ordinary close of the window, so that the
// shutdown sequence runs when the desktop session ends or the terminal goes away.
#include <QObject>

class QSocketNotifier;
class QWidget;

class TQuitSignals : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; the window is closed on the GUI thread when one arrives.
    explicit TQuitSignals(QWidget* window);
    // Restores the default handlers.
    ~TQuitSignals() override;

private:
    void CloseWindow();

    QWidget* window_;
    QSocketNotifier* notifier_ = nullptr;
};
