/*
 * Runs a program as a child process with a simulator trace, lets it settle, then sets the CPU time
 * it used against the clock. MeasureIdle owns the child and the trace file, while
 * MeasureIdleStretch takes the bare measurement from any child already running. The two meet in
 * the trace mark: polls are counted only from the length the trace had when the stretch began.
 */
#include "IdleRun.h"

#include "BenchReport.h"
#include "ChildProcess.h"
#include "TesterRun.h"

#include <cstdio>

namespace {
constexpr int kShowTimeoutMs = 20000;
constexpr int kSettleMs = 2000;
constexpr int kPollIntervalMs = 100;
} // namespace

TIdleRun MeasureIdle(const std::string& program, const std::vector<std::string>& arguments,
                     int seconds, const char* label) {
    const std::string trace = NewTraceFile(label);
    TChildProcess child(program, arguments, TesterEnvironment(trace));
    if (child.WaitForShown(kShowTimeoutMs) < 0) {
        child.Stop();
        Fail(std::string(label) + ": no window was shown:\n" + child.Output());
    }
    child.Idle(kSettleMs);

    const TIdleStretch stretch = MeasureIdleStretch(child, trace, seconds * 1000);
    TIdleRun run;
    // Counted before the stop, so requests made during shutdown stay out of the figure.
    run.polls = CountStatusRequests(trace, stretch.traceMark);
    const bool ended = child.Stop();
    run.output = child.Output();
    std::remove(trace.c_str());

    // Checked only after the child is stopped and the trace removed, as Fail ends the benchmark.
    if (stretch.cpuMs < 0)
        Fail(std::string(label) + ": no CPU time");
    if (!ended)
        Fail(std::string(label) + ": did not end cleanly:\n" + run.output);
    // For 10 s this expects 100 polls and accepts 80.
    const int expectedPolls = seconds * 1000 / kPollIntervalMs;
    if (run.polls < expectedPolls * 8 / 10)
        Fail(std::string(label) + ": polled " + std::to_string(run.polls) +
             " times, expected about " + std::to_string(expectedPolls));
    run.cpuMs = stretch.cpuMs;
    run.wallMs = stretch.wallMs;
    return run;
}

TIdleStretch MeasureIdleStretch(TChildProcess& child, const std::string& trace, int milliseconds) {
    TIdleStretch stretch;
    stretch.traceMark = TraceLength(trace);
    const int64_t cpuBefore = child.CpuTimeNs();
    const int64_t wallBefore = MonotonicNs();
    child.Idle(milliseconds);
    const int64_t cpuAfter = child.CpuTimeNs();
    const int64_t wallAfter = MonotonicNs();
    // A failed reading leaves cpuMs at -1, which callers test for.
    if (cpuBefore >= 0 && cpuAfter >= cpuBefore)
        stretch.cpuMs = static_cast<double>(cpuAfter - cpuBefore) / 1e6;
    stretch.wallMs = static_cast<double>(wallAfter - wallBefore) / 1e6;
    return stretch;
}
