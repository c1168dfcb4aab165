// The self-test on a healthy simulated programmer, whose supplies and pins settle at
// once: its whole time against the settling waits it must make, in this process.
// Usage: bench_selftest [repetitions]
#include "BenchReport.h"
#include "ChildProcess.h"

#include "link/SelfTester.h"
#include "resources/FpgaImage.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[]) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 7;
    if (repetitions < 1)
        Fail("repetitions must be at least 1");
    TProgrammer programmer;
    if (programmer.Open(BuiltInFpgaImage().value_or(std::vector<uint8_t>{})) != TOpenStatus::Opened)
        Fail("the simulated programmer did not open");
    std::vector<double> totals;
    for (int i = 0; i < repetitions; ++i) {
        TBenchSettings settings;
        const int64_t start = MonotonicNs();
        const TSelfTestResult result = RunSelfTest(programmer, settings, {});
        const int64_t end = MonotonicNs();
        if (!result.Passed())
            Fail("the healthy simulated programmer failed its self-test");
        totals.push_back(static_cast<double>(end - start) / 1e6);
    }
    programmer.Close();
    const double total = Median(totals);
    const double waits = SelfTestSettlingWaitMs();
    const bool met = PrintResult({"Self-test: total time / its settling waits",
                                  Figure(total, 1, "ms"), Figure(waits, 1, "ms"), total / waits,
                                  TGoal::AtMost, 1.2});
    std::fprintf(stderr, "median of %d runs\n", repetitions);
    return ExitStatus(met);
}
