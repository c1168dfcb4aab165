// zorva-cli shell: one command per line in, one JSON object per line out. Input,
// signals and waits meet in one poll(2); whatever ends the session, the programmer gets
// the shutdown sequence (unless its link has failed, when nothing more can reach it),
// and only then the replies a quit signal held back.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/CliBench.h"
#include "cli/CliReconnect.h"
#include "cli/ShellLines.h"
#include "link/QuitSignals.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// Until the input ends, the shell is ended or a quit signal comes.
void ReadInput(TShellLines& shell, const TQuitSignalPipe& signals) {
    while (!shell.Ended()) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.ReadFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            return;
        if (signals.HasFired())
            return;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            shell.EndOfInput();
        else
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
