// CPU time the running tester uses while it only polls the simulator, as a share of
// the wall time, measured over a stretch after its start-up.
// Usage: bench_idle_cpu [seconds]
#include "BenchReport.h"
#include "ChildProcess.h"
#include "TesterRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
constexpr int kShowTimeoutMs = 20000;
constexpr int kSettleMs = 2000;
constexpr int kPollIntervalMs = 100;
} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 1)
        Fail("seconds must be at least 1");
    const std::string trace = NewTraceFile("idle");
    TChildProcess tester(TesterProgram(), {}, TesterEnvironment(trace));
    if (tester.WaitForShown(kShowTimeoutMs) < 0) {
        tester.Stop();
        Fail("the tester showed no window:\n" + tester.Output());
    }
    tester.Idle(kSettleMs);

    const int64_t mark = TraceLength(trace);
    const int64_t cpuBefore = tester.CpuTimeNs();
    const int64_t wallBefore = MonotonicNs();
    tester.Idle(seconds * 1000);
    const int64_t cpuAfter = tester.CpuTimeNs();
    const int64_t wallAfter = MonotonicNs();
    const int polls = CountStatusRequests(trace, mark);
    tester.Stop();
    std::remove(trace.c_str());

    if (cpuBefore < 0 || cpuAfter < cpuBefore)
        Fail("no CPU time for the tester");
    // A tester that stopped polling would look idle for the wrong reason.
    const int expectedPolls = seconds * 1000 / kPollIntervalMs;
    if (polls < expectedPolls * 8 / 10)
        Fail("the tester polled " + std::to_string(polls) + " times, expected about " +
             std::to_string(expectedPolls));

    const double cpuMs = static_cast<double>(cpuAfter - cpuBefore) / 1e6;
    const double wallMs = static_cast<double>(wallAfter - wallBefore) / 1e6;
    const bool met = PrintResult({"Idle polling: tester CPU time / wall time",
                                  Figure(cpuMs, 1, "ms CPU"), Figure(wallMs / 1000, 2, "s wall"),
                                  cpuMs / wallMs, TGoal::AtMost, 0.01, true});
    std::fprintf(stderr, "%d status polls in the measured stretch\n", polls);
    return ExitStatus(met);
}
