/*
 * Starts and reaps child processes and lets them report to each other through a log file. The
 * waits turn their limit into a fixed deadline on the steady clock and sleep in poll() for what is
 * left of it, so early wake-ups do not stretch the limit. A process is waited for through its
 * descriptor, a file through inotify on its folder; waiting for a log event is a file wait that
 * reads the log again after each wake-up.
 */
#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

extern char** environ;

namespace {

using TClock = std::chrono::steady_clock;

// Rounded up, so 0.3 ms left gives 1 and not a zero timeout that would make the callers spin.
// Never below 0, because poll() takes a negative timeout as no limit.
int MillisecondsLeft(TClock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - TClock::now());
    return static_cast<int>(std::max<int64_t>(left.count(), 0));
}

// Readable when the process has ended.
int ProcessFd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

} // namespace

pid_t StartProcess(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e)
        envStrings.emplace_back(*e);
    // The list is complete before pointers into it are taken below; growing it later could move
    // the strings.
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn finds the end of both arrays by their null pointer.
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    // The error comes back as the return value, not as -1 with errno. argv[0] is used as a path,
    // without a search through PATH.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return pid;
}

std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const TClock::time_point deadline = TClock::now() + limit;
    int status = 0;
    pid_t reaped = 0;
    if (const int fd = ProcessFd(pid); fd >= 0) {
        pollfd ended{fd, POLLIN, 0};
        // A signal may interrupt the wait; the timeout is worked out anew each time.
        while (poll(&ended, 1, MillisecondsLeft(deadline)) < 0 && errno == EINTR) {
        }
        close(fd);
        // The descriptor tells of the end but does not reap. WNOHANG gives 0 if the limit passed
        // with the process still running.
        reaped = waitpid(pid, &status, WNOHANG);
    } else {
        // No process descriptors here (an old kernel, a strict seccomp profile): look again
        // every few milliseconds until the deadline.
        while ((reaped = waitpid(pid, &status, WNOHANG)) == 0 && MillisecondsLeft(deadline) > 0)
            poll(nullptr, 0, 5);
    }
    if (reaped == pid)
        return status;
    // Until it is reaped the process id cannot be reused, so the signal reaches this child even if
    // it has just ended. The blocking waitpid then leaves no zombie.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
}

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before multiplying, so a 32-bit time_t cannot overflow.
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::vector<TLogLine> ReadLog(const std::string& path) {
    std::vector<TLogLine> lines;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        TLogLine line;
        // A line lacking a field is skipped, and a missing file gives an empty list. Fields end at
        // white space, so an event must be one word.
        if (fields >> line.pid >> line.event >> line.ns)
            lines.push_back(line);
    }
    return lines;
}

void AppendLog(const std::string& path, const std::string& event) {
    const std::string line =
        std::to_string(getpid()) + " " + event + " " + std::to_string(MonotonicNs()) + "\n";
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // The line is dropped without a report; a process waiting for it then runs into its limit.
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = write(fd, line.data(), line.size());
    close(fd);
}

bool WaitForLogEvent(const std::string& path, pid_t pid, const std::string& event,
                     std::chrono::milliseconds limit) {
    // The whole log is read each time, so an event logged before the call counts at once.
    return WaitForFile(
        path,
        [&] {
            for (const TLogLine& line : ReadLog(path))
                if ((pid == 0 || line.pid == pid) && line.event == event)
                    return true;
            return false;
        },
        limit);
}

bool WaitForFile(const std::string& path, const std::function<bool()>& done,
                 std::chrono::milliseconds limit) {
    const TClock::time_point deadline = TClock::now() + limit;
    const size_t slash = path.rfind('/');
    // The folder is watched because the file may not exist yet: "/tmp/run.log" gives "/tmp/", a
    // bare name gives ".".
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Without inotify there is a single look and no wait.
    if (watch < 0)
        return done();
    // Watched before the first look, so no change falls between the look and the wait.
    inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO);
    bool reached = done();
    while (!reached && MillisecondsLeft(deadline) > 0) {
        pollfd changed{watch, POLLIN, 0};
        if (poll(&changed, 1, MillisecondsLeft(deadline)) > 0) {
            char events[4096];
            // Emptied until the non-blocking read finds nothing, as leftover events would end the
            // next poll() at once. Their content does not matter; done() decides.
            while (read(watch, events, sizeof events) > 0) {
            }
        }
        // Also looked at after a timeout, so a change right at the deadline still counts.
        reached = done();
    }
    close(watch);
    return reached;
}
