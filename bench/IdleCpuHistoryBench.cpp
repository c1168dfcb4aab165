// CPU time of the tester with the History window open, holding ten minutes of readings
// and fed one more at every poll, as a share of the wall time; and against the same
// program without the window. Measured at the longest span (every point of the ten
// minutes in view) and at the shortest (the view moves furthest at every poll).
// Usage: bench_idle_cpu_history [seconds]
#include "BenchReport.h"
#include "IdleRun.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
std::string HistoryTesterProgram() {
    return ZORVA_BENCH_HISTORY_TESTER;
}

// The window says what it holds at the start (ten minutes at the poll rate, less the
// polls that brought fault reports) and how many readings it was fed.
void RequireFed(const TIdleRun& run, const char* label) {
    constexpr const char* kHeld = "history window: ";
    constexpr const char* kFed = "history window fed ";
    const size_t held = run.output.find(kHeld);
    const size_t fed = run.output.find(kFed);
    if (held == std::string::npos || fed == std::string::npos ||
        std::atol(run.output.c_str() + held + std::strlen(kHeld)) < 5900 ||
        std::atol(run.output.c_str() + fed + std::strlen(kFed)) < run.polls)
        Fail(std::string(label) + ": the History window was not filled and fed:\n" + run.output);
}
} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 1)
        Fail("seconds must be at least 1");
    const TIdleRun without = MeasureIdle(HistoryTesterProgram(), {}, seconds, "no-history");
    const TIdleRun longSpan =
        MeasureIdle(HistoryTesterProgram(), {"--history", "600000"}, seconds, "history-10min");
    RequireFed(longSpan, "10 min span");
    const TIdleRun shortSpan =
        MeasureIdle(HistoryTesterProgram(), {"--history", "10000"}, seconds, "history-10s");
    RequireFed(shortSpan, "10 s span");

    bool met = true;
    for (const auto& [run, name] :
         {std::pair{&longSpan,
                    "Idle polling, History window open, 10 min span: CPU time / wall time"},
          std::pair{&shortSpan,
                    "Idle polling, History window open, 10 s span: CPU time / wall time"}})
        met &= PrintResult({name, Figure(run->cpuMs, 1, "ms CPU"),
                            Figure(run->wallMs / 1000, 2, "s wall"), run->cpuMs / run->wallMs,
                            TGoal::AtMost, 0.02, true});
    const double withoutShare = without.cpuMs / without.wallMs;
    for (const auto& [run, name] :
         {std::pair{&longSpan, "History window open (10 min span) / closed: CPU share"},
          std::pair{&shortSpan, "History window open (10 s span) / closed: CPU share"}})
        PrintResult({name, Figure(100 * run->cpuMs / run->wallMs, 2, "%"),
                     Figure(100 * withoutShare, 2, "%"), run->cpuMs / run->wallMs / withoutShare,
                     TGoal::None, 0});
    std::fprintf(stderr, "status polls in the measured stretches: %d closed, %d and %d open\n",
                 without.polls, longSpan.polls, shortSpan.polls);
    return ExitStatus(met);
}
