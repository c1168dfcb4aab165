#include "ui/QuitSignals.h"

#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr std::array<int, 3> kQuitSignals{SIGTERM, SIGINT, SIGHUP};
// The handler may only write to a pipe; the GUI thread reads the other end.
int gPipe[2] = {-1, -1};

void OnQuitSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    const int savedErrno = errno;
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TQuitSignals::TQuitSignals(std::function<void()> closeWindow)
    : closeWindow_(std::move(closeWindow)) {
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TQuitSignals::Quit);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kQuitSignals)
        sigaction(number, &action, nullptr);
}

TQuitSignals::~TQuitSignals() {
    if (!notifier_)
        return;
    for (int number : kQuitSignals)
        std::signal(number, SIG_DFL);
    delete notifier_;
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

// A box runs its own event loop, so this may run inside one, even before the main loop
// has started. The boxes end first: the shutdown's own messages must not wait either.
void TQuitSignals::Quit() {
    unsigned char buffer[16];
    while (read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    quitRequested_ = true;
    EndMessageBoxes();
    closeWindow_();
    QCoreApplication::quit();
}
