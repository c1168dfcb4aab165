/*
 * Turns the first quit signal into a flag, a remembered number and a byte in a pipe, so that both
 * polling loops and flag checks notice it. InstallQuitSignals prepares the pipe and the saved
 * output flags before any handler can run, and RemoveQuitSignals undoes this in the opposite
 * order. SleepUnlessQuit waits on the pipe but decides by the flag, so draining the pipe does not
 * hide a quit.
 */
#include "platform/QuitSignals.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 3> kQuitSignals{SIGINT, SIGTERM, SIGHUP};
constexpr std::array<int, 2> kOutputs{STDOUT_FILENO, STDERR_FILENO};

int gPipe[2] = {-1, -1};
std::atomic<bool> gRaised{false};
std::atomic<int> gFirstSignal{0};
// The outputs' file status flags when the handlers were installed; -1: not an open file.
std::array<int, kOutputs.size()> gOutputFlags{-1, -1};

// Only async-signal-safe calls here.
void OnQuitSignal(int number) {
    // The handler may interrupt code that is about to look at errno, so its own calls must not
    // leave a trace there.
    const int savedErrno = errno;
    int expected = 0;
    // Succeeds only while the number is still 0: SIGINT followed by SIGTERM stays SIGINT. It is
    // stored before the flag, so whoever sees the flag finds a name.
    gFirstSignal.compare_exchange_strong(expected, number);
    gRaised.store(true);
    // A write already blocked returns (no SA_RESTART); one about to start cannot block.
    for (size_t i = 0; i < kOutputs.size(); ++i)
        if (gOutputFlags[i] >= 0)
            (void)fcntl(kOutputs[i], F_SETFL, gOutputFlags[i] | O_NONBLOCK);
    const unsigned char byte = static_cast<unsigned char>(number);
    // The pipe does not block, so a full one just refuses the byte; it is readable already, which
    // is all the waits need.
    [[maybe_unused]] const ssize_t n = write(gPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

bool InstallQuitSignals() {
    // The pipe's read end doubles as the mark of being installed, so a second call changes
    // nothing.
    if (gPipe[0] >= 0)
        return true;
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    for (size_t i = 0; i < kOutputs.size(); ++i)
        gOutputFlags[i] = fcntl(kOutputs[i], F_GETFL);
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Holds back all three signals while the handler runs, so one quit signal does not interrupt
    // another's handling on the same thread.
    for (const int number : kQuitSignals)
        sigaddset(&action.sa_mask, number);
    action.sa_flags = 0;
    for (const int number : kQuitSignals)
        sigaction(number, &action, nullptr);
    return true;
}

void RemoveQuitSignals() {
    if (gPipe[0] < 0)
        return;
    // Handlers go first: one running after the close would write to a closed descriptor, or to
    // another file that got its number.
    for (const int number : kQuitSignals)
        std::signal(number, SIG_DFL);
    // Only the handler changes the outputs' flags, so without a signal there is nothing to put
    // back.
    if (gRaised.load())
        for (size_t i = 0; i < kOutputs.size(); ++i)
            if (gOutputFlags[i] >= 0)
                (void)fcntl(kOutputs[i], F_SETFL, gOutputFlags[i]);
    close(gPipe[0]);
    close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
    gRaised.store(false);
    gFirstSignal.store(0);
}

const std::atomic<bool>& QuitSignalFlag() {
    return gRaised;
}

bool QuitSignalRaised() {
    return gRaised.load();
}

const char* QuitSignalName() {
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

int QuitSignalFd() {
    return gPipe[0];
}

void DrainQuitSignalPipe() {
    unsigned char buffer[16];
    // Reads until the empty pipe fails with EAGAIN; on a blocking pipe this loop would hang.
    while (gPipe[0] >= 0 && read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
}

bool SleepUnlessQuit(uint32_t milliseconds) {
    using TClock = std::chrono::steady_clock;
    const TClock::time_point end = TClock::now() + std::chrono::milliseconds(milliseconds);
    while (!QuitSignalRaised()) {
        // Rounded up, because 0.4 ms cut to 0 would end the sleep early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - TClock::now());
        if (left.count() <= 0)
            return true;
        // Without the pipe (not installed) the poll is a plain sleep.
        pollfd fd{gPipe[0], POLLIN, 0};
        // An interrupted poll goes round again to check the flag and the time left. A readable
        // pipe ends the loop as well, since the handler sets the flag before it writes the byte.
        if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return !QuitSignalRaised();
    }
    return false;
}
