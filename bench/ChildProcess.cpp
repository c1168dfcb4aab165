/*
 * Spawns a program with its standard error on a pipe and measures it from outside, through the
 * monotonic clock and /proc. ReadUntil alone reads the pipe; WaitForShown, Idle and Stop all go
 * through it, so the shown report is caught and other lines are collected whichever of them is
 * running. CPU time and peak memory have to be read before Stop, which reaps the process and
 * forgets its pid.
 */
#include "ChildProcess.h"

#include "PeakMemory.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int kStopTimeoutMs = 5000;
constexpr const char* kShownPrefix = "shown ";

std::string ProcPath(int pid, const std::string& leaf) {
    return "/proc/" + std::to_string(pid) + "/" + leaf;
}

// The first number of a thread's schedstat: nanoseconds it has run on a CPU.
int64_t ThreadRunNs(const std::string& path) {
    // A thread that ends between the directory listing and this open leaves ns at 0, so it adds
    // nothing to the sum.
    std::ifstream in(path);
    long long ns = 0;
    in >> ns;
    return ns;
}

} // namespace

int64_t MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::vector<std::string> MergedEnvironment(const TEnvironment& extra) {
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e)
        entries.emplace_back(*e);
    for (const auto& [name, value] : extra) {
        // The "=" belongs to the match: setting A removes "A=1" but keeps "AB=1". A name given
        // twice ends up with its later value.
        std::erase_if(entries, [&](const std::string& e) { return e.rfind(name + "=", 0) == 0; });
        entries.push_back(name + "=" + value);
    }
    return entries;
}

std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged until the spawn is done.
std::vector<char*> SpawnPointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

TChildProcess::TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                             const TEnvironment& extra) {
    TEnvironment all = extra;
    // Added last, so it also replaces a value the caller gave for this name.
    all.emplace_back("ZORVA_REPORT_SHOWN", "1");
    std::vector<std::string> entries = MergedEnvironment(all);
    const std::vector<char*> envp = SpawnPointers(entries);

    int fds[2];
    // Close-on-exec keeps both pipe ends out of started programs; the dup2 copy on standard error
    // does not inherit the flag and stays open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<std::string> words = CommandWords(program, arguments);
    const std::vector<char*> argv = SpawnPointers(words);
    // Taken once the environment, pipe and arguments are ready, so that preparing them does not
    // count as start-up time.
    startNs_ = MonotonicNs();
    const int error =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, read could not report end of file after the program
    // ended.
    close(fds[1]);
    errFd_ = fds[0];
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

TChildProcess::~TChildProcess() {
    if (pid_ > 0)
        Stop();
    if (errFd_ >= 0)
        close(errFd_);
}

void TChildProcess::ReadUntil(int64_t deadlineNs, bool untilShown) {
    while (errFd_ >= 0 && !(untilShown && shownNs_ >= 0)) {
        const int64_t left = deadlineNs - MonotonicNs();
        if (left <= 0)
            return;
        pollfd p{errFd_, POLLIN, 0};
        // Rounded up to whole milliseconds: 400,000 ns left gives 1, where rounding down would
        // give 0 and spin until the deadline. The wait can therefore overrun by just under 1 ms.
        const int ready = poll(&p, 1, static_cast<int>((left + kNsPerMs - 1) / kNsPerMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return;
        char buffer[4096];
        const ssize_t n = read(errFd_, buffer, sizeof buffer);
        if (n <= 0) { // the program closed its end: it has ended
            close(errFd_);
            errFd_ = -1;
            return;
        }
        // A read may stop in the middle of a line, such as "sho" and then "wn 5"; the start waits
        // here until its newline arrives.
        pending_.append(buffer, static_cast<size_t>(n));
        for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            // Only the first report sets the time; a later line with the same prefix is ordinary
            // output.
            if (shownNs_ < 0 && line.rfind(kShownPrefix, 0) == 0)
                shownNs_ = std::atoll(line.c_str() + std::char_traits<char>::length(kShownPrefix));
            else
                output_ += line + "\n";
        }
    }
}

int64_t TChildProcess::WaitForShown(int timeoutMs) {
    const int64_t deadline = MonotonicNs() + timeoutMs * kNsPerMs;
    ReadUntil(deadline, true);
    return shownNs_;
}

void TChildProcess::Idle(int milliseconds) {
    const int64_t deadline = MonotonicNs() + milliseconds * kNsPerMs;
    ReadUntil(deadline, false);
    // An ended program closes its end early; the wait still lasts the full time.
    const int64_t left = deadline - MonotonicNs();
    if (left > 0) {
        timespec pause{static_cast<time_t>(left / 1'000'000'000),
                       static_cast<long>(left % 1'000'000'000)};
        nanosleep(&pause, nullptr);
    }
}

int64_t TChildProcess::CpuTimeNs() const {
    return ProcessCpuTimeNs(pid_);
}

int64_t ProcessCpuTimeNs(int pid) {
    int64_t total = 0;
    const std::string tasks = ProcPath(pid, "task");
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    while (const dirent* entry = readdir(dir)) {
        // Skips "." and ".."; the other entries are named by thread id.
        if (entry->d_name[0] == '.')
            continue;
        total += ThreadRunNs(tasks + "/" + entry->d_name + "/schedstat");
    }
    closedir(dir);
    return total;
}

long TChildProcess::PeakResidentKb() const {
    return PeakResidentKbIn(ProcPath(pid_, "status"));
}

bool TChildProcess::Stop() {
    if (pid_ <= 0)
        return false;
    kill(pid_, SIGTERM);
    const int64_t deadline = MonotonicNs() + kStopTimeoutMs * kNsPerMs;
    int status = 0;
    bool ended = false;
    while (!ended && MonotonicNs() < deadline) {
        // Reading goes on in slices of at most 20 ms between the checks, because a program that
        // writes a lot while closing would block on a full pipe and never end.
        ReadUntil(std::min(deadline, MonotonicNs() + 20 * kNsPerMs), false);
        ended = waitpid(pid_, &status, WNOHANG) == pid_;
    }
    if (!ended) {
        // SIGKILL cannot be caught or ignored, so the wait after it needs no timeout.
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // Once reaped, the pid may be given to another process; clearing it keeps a second Stop, or
    // the destructor, from signalling that one.
    pid_ = -1;
    // A program that SIGTERM kills outright did not exit, so it counts as false; it has to handle
    // the signal and return 0.
    return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
