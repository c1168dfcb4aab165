#include "ui/QuitSignals.h"

#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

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

TQuitSignals::TQuitSignals(QWidget* window) : window_(window) {
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TQuitSignals::CloseWindow);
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

void TQuitSignals::CloseWindow() {
    unsigned char buffer[16];
    while (read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    window_->close();
}
