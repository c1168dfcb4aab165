#pragma once
// The shell's work apart from its standard input and output: bytes of input in, exactly
// one JSON reply per command out, through the writer it is given. After a quit signal no
// line runs, however many came with it, and the replies still due are held back until
// the caller has shut the programmer down.
#include "cli/CliBench.h"
#include "cli/CliReconnect.h"
#include "cli/ShellCommand.h"
#include "link/Json.h"
#include "link/QuitSignals.h"
#include "link/StatusRead.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TShellLines {
  public:
    // Writes one reply line; false once nobody reads them any more.
    using TReplyWriter = std::function<bool(const std::string& line)>;

    // wait serves 'wait' and the wait for a status reply.
    TShellLines(TCliBench& held, const TQuitSignalPipe& signals, TReplyWriter write,
                TWaitFunction wait);
    TShellLines(const TShellLines&) = delete;
    TShellLines& operator=(const TShellLines&) = delete;

    // With --reconnect: a lost link no longer ends the shell; every command but help, quit
    // and reconnect is refused until 'reconnect' has brought the programmer back.
    void SetReconnect(TCliReconnect* reconnect) { reconnect_ = reconnect; }

    // Runs every whole line that the bytes complete.
    void Input(std::string_view bytes);
    // A last line without its newline still counts.
    void EndOfInput();
    // quit, a lost link or a reader that went away: nothing more is read.
    bool Ended() const { return ended_; }
    // A command was answered "ok":false.
    bool Failed() const { return failed_; }
    // Why it ended, for the shutdown's record: "quit", "end of input", ...
    const std::string& EndWords() const { return endWords_; }
    // The replies held back by a quit signal.
    void WriteHeldReplies();

  private:
    void Reply(const TJson& json);
    void Fail(const std::string& error);
    void ReplySettings();
    void Handle(const std::string& line);
    void Execute(const TShellCommand& command);
    void Status();
    void SelfTest(bool confirmed);
    // The setup's power-up or power-down; an error without a setup.
    void Power(bool up);
    void SetupShow();
    void End(std::string words);
    void Reconnect();
    bool Waits() const { return reconnect_ && reconnect_->Enabled(); }

    TCliBench& cli_;
    TBench& bench_;
    const TQuitSignalPipe& signals_;
    TReplyWriter write_;
    TWaitFunction wait_;
    std::string pending_;
    std::vector<std::string> held_;
    bool dropping_ = false; // inside an over-long line
    bool ended_ = false;
    std::string endWords_ = "its input could not be read";
    bool failed_ = false;
    TCliReconnect* reconnect_ = nullptr;
};

// {"ok":false,"error":"..."}
std::string ShellErrorReply(const std::string& error);
