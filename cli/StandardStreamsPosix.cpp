#include "cli/StandardStreams.h"

#include "link/QuitSignals.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <unistd.h>

void PrepareStandardStreams() {
    std::signal(SIGPIPE, SIG_IGN);
}

// Input and the quit signals' pipe meet in one poll(2).
long ReadStandardInput(char* buffer, size_t size, const TQuitSignalPipe& signals) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.ReadFd(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0)
        return errno == EINTR ? -1 : -2;
    if (signals.HasFired() || !(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
        return -1;
    const ssize_t n = read(STDIN_FILENO, buffer, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return -1;
    return n < 0 ? 0 : static_cast<long>(n);
}

// The signal cuts the poll short, and a slice bounds the moment between the look at the
// flag and the poll.
void WaitUntilWritable(int fd) {
    pollfd output{fd, POLLOUT, 0};
    while (!QuitSignalCame() && poll(&output, 1, 100) == 0) {
    }
}

long WriteToStream(int fd, const char* data, size_t size) {
    return static_cast<long>(write(fd, data, size));
}

int64_t StreamOffset(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

void CutStreamBack(int fd, int64_t size) {
    (void)ftruncate(fd, static_cast<off_t>(size));
}
