/*
 * Parses the command line and hands it to one command, whose return value becomes the exit code.
 * Parse errors, help and version end the run before the signal pipe exists. From then on the pipe
 * outlives whichever command runs, since it is a local of main.
 */
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/StandardStreams.h"
#include "link/QuitSignals.h"
#include "link/SearchWait.h"

#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    // Comes first because even a parse error already writes output.
    PrepareStandardStreams();
    const TParsedOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        Tell(parsed.error);
        Tell("'zorva-cli --help' lists the commands and options");
        return kExitUsage;
    }
    const TCliOptions& options = parsed.options;
    if (options.help) {
        WriteLine(UsageText());
        return kExitOk;
    }
    if (options.version)
        return PrintVersion(options);
    // Installed before any programmer is opened, so no signal can end the process
    // between the open and the shutdown.
    const TQuitSignalPipe signals;
    SetSearchWaitNotice([](const std::string& text) { Tell(text); });
    switch (options.command) {
    case TCliCommand::List:
        return RunList(options);
    case TCliCommand::Monitor:
        return RunMonitor(options, signals);
    case TCliCommand::Shell:
        return RunShell(options, signals);
    case TCliCommand::SelfTest:
        return RunSelfTestCommand(options, signals);
    case TCliCommand::SetupCheck:
        return RunSetupCheck(options);
    case TCliCommand::Serve:
        return RunServe(options, signals);
    // Options without a command count as wrong usage.
    case TCliCommand::None:
        break;
    }
    return kExitUsage;
}
