/*
 * Collects input bytes into lines, runs them as commands on the bench and answers in JSON. Input
 * cuts off complete lines for Handle, which parses them, refuses those that need a lost link when
 * the shell can reconnect, and leaves the work to Execute. Answers pass through Reply, which keeps
 * them in held_ once a quit signal has fired; the owner shuts the programmer down first and then
 * calls WriteHeldReplies. Two flags carry the outcome: ended_ stops further lines, and failed_
 * records that a command failed.
 */
#include "cli/ShellLines.h"

#include "cli/Output.h"
#include "cli/SelfTestRun.h"
#include "link/OperatorTexts.h"
#include "link/ReadingRecord.h"
#include "link/SetupApply.h"
#include "link/SetupJson.h"

namespace {

// A line this long with no end is not a command; what came is dropped up to its end.
constexpr size_t kInputBufferLimit = 64 * 1024;

// Works from the state it is given and asks the programmer nothing. A supply's level is included
// even while the supply is off.
TJson SettingsJson(const TBenchState& state) {
    const TBenchSettings& s = state.settings;
    TJson pins = TJson::object();
    for (int pin = 0; pin < kPinCount; ++pin)
        pins[std::string(1, kPinLetters[pin])] = {{"level", PinLevelName(s.pins[pin].drive).word},
                                                  {"pull", PullName(s.pins[pin].pull).word}};
    return {{"vdd", {{"on", s.vddOn}, {"mv", s.vddMillivolts}}},
            {"vpp", {{"on", s.vppOn}, {"mv", s.vppMillivolts}}},
            {"led", LedName(state.led).word},
            {"pins", std::move(pins)}};
}

TJson ErrorJson(const std::string& error) {
    return {{"ok", false}, {"error", error}};
}

} // namespace

namespace {
std::string ProgrammerGoneWords() {
    return "the programmer is gone: 'reconnect' waits for it to come back";
}
} // namespace

// RunShell uses this when the programmer does not open and no TShellLines exists yet, so that
// failure has the same shape as a refused command.
std::string ShellErrorReply(const std::string& error) {
    return JsonText(ErrorJson(error));
}

// write returns false when the output takes no more, which ends the shell. wait returns false when
// it was interrupted, which makes the waiting command fail.
TShellLines::TShellLines(TCliBench& held, const TQuitSignalPipe& signals, TReplyWriter write,
                         TWaitFunction wait)
    : cli_(held), bench_(held.Bench()), signals_(signals), write_(std::move(write)),
      wait_(std::move(wait)) {}

// The first reason stays. If the reply to quit cannot be written, Reply has already ended the
// shell with "its output went away", and the End("quit") that follows changes nothing.
void TShellLines::End(std::string words) {
    if (ended_)
        return;
    ended_ = true;
    endWords_ = std::move(words);
}

// Once a quit signal has fired the line is kept, not written, so a slow reader cannot hold up the
// shutdown.
void TShellLines::Reply(const TJson& json) {
    const std::string line = JsonText(json);
    if (signals_.HasFired())
        held_.push_back(line);
    else if (!write_(line))
        End("its output went away"); // nobody reads the replies any more
}

// A later success does not clear failed_, so one failed command is enough to make RunShell return
// a failure code.
void TShellLines::Fail(const std::string& error) {
    failed_ = true;
    Reply(ErrorJson(error));
}

void TShellLines::ReplySettings() {
    Reply({{"ok", true}, {"settings", SettingsJson(bench_.State())}});
}

// Calls write_ directly: with the signal still set, Reply would append to held_ while this loop
// walks it. After a failed write the remaining lines are dropped.
void TShellLines::WriteHeldReplies() {
    for (const std::string& line : held_)
        if (!write_(line))
            break;
    held_.clear();
}

