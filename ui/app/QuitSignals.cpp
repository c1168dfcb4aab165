#include "ui/app/QuitSignals.h"

#include "ui/dialogs/MessageBox.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <utility>

TQuitSignals::TQuitSignals(std::function<void()> closeWindow)
    : closeWindow_(std::move(closeWindow)) {
    if (signals_.ReadFd() < 0)
        return;
    notifier_ = new QSocketNotifier(signals_.ReadFd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TQuitSignals::Quit);
}

TQuitSignals::~TQuitSignals() {
    // Before the pipe it watches is closed.
    delete notifier_;
}

// A box runs its own event loop, so this may run inside one, even before the main loop
// has started. The boxes end first: the shutdown's own messages must not wait either.
void TQuitSignals::Quit() {
    signals_.Drain();
    quitRequested_ = true;
    EndMessageBoxes();
    closeWindow_();
    QCoreApplication::quit();
}
