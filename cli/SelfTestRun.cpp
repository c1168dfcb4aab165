/*
 * Runs the self-test on an open bench, with hooks that let a quit signal cancel it and report its
 * progress, and returns the result together with its JSON report.
 */
#include "cli/SelfTestRun.h"

#include "cli/Output.h"
#include "link/OperatorTexts.h"
#include "link/ReadingRecord.h"
#include "link/SelfTestReport.h"

#include <chrono>
#include <string>

TSelfTestOutcome RunSelfTestOnBench(TCliBench& held, const TQuitSignalPipe& signals) {
    TBench& bench = held.Bench();
    // Filled in before the test, so the report's time is that of the start.
    const TSelfTestContext context{
        TesterVersion(),    TProgrammer::BackendName(),
        bench.SerialText(), held.ImageCrc32(),
        held.ImageSource(), LocalIsoTimestamp(std::chrono::system_clock::now())};
    TSelfTestHooks hooks;
    // The hooks refer to the signal pipe itself, which must outlive the run.
    hooks.cancel = &signals.Raised();
    hooks.wait = [&signals](uint32_t ms) { return signals.Sleep(ms); };
    hooks.progress = [](int step, int steps, const std::string& what) {
        Tell("selftest " + std::to_string(step) + "/" + std::to_string(steps) + ": " + what);
    };
    TSelfTestOutcome outcome;
    outcome.result = RunSelfTest(bench, hooks);
    outcome.report = SelfTestReportJson(outcome.result, context);
    return outcome;
}