void TShellLines::Handle(const std::string& line) {
    const TShellLine parsed = ParseShellLine(line);
    if (parsed.blank)
        return;
    if (!parsed.command) {
        Fail(parsed.error);
        return;
    }
    using TKind = TShellCommand::TKind;
    const TKind kind = parsed.command->kind;
    // Taken before Execute, because the command may lose the link or bring it back. Without it, a
    // help on a lost link would be answered and then followed by a second, failing reply.
    const bool lostBefore = cli_.LinkLost();
    if (Waits() && lostBefore && kind != TKind::Reconnect && kind != TKind::Help &&
        kind != TKind::Quit) {
        Fail(ProgrammerGoneWords());
        return;
    }
    Execute(*parsed.command);
    if (Waits() && lostBefore)
        return; // help, quit or reconnect: answered
    // The link went during this command. A shell that can reconnect reports it and goes on
    // reading; otherwise the code below reports it and ends the shell.
    if (Waits() && cli_.LinkLost()) {
        Fail(cli_.Message() + "; " + ProgrammerGoneWords());
        return;
    }
    if (cli_.LinkLost() && !ended_) {
        // The programmer has been closed; nothing more can reach it.
        Fail(cli_.Message());
        End(cli_.Message());
    }
}

void TShellLines::Execute(const TShellCommand& c) {
    using TKind = TShellCommand::TKind;
    // Clears what an earlier command left, so LastRefusal below speaks of this command alone.
    // Cases that break share the reply after the switch; those that return have dealt with their
    // own answer or leave a lost link to Handle.
    bench_.ForgetRefusal();
    switch (c.kind) {
    case TKind::SupplyLevel:
        bench_.SetSupplyLevel(c.supply, c.millivolts);
        break;
    case TKind::SupplySwitch:
        bench_.SwitchSupply(c.supply, c.on);
        break;
    case TKind::Pin:
        bench_.SetPinLevel(c.pin, c.drive);
        break;
    case TKind::Pull:
        bench_.SetPinPull(c.pin, c.pull);
        break;
    case TKind::Led:
        bench_.SetLed(c.led);
        break;
    case TKind::PowerUp:
    case TKind::PowerDown:
        Power(c.kind == TKind::PowerUp);
        return;
    case TKind::SetupShow:
        SetupShow();
        return;
    case TKind::Status:
        Status();
        return;
    case TKind::Wait:
        if (!wait_(c.waitMs)) {
            Fail(InterruptedText());
            return;
        }
        Reply({{"ok", true}, {"waited_ms", c.waitMs}});
        return;
    case TKind::SelfTest:
        SelfTest(c.confirmed);
        return;
    case TKind::Help:
        Reply({{"ok", true}, {"commands", ShellHelpText()}});
        return;
    case TKind::Quit:
        Reply({{"ok", true}, {"bye", true}});
        End("quit");
        return;
    case TKind::Reconnect:
        Reconnect();
        return;
    }
    if (cli_.LinkLost())
        return;
    // A setup's limits refuse what the parser's ranges let through; nothing was sent.
    if (const std::optional<TRefusal>& refusal = bench_.LastRefusal())
        Fail(refusal->reason);
    else
        ReplySettings();
}

void TShellLines::Power(bool up) {
    const TSetup* setup = cli_.Setup();
    if (!setup) {
        Fail(std::string("power ") + (up ? "up" : "down") +
             " needs a setup: start the shell with --setup FILE");
        return;
    }
    const TSequenceOutcome outcome =
        up ? PowerUp(bench_, *setup, wait_) : PowerDown(bench_, *setup, wait_);
    // Handle reports the lost link, so an answer here would be a second one to the same line.
    if (cli_.LinkLost())
        return;
    if (!outcome.completed) {
        Fail(outcome.stopped);
        return;
    }
    Reply({{"ok", true}, {"steps", outcome.stepsDone}, {"settings", SettingsJson(bench_.State())}});
}

void TShellLines::SetupShow() {
    if (const TSetup* setup = cli_.Setup())
        Reply({{"ok", true}, {"setup", SetupJson(*setup)}});
    else
        Fail("no setup: start the shell with --setup FILE");
}

