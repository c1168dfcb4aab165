#include "cli/ShellLines.h"

#include "cli/SelfTestRun.h"
#include "link/ReadingRecord.h"

#include <chrono>

namespace {

// A line this long with no end is not a command; what came is dropped up to its end.
constexpr size_t kInputBufferLimit = 64 * 1024;

const char* LevelName(uint8_t drive) {
    return drive == kDriveHigh ? "1" : drive == kDriveLow ? "0" : "z";
}

const char* PullName(uint8_t pull) {
    return pull == kPullUp ? "up" : pull == kPullDown ? "down" : "none";
}

const char* LedName(int led) {
    return led == 2 ? "red" : led == 1 ? "yellow" : "none";
}

TJson SettingsJson(const TCliSession& session, const TBenchSettings& s) {
    TJson pins = TJson::object();
    for (int pin = 0; pin < kPinCount; ++pin)
        pins[std::string(1, kPinLetters[pin])] = {{"level", LevelName(s.pins[pin].drive)},
                                                  {"pull", PullName(s.pins[pin].pull)}};
    return {{"vdd", {{"on", s.vddOn}, {"mv", s.vddMillivolts}}},
            {"vpp", {{"on", s.vppOn}, {"mv", s.vppMillivolts}}},
            {"led", LedName(session.Led())},
            {"pins", std::move(pins)}};
}

TJson ErrorJson(const std::string& error) {
    return {{"ok", false}, {"error", error}};
}

} // namespace

std::string ShellErrorReply(const std::string& error) {
    return JsonText(ErrorJson(error));
}

TShellLines::TShellLines(TCliSession& session, const TQuitSignalPipe& signals, TReplyWriter write,
                         TWaitFunction wait)
    : session_(session), signals_(signals), write_(std::move(write)), wait_(std::move(wait)) {}

void TShellLines::Reply(const TJson& json) {
    const std::string line = JsonText(json);
    if (signals_.HasFired())
        held_.push_back(line);
    else if (!write_(line))
        ended_ = true; // nobody reads the replies any more
}

void TShellLines::Fail(const std::string& error) {
    failed_ = true;
    Reply(ErrorJson(error));
}

void TShellLines::ReplySettings() {
    Reply({{"ok", true}, {"settings", SettingsJson(session_, session_.Settings())}});
}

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
    Execute(*parsed.command);
    if (session_.LinkLost() && !ended_) {
        // The programmer has been closed; nothing more can reach it.
        Fail(session_.Message());
        ended_ = true;
    }
}

void TShellLines::Execute(const TShellCommand& c) {
    using TKind = TShellCommand::TKind;
    TProgrammer& programmer = session_.Programmer();
    TBenchSettings& settings = session_.Settings();
    const auto pair = static_cast<TPinPair>(c.pin / 2);
    switch (c.kind) {
    case TKind::SupplyLevel:
        (c.supply == TSupply::Vdd ? settings.vddMillivolts : settings.vppMillivolts) = c.millivolts;
        ApplySupplyLevel(programmer, settings, c.supply);
        break;
    case TKind::SupplySwitch:
        SwitchSupplyAs(programmer, settings, c.supply, c.on);
        break;
    case TKind::Pin:
        settings.pins[c.pin].drive = c.drive;
        ApplyPairLevels(programmer, settings, pair);
        break;
    case TKind::Pull:
        settings.pins[c.pin].pull = c.pull;
        ApplyPairPulls(programmer, settings, pair);
        break;
    case TKind::Led:
        programmer.SetLed(c.led);
        session_.SetLed(c.led);
        break;
    case TKind::Status:
        Status();
        return;
    case TKind::Wait:
        if (!wait_(c.waitMs)) {
            Fail(std::string("interrupted by ") + signals_.Name());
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
        ended_ = true;
        return;
    }
    if (!session_.LinkLost())
        ReplySettings();
}

void TShellLines::Status() {
    const TStatusRead read = ReadStatus(session_.Programmer(), wait_);
    switch (read.result) {
    case TStatusRead::TResult::Reply:
        break;
    case TStatusRead::TResult::Interrupted:
        Fail(std::string("interrupted by ") + signals_.Name());
        return;
    case TStatusRead::TResult::TimedOut:
        Fail("no status reply within " + std::to_string(kStatusReadDeadlineMs) + " ms");
        return;
    case TStatusRead::TResult::NotOpen:
        // No programmer, or none to talk to after a quit: say which.
        if (!session_.LinkLost())
            Fail(signals_.HasFired() ? std::string("interrupted by ") + signals_.Name()
                                     : std::string("Programmer not opened (configured)!"));
        return;
    case TStatusRead::TResult::Failed:
        return; // the link is lost: Handle reports it
    }
    const TReading reading =
        MakeReading(read.reply, session_.Programmer().Calibration(), session_.SerialText(),
                    LocalIsoTimestamp(std::chrono::system_clock::now()));
    TJson reply{{"ok", true}, {"reading", ReadingJsonObject(reading)}};
    if (read.reply.isFaultReport) {
        // The rules may have switched supplies off: the reply shows where they stand.
        ReactToFaultReport(session_.Programmer(), session_.Settings(), read.reply.faultCode);
        reply["settings"] = SettingsJson(session_, session_.Settings());
    }
    if (!session_.LinkLost())
        Reply(reply);
}

void TShellLines::SelfTest(bool confirmed) {
    if (!confirmed) {
        Fail(std::string(kSelfTestNeedsConfirmation) + " ('selftest --yes')");
        return;
    }
    const TSelfTestOutcome outcome = RunSelfTestInSession(session_, signals_);
    if (session_.LinkLost())
        return;
    TJson reply{{"ok", outcome.result.Passed()}};
    if (!outcome.result.Passed()) {
        failed_ = true;
        std::string failed;
        for (const std::string& name : outcome.result.FailedChecks())
            failed += (failed.empty() ? "" : ", ") + name;
        const std::string why = !outcome.result.stopReason.empty()
                                    ? outcome.result.stopReason
                                    : "failed checks: " + failed;
        reply["error"] = "self-test failed: " + why;
    }
    reply["report"] = outcome.report;
    Reply(reply);
}

void TShellLines::Input(std::string_view bytes) {
    pending_.append(bytes);
    size_t end;
    // After a quit signal no line runs, however many came with it.
    while (!ended_ && !signals_.HasFired() && (end = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (dropping_)
            dropping_ = false;
        else
            Handle(line);
    }
    if (pending_.size() > kInputBufferLimit) {
        pending_.clear();
        if (!dropping_)
            Fail("line longer than " + std::to_string(kMaxShellLineLength) + " characters");
        dropping_ = true;
    }
}

void TShellLines::EndOfInput() {
    if (!pending_.empty() && !dropping_ && !ended_ && !signals_.HasFired())
        Handle(pending_);
    pending_.clear();
    ended_ = true;
}
