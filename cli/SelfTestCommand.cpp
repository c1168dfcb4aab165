// zorva-cli selftest --yes: the table (or the JSON report) on standard output.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SelfTestRun.h"
#include "link/SelfTestReport.h"

#include <fstream>
#include <string>

namespace {
std::string WithoutLastNewline(std::string text) {
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

int RunSelfTestCommand(const TCliOptions& options, const TSignalPipe& signals) {
    TCliSession session;
    if (const int code = session.OpenOrTell(options); code != kExitOk)
        return code;
    const TSelfTestOutcome outcome = RunSelfTestInSession(session, signals);
    session.ShutDown();
    if (!options.reportFile.empty()) {
        std::ofstream report(options.reportFile, std::ios::binary | std::ios::trunc);
        report << outcome.json << "\n";
        if (!report.flush())
            Tell("cannot write the report to " + options.reportFile);
    }
    if (options.json)
        WriteLine(outcome.json);
    else
        WriteLine(WithoutLastNewline(SelfTestTable(outcome.result)));
    if (session.LinkLost())
        Tell(session.Message());
    if (outcome.result.cancelled)
        Tell(std::string("self-test cancelled by ") + signals.Name());
    return outcome.result.Passed() ? kExitOk : kExitFailed;
}
