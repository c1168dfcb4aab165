#pragma once
// A program started for measuring: its start time, its first-shown report, its CPU
// time and peak memory as the kernel counts them, and its end.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using TEnvironment = std::vector<std::pair<std::string, std::string>>;

int64_t MonotonicNs();

// For posix_spawn: this process's environment with the variables set (each replacing
// one of the same name), the program and its arguments, and null-ended pointers into
// such strings.
std::vector<std::string> MergedEnvironment(const TEnvironment& extra);
std::vector<std::string> CommandWords(const std::string& program,
                                      const std::vector<std::string>& arguments);
std::vector<char*> SpawnPointers(std::vector<std::string>& strings);

// CPU time of all a process's threads so far; -1 when it cannot be read.
int64_t ProcessCpuTimeNs(int pid);

class TChildProcess {
  public:
    // Starts the program with the arguments and with this process's environment plus
    // the given variables and ZORVA_REPORT_SHOWN; its standard error is read here.
    TChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                  const TEnvironment& extra);
    ~TChildProcess();
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // CLOCK_MONOTONIC just before the program was started.
    int64_t StartNs() const { return startNs_; }
    // The time the program reported its first window shown; -1 when it did not within
    // the timeout (or ended first).
    int64_t WaitForShown(int timeoutMs);
    // Lets it run for this long, still reading what it writes.
    void Idle(int milliseconds);
    // CPU time of all its threads so far.
    int64_t CpuTimeNs() const;
    // Peak resident memory so far (VmHWM).
    long PeakResidentKb() const;
    // What it wrote to standard error, apart from the shown report.
    const std::string& Output() const { return output_; }
    // Asks it to end (SIGTERM), then forces it after a while. True when it ended by
    // itself with status 0.
    bool Stop();

  private:
    // Reads what it writes until the deadline, or until the shown report when asked.
    void ReadUntil(int64_t deadlineNs, bool untilShown);

    int pid_ = -1;
    int errFd_ = -1;
    int64_t startNs_ = 0;
    int64_t shownNs_ = -1;
    std::string pending_;
    std::string output_;
};
