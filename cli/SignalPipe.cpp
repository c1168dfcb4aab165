/*
 * Turns the end signals into two things the program can look at in its own time: a flag for code
 * that is busy and a readable pipe for code that waits in poll. The state is global because a
 * signal handler gets no object. Only one TSignalPipe may therefore live at a time.
 */
#include "cli/SignalPipe.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kEndSignals{SIGINT, SIGTERM, SIGHUP};
int gPipe[2] = {-1, -1};
std::atomic<bool> gRaised{false};
std::atomic<int> gFirstSignal{0};

void OnEndSignal(int number) {
    const int savedErrno = errno;
    int expected = 0;
    // Only the first signal replaces the 0, so SIGTERM followed by SIGINT still reports SIGTERM.
    gFirstSignal.compare_exchange_strong(expected, number);
    gRaised.store(true);
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TSignalPipe::TSignalPipe() {
    // Non-blocking, so a full pipe cannot stall the handler; on failure the signals keep their
    // default action.
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kEndSignals)
        sigaction(number, &action, nullptr);
}

TSignalPipe::~TSignalPipe() {
    // The handlers go first, so a late signal does not write to a closed descriptor.
    for (const int number : kEndSignals)
        std::signal(number, SIG_DFL);
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

int TSignalPipe::ReadFd() const {
    return gPipe[0];
}

const std::atomic<bool>& TSignalPipe::Raised() const {
    return gRaised;
}

const char* TSignalPipe::Name() const {
    switch (gFirstSignal.load()) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "";
    }
}

bool TSignalPipe::Sleep(uint32_t milliseconds) const {
    if (HasFired())
        return false;
    pollfd fd{ReadFd(), POLLIN, 0};
    // A signal wakes the poll through the pipe; EINTR just means look again.
    while (poll(&fd, 1, static_cast<int>(milliseconds)) < 0 && errno == EINTR && !HasFired()) {
    }
    return !HasFired();
}
