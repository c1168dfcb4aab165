// zorva-cli selftest --yes: the table (or the JSON report) on standard output.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SelfTestRun.h"
#include "link/OperatorTexts.h"
#include "link/SelfTestReport.h"

#include <string>

namespace {
// WriteLine adds a newline of its own; without this the table would end in an empty line.
std::string WithoutLastNewline(std::string text) {
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

int RunSelfTestCommand(const TCliOptions& options, const TQuitSignalPipe& signals) {
    TCliBench held("zorva-cli selftest");
    if (const int code = held.OpenOrTell(options); code != kExitOk)
        return code;
    const TSelfTestOutcome outcome = RunSelfTestOnBench(held, signals);
    // The programmer is shut down before anything is saved or printed, because WriteLine may wait
    // a long time for a slow reader.
    held.ShutDown(signals.HasFired() ? std::string(signals.Name()) : SelfTestSummary(outcome.result));
    int code = outcome.result.Passed() ? kExitOk : kExitFailed;
    if (!options.reportFile.empty()) {
        // An empty string means the report was saved. A failure replaces the test's own result in
        // the exit code, as the higher code wins.
        if (const std::string why = SaveSelfTestReport(options.reportFile, JsonText(outcome.report));
            !why.empty()) {
            Tell("cannot write the report to " + options.reportFile + ": " + why);
            code = kExitOutput;
        }
    }
    if (options.json)
        WriteLine(JsonText(outcome.report));
    else
        WriteLine(WithoutLastNewline(SelfTestTable(outcome.result)));
    if (held.LinkLost())
        Tell(held.Message());
    if (outcome.result.cancelled)
        Tell(std::string("self-test cancelled by ") + signals.Name());
    // The results of WriteLine above are not looked at, since a failed write is remembered and
    // found here. A reader that merely went away leaves the code as it was.
    if (!OutputFailure().empty()) {
        Tell(OutputFailure());
        code = kExitOutput;
    }
    return code;
}
