// zorva-cli shell: one command per line in, one JSON object per line out. Input,
// signals and waits meet in one wait; whatever ends the session, the programmer gets
// the shutdown sequence (unless its link has failed, when nothing more can reach it),
// and only then the replies a quit signal held back.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/CliBench.h"
#include "cli/CliReconnect.h"
#include "cli/ShellLines.h"
#include "cli/StandardStreams.h"
#include "link/QuitSignals.h"

namespace {

// Until the input ends, the shell is ended or a quit signal comes.
void ReadInput(TShellLines& shell, const TQuitSignalPipe& signals) {
    while (!shell.Ended()) {
        char buffer[4096];
        const long n = ReadStandardInput(buffer, sizeof buffer, signals);
        if (n == -2 || signals.HasFired())
            return;
        if (n == 0)
            shell.EndOfInput();
        else if (n > 0)
            shell.Input(std::string_view(buffer, static_cast<size_t>(n)));
    }
}

} // namespace

int RunShell(const TCliOptions& options, const TQuitSignalPipe& signals) {
    TCliBench held("zorva-cli shell");
    if (const int code = held.OpenOrTell(options); code != kExitOk) {
        WriteLine(ShellErrorReply(held.Message()));
        return code;
    }
    TShellLines shell(held, signals, [](const std::string& line) { return WriteLine(line); },
                      [&signals](uint32_t ms) { return signals.Sleep(ms); });
    TCliReconnect reconnect(held, options);
    shell.SetReconnect(&reconnect);
    ReadInput(shell, signals);
    held.ShutDown(signals.HasFired() ? std::string(signals.Name()) : shell.EndWords());
    shell.WriteHeldReplies();
    if (!OutputFailure().empty()) {
        Tell(OutputFailure());
        return kExitOutput;
    }
    return shell.Failed() || signals.HasFired() ? kExitFailed : kExitOk;
}
