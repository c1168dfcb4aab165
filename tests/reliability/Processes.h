#pragma once
// Child processes for the tests that run programs side by side: start with extra
// environment, wait with a deadline, and a shared log that each child appends to.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Starts the program with the caller's environment plus the given NAME=VALUE entries.
// Returns the process id, or -1.
pid_t StartProcess(const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment);

// The wait status once the process has ended within the limit; nullopt when it had
// not, and then it is killed and reaped, so no test leaves a process behind.
std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds limit);

// CLOCK_MONOTONIC in nanoseconds: comparable between the processes of one machine.
int64_t MonotonicNs();

// One line of the shared log: "<pid> <event> <monotonic ns>".
struct TLogLine {
    pid_t pid = 0;
    std::string event;
    int64_t ns = 0;
};
std::vector<TLogLine> ReadLog(const std::string& path);
// Appends a line with one write() on an O_APPEND descriptor, so lines of several
// processes never mix.
void AppendLog(const std::string& path, const std::string& event);

// Waits until a line with this event from this process (any process when pid is 0)
// is in the log; false when the limit passed first.
bool WaitForLogEvent(const std::string& path, pid_t pid, const std::string& event,
                     std::chrono::milliseconds limit);

// Waits until done() holds, looking again each time the file is created or written (its
// folder watched with inotify, so nothing sleeps); false when the limit passed first.
bool WaitForFile(const std::string& path, const std::function<bool()>& done,
                 std::chrono::milliseconds limit);
