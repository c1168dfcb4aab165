// zorva-cli shell: one command per line in, one JSON object per line out. Input,
// signals and waits meet in one poll(2); whatever ends the session, the programmer gets
// the shutdown sequence (unless its link has failed, when nothing more can reach it).
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SelfTestRun.h"
#include "cli/Session.h"
#include "cli/ShellCommand.h"
#include "cli/SignalPipe.h"
#include "link/JsonText.h"
#include "link/ReadingRecord.h"
#include "link/StatusRead.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <unistd.h>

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

std::string SettingsJson(const TCliSession& session, const TBenchSettings& s) {
    TJsonObject pins;
    for (int pin = 0; pin < kPinCount; ++pin)
        pins.Raw(std::string(1, kPinLetters[pin]), TJsonObject()
                                                       .String("level", LevelName(s.pins[pin].drive))
                                                       .String("pull", PullName(s.pins[pin].pull))
                                                       .Text());
    return TJsonObject()
        .Raw("vdd", TJsonObject().Bool("on", s.vddOn).Integer("mv", s.vddMillivolts).Text())
        .Raw("vpp", TJsonObject().Bool("on", s.vppOn).Integer("mv", s.vppMillivolts).Text())
        .String("led", LedName(session.Led()))
        .Raw("pins", pins.Text())
        .Text();
}

std::string ErrorReply(const std::string& error) {
    return TJsonObject().Bool("ok", false).String("error", error).Text();
}

class TShell {
  public:
    TShell(TCliSession& session, const TSignalPipe& signals) : session_(session), signals_(signals) {}

    int Run();

  private:
    void Reply(const std::string& json) {
        if (!WriteLine(json))
            ended_ = true; // nobody reads the replies any more
    }
    void Fail(const std::string& error) {
        failed_ = true;
        Reply(ErrorReply(error));
    }
    void ReplySettings() {
        Reply(TJsonObject()
                  .Bool("ok", true)
                  .Raw("settings", SettingsJson(session_, session_.Settings()))
                  .Text());
    }
    bool Sleep(uint32_t ms) const { return signals_.Sleep(ms); }

    void Handle(const std::string& line);
    void Execute(const TShellCommand& command);
    void Status();
    void SelfTest(bool confirmed);
    void ReadInput();

    TCliSession& session_;
    const TSignalPipe& signals_;
    std::string pending_;
    bool dropping_ = false; // inside an over-long line
    bool ended_ = false;
    bool failed_ = false;
};

void TShell::Handle(const std::string& line) {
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

void TShell::Execute(const TShellCommand& c) {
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
        if (!Sleep(c.waitMs)) {
            Fail(std::string("interrupted by ") + signals_.Name());
            return;
        }
        Reply(TJsonObject().Bool("ok", true).Integer("waited_ms", c.waitMs).Text());
        return;
    case TKind::SelfTest:
        SelfTest(c.confirmed);
        return;
    case TKind::Help:
        Reply(TJsonObject().Bool("ok", true).String("commands", ShellHelpText()).Text());
        return;
    case TKind::Quit:
        Reply(TJsonObject().Bool("ok", true).Bool("bye", true).Text());
        ended_ = true;
        return;
    }
    if (!session_.LinkLost())
        ReplySettings();
}

void TShell::Status() {
    const TStatusRead read =
        ReadStatus(session_.Programmer(), [this](uint32_t ms) { return Sleep(ms); });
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
    case TStatusRead::TResult::Failed:
        return; // the link is lost: Handle reports it
    }
    const TReading reading =
        MakeReading(read.reply, session_.Programmer().Calibration(), session_.SerialText(),
                    LocalIsoTimestamp(std::chrono::system_clock::now()));
    TJsonObject reply;
    reply.Bool("ok", true).Raw("reading", ReadingJson(reading));
    if (read.reply.isFaultReport) {
        // The rules may have switched supplies off: the reply shows where they stand.
        ReactToFaultReport(session_.Programmer(), session_.Settings(), read.reply.faultCode);
        reply.Raw("settings", SettingsJson(session_, session_.Settings()));
    }
    if (!session_.LinkLost())
        Reply(reply.Text());
}

void TShell::SelfTest(bool confirmed) {
    if (!confirmed) {
        Fail(std::string(kSelfTestNeedsConfirmation) + " ('selftest --yes')");
        return;
    }
    const TSelfTestOutcome outcome = RunSelfTestInSession(session_, signals_);
    if (session_.LinkLost())
        return;
    TJsonObject reply;
    reply.Bool("ok", outcome.result.Passed());
    if (!outcome.result.Passed()) {
        failed_ = true;
        std::string failed;
        for (const std::string& name : outcome.result.FailedChecks())
            failed += (failed.empty() ? "" : ", ") + name;
        const std::string why = !outcome.result.stopReason.empty()
                                    ? outcome.result.stopReason
                                    : "failed checks: " + failed;
        reply.String("error", "self-test failed: " + why);
    }
    Reply(reply.Raw("report", outcome.json).Text());
}

void TShell::ReadInput() {
    char buffer[4096];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        // End of input: a last line without its newline still counts.
        if (!pending_.empty() && !dropping_)
            Handle(pending_);
        ended_ = true;
        return;
    }
    pending_.append(buffer, static_cast<size_t>(n));
    size_t end;
    while (!ended_ && (end = pending_.find('\n')) != std::string::npos) {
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

int TShell::Run() {
    while (!ended_) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_.ReadFd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (signals_.HasFired())
            break;
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            ReadInput();
    }
    return failed_ || signals_.HasFired() ? kExitFailed : kExitOk;
}

} // namespace

int RunShell(const TCliOptions& options, const TSignalPipe& signals) {
    TCliSession session;
    if (const int code = session.OpenOrTell(options); code != kExitOk) {
        WriteLine(ErrorReply(session.Message()));
        return code;
    }
    const int code = TShell(session, signals).Run();
    session.ShutDown();
    return code;
}