void TShellLines::Status() {
    // A fault report is answered inside: the supplies off as it asks, then cleared.
    const TStatusRead read = bench_.ReadStatus(wait_);
    switch (read.result) {
    case TStatusRead::TResult::Reply:
        break;
    case TStatusRead::TResult::Interrupted:
        Fail(InterruptedText());
        return;
    case TStatusRead::TResult::TimedOut:
        Fail(NoStatusReplyText());
        return;
    case TStatusRead::TResult::NotOpen:
        // No programmer, or none to talk to after a quit: say which.
        if (!cli_.LinkLost())
            Fail(signals_.HasFired() ? InterruptedText() : std::string(kNotOpenedText));
        return;
    case TStatusRead::TResult::Failed:
        return; // the link is lost: Handle reports it
    }
    TJson reply{{"ok", true}, {"reading", ReadingJsonObject(*bench_.LastReading())}};
    // The rules may have switched supplies off: the reply shows where they stand.
    if (read.reply.isFaultReport)
        reply["settings"] = SettingsJson(bench_.State());
    // If the link was lost on the way, the reading is left out and Handle reports the loss
    // instead.
    if (!cli_.LinkLost())
        Reply(reply);
}

void TShellLines::SelfTest(bool confirmed) {
    if (!confirmed) {
        Fail(SelfTestNeedsConfirmation("'selftest --yes'"));
        return;
    }
    const TSelfTestOutcome outcome = RunSelfTestOnBench(cli_, signals_);
    if (cli_.LinkLost())
        return;
    TJson reply{{"ok", outcome.result.Passed()}};
    // A failed test does not go through Fail, which would send the error without the report;
    // failed_ is therefore set here.
    if (!outcome.result.Passed()) {
        failed_ = true;
        reply["error"] = SelfTestSummary(outcome.result);
    }
    reply["report"] = outcome.report;
    Reply(reply);
}

// pending_ keeps an unfinished line between calls: "vdd on\nsta" runs "vdd on" and leaves "sta" to
// be completed by the next bytes.
void TShellLines::Input(std::string_view bytes) {
    pending_.append(bytes);
    size_t end;
    // After a quit signal no line runs, however many came with it.
    while (!ended_ && !signals_.HasFired() && (end = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        // This newline ends an overlong line whose start is already gone. The remainder must not
        // run as a command, so it is skipped, and the next line is handled as usual.
        if (dropping_)
            dropping_ = false;
        else
            Handle(line);
    }
    // Bounds what a line without an end can take up: past 65,536 bytes it is cleared and refused.
    // While dropping_ stays set, more of the same line is cleared with no further reply. Shorter
    // lines over 1024 characters are refused by ParseShellLine once their newline comes.
    if (pending_.size() > kInputBufferLimit) {
        pending_.clear();
        if (!dropping_)
            Fail("line longer than " + std::to_string(kMaxShellLineLength) + " characters");
        dropping_ = true;
    }
}

void TShellLines::EndOfInput() {
    // A last line without a newline still runs, but the tail of a dropped one does not. If that
    // line is quit, its end words stay, because End keeps the first.
    if (!pending_.empty() && !dropping_ && !ended_ && !signals_.HasFired())
        Handle(pending_);
    pending_.clear();
    End("end of input");
}

// Waits for the programmer that went away; it comes back with everything released and off.
void TShellLines::Reconnect() {
    // reconnect_ is used further down, so a shell without this mode has to leave here.
    if (!Waits()) {
        Fail("'reconnect' needs zorva-cli shell --reconnect");
        return;
    }
    if (!cli_.LinkLost()) {
        Reply({{"ok", true}, {"connected", bench_.SerialText()}});
        return;
    }
    switch (reconnect_->Wait(wait_)) {
    case TCliReconnect::TOutcome::Back:
        Reply({{"ok", true}, {"reconnected", bench_.SerialText()}, {"settings", SettingsJson(bench_.State())}});
        return;
    case TCliReconnect::TOutcome::Interrupted:
        // An interrupted wait gets no reply; the shell ends with the signal's name as its end
        // words.
        End(std::string(signals_.Name()));
        return;
    case TCliReconnect::TOutcome::GaveUp:
        break;
    }
    // The shell is not ended here, so 'reconnect' can be tried again.
    Fail("the programmer did not come back");
}
