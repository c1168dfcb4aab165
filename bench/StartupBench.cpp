// Start-up time (process start to the first window exposed and painted) and peak
// resident memory of the tester against the simulator, each against the minimal Qt
// window program started the same way. The programs take turns. The minimal program
// with one line of text is measured too, for the share of the font system's start-up.
// Usage: bench_startup [rounds]
#include "BenchReport.h"
#include "ChildProcess.h"
#include "TesterRun.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kShowTimeoutMs = 20000;
// Long enough for the tester to poll a few times, so its memory is that of a running
// tester, not of one that has just appeared.
constexpr int kRunAfterShownMs = 1000;

struct TSample {
    double startupMs;
    double peakMb;
};

struct TSeries {
    std::vector<double> startupMs;
    std::vector<double> peakMb;
    void Add(const TSample& s) {
        startupMs.push_back(s.startupMs);
        peakMb.push_back(s.peakMb);
    }
};

TSample Measure(const std::string& program, const std::vector<std::string>& arguments,
                const TEnvironment& env, const char* what) {
    TChildProcess child(program, arguments, env);
    const int64_t shown = child.WaitForShown(kShowTimeoutMs);
    if (shown < 0) {
        child.Stop();
        Fail(std::string(what) + " showed no window:\n" + child.Output());
    }
    child.Idle(kRunAfterShownMs);
    const long peakKb = child.PeakResidentKb();
    child.Stop();
    if (peakKb <= 0)
        Fail(std::string("no peak memory for ") + what);
    return {static_cast<double>(shown - child.StartNs()) / 1e6, static_cast<double>(peakKb) / 1024};
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
    if (rounds < 1)
        Fail("rounds must be at least 1");
    const std::string trace = NewTraceFile("startup");

    TSeries tester, minimal, labelled;
    for (int i = 0; i < rounds; ++i) {
        const int64_t mark = TraceLength(trace);
        tester.Add(Measure(TesterProgram(), {}, TesterEnvironment(trace), "the tester"));
        if (CountStatusRequests(trace, mark) == 0)
            Fail("the tester did not poll the simulator");
        minimal.Add(
            Measure(MinimalWindowProgram(), {}, CommonEnvironment(), "the minimal window program"));
        labelled.Add(Measure(MinimalWindowProgram(), {"--label"}, CommonEnvironment(),
                             "the minimal window program with a label"));
    }
    std::remove(trace.c_str());

    const double tStart = Median(tester.startupMs), mStart = Median(minimal.startupMs);
    const double tPeak = Median(tester.peakMb), mPeak = Median(minimal.peakMb);
    bool met = PrintResult({"Start-up: tester start to window shown / minimal Qt window",
                            Figure(tStart, 1, "ms"), Figure(mStart, 1, "ms"), tStart / mStart,
                            TGoal::AtMost, 1.5});
    met &= PrintResult({"Peak resident memory (VmHWM): tester / minimal Qt window",
                        Figure(tPeak, 1, "MiB"), Figure(mPeak, 1, "MiB"), tPeak / mPeak,
                        TGoal::AtMost, 1.5});
    std::fprintf(stderr,
                 "median of %d rounds; the minimal window with one label: %.1f ms, %.1f MiB\n",
                 rounds, Median(labelled.startupMs), Median(labelled.peakMb));
    return ExitStatus(met);
}
