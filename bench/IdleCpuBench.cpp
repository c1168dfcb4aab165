// CPU time the running tester uses while it only polls the simulator, as a share of
// the wall time, measured over a stretch after its start-up.
// Usage: bench_idle_cpu [seconds]
#include "BenchReport.h"
#include "IdleRun.h"
#include "TesterRun.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 1)
        Fail("seconds must be at least 1");
    const TIdleRun run = MeasureIdle(TesterProgram(), {}, seconds, "idle");
    const bool met =
        PrintResult({"Idle polling: tester CPU time / wall time", Figure(run.cpuMs, 1, "ms CPU"),
                     Figure(run.wallMs / 1000, 2, "s wall"), run.cpuMs / run.wallMs, TGoal::AtMost,
                     0.01, true});
    std::fprintf(stderr, "%d status polls in the measured stretch\n", run.polls);
    return ExitStatus(met);
}
