/*
 * Starts a child with its standard input and output on two pipes and talks to it a line at a time.
 * Exchange writes to in_ and then relies on ReadLine, which keeps bytes read past a newline in
 * pending_ for the next call. A value of -1 in pid_ or in_ marks a child already reaped or an
 * input already closed, so the destructor leaves it alone.
 */
#include "LineProcess.h"

#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

TLineProcess::TLineProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const TEnvironment& extra) {
    // The pointer arrays refer to these strings, which must outlive the posix_spawn call.
    std::vector<std::string> entries = MergedEnvironment(extra);
    const std::vector<char*> envp = SpawnPointers(entries);
    int toChild[2];
    int fromChild[2];
    // Close-on-exec keeps the parent's ends out of the child; the copies made by dup2 lack the
    // flag. Otherwise the child would hold its own input open and never see it end.
    if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
    std::vector<std::string> words = CommandWords(program, arguments);
    const std::vector<char*> argv = SpawnPointers(words);
    const int error =
        posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // If the parent kept fromChild[1], reads would never report the end of the child's output.
    close(toChild[0]);
    close(fromChild[1]);
    in_ = toChild[1];
    out_ = fromChild[0];
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
}

TLineProcess::~TLineProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0)
        close(in_);
    if (out_ >= 0)
        close(out_);
}

bool TLineProcess::Exchange(const std::string& line, std::string& reply, int timeoutMs) {
    const std::string text = line + "\n";
    if (write(in_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return false;
    return ReadLine(reply, timeoutMs);
}

bool TLineProcess::ReadLine(std::string& reply, int timeoutMs) {
    // One deadline covers the whole line: with 500 ms and a fragment arriving after 300, the next
    // poll waits at most 200.
    const int64_t deadline = MonotonicNs() + int64_t{timeoutMs} * 1'000'000;
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            reply = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return true;
        }
        const int64_t left = (deadline - MonotonicNs()) / 1'000'000;
        pollfd fd{out_, POLLIN, 0};
        if (left <= 0 || poll(&fd, 1, static_cast<int>(left)) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

int TLineProcess::Terminate(int timeoutMs) {
    if (pid_ > 0)
        kill(pid_, SIGTERM);
    return Finish(timeoutMs);
}

int TLineProcess::Finish(int timeoutMs) {
    // The end of input is what tells a line-reading program to finish.
    if (in_ >= 0)
        close(in_);
    in_ = -1;
    const int64_t deadline = MonotonicNs() + int64_t{timeoutMs} * 1'000'000;
    while (MonotonicNs() < deadline) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // Death by a signal gives -1, as running out of time does.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(1000);
    }
    return -1;
}
