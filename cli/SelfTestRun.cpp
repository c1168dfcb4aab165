#include "cli/SelfTestRun.h"

#include "cli/Output.h"
#include "link/ReadingRecord.h"
#include "link/SelfTestReport.h"

#include <chrono>

const char* TesterVersion() {
    return ZORVA_VERSION;
}

TSelfTestOutcome RunSelfTestInSession(TCliSession& session, const TQuitSignalPipe& signals) {
    const TSelfTestContext context{TesterVersion(),
                                   TProgrammer::BackendName(),
                                   session.SerialText(),
                                   session.ImageCrc32(),
                                   session.ImageSource(),
                                   LocalIsoTimestamp(std::chrono::system_clock::now())};
    TSelfTestHooks hooks;
    hooks.cancel = &signals.Raised();
    hooks.wait = [&signals](uint32_t ms) { return signals.Sleep(ms); };
    hooks.progress = [](int step, int steps, const std::string& what) {
        Tell("selftest " + std::to_string(step) + "/" + std::to_string(steps) + ": " + what);
    };
    TSelfTestOutcome outcome;
    outcome.result = RunSelfTest(session.Programmer(), session.Settings(), hooks);
    // The self-test ends with the reset word, which puts the LED out too.
    session.SetLed(0);
    outcome.report = SelfTestReportJson(outcome.result, context);
    return outcome;
}
