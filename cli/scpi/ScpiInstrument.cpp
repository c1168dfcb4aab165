/*
 * Runs the command lines of several connections against one bench and decides which connection may
 * change it. Bytes given to Input are gathered into lines, each line is split into units for the
 * command tree, and the answers return as text to send. Bench events arrive through a subscription
 * and become entries in the sessions' error queues. Control ends on request, on disconnect or by
 * the watchdog, and each of these ends in ReleaseAndOff. The server has to call Check by the time
 * NextCheck names, because no timer runs here.
 */
#include "cli/scpi/ScpiInstrument.h"

#include "cli/scpi/ScpiCommands.h"
#include "cli/scpi/ScpiParser.h"
#include "link/OperatorTexts.h"

#include <algorithm>

TScpiInstrument::TScpiInstrument(TCliBench& held, TScpiConfig config,
                                 const TQuitSignalPipe& signals, TWaitFunction wait, TClock clock)
    : held_(held), config_(std::move(config)), signals_(signals), wait_(std::move(wait)),
      clock_(std::move(clock)), watchdogMs_(config_.watchdogMs) {
    // The callback holds this, so the destructor must unsubscribe, and the object can't be copied
    // or moved.
    listener_ = Bench().Subscribe([this](const TBenchEvent& event) { Take(event); });
}

TScpiInstrument::~TScpiInstrument() {
    Bench().Unsubscribe(listener_);
}

std::string TScpiInstrument::Why(const std::string& what) const {
    return "zorva-cli serve: " + what;
}

void TScpiInstrument::Take(const TBenchEvent& event) {
    switch (event.kind) {
    case TBenchEventKind::Refused:
        // A refusal concerns only the session whose line is running; outside RunLine current_ is
        // null and it is not queued. Faults and link news below go to all sessions.
        if (current_ && event.refusal) {
            const TBenchSetting::TKind kind = event.refusal->setting.kind;
            const bool level =
                kind == TBenchSetting::TKind::VddLevel || kind == TBenchSetting::TKind::VppLevel ||
                kind == TBenchSetting::TKind::VddOn || kind == TBenchSetting::TKind::VppOn;
            current_->Error(level ? TScpiCode::DataOutOfRange : TScpiCode::SettingsConflict,
                            event.refusal->reason);
        }
        break;
    case TBenchEventKind::Fault:
        lastFault_ = event.faultCode;
        for (auto& [id, session] : sessions_)
            session.Error(TScpiCode::FaultReport, event.text);
        break;
    case TBenchEventKind::LinkFailed:
        // NotOpen is left out of the sessions' queues; other link failures are told to every
        // connection.
        if (event.failure && *event.failure != TLinkFailure::NotOpen)
            for (auto& [id, session] : sessions_)
                session.Error(TScpiCode::LinkLost, event.text);
        break;
    case TBenchEventKind::Reconnect:
        if (event.reconnect->news == TReconnectNews::Back ||
            event.reconnect->news == TReconnectNews::OtherProgrammer)
            for (auto& [id, session] : sessions_)
                session.Error(event.reconnect->news == TReconnectNews::Back
                                  ? TScpiCode::ProgrammerBack
                                  : TScpiCode::OtherProgrammer,
                              event.text);
        break;
    default:
        break;
    }
}

void TScpiInstrument::Connect(int id, std::string peer) {
    TScpiSession& session = sessions_[id];
    session.id = id;
    session.peer = std::move(peer);
    // Idle time counts from the connection, so a client that never sends a byte is closed too.
    session.lastInput = clock_();
}

std::string TScpiInstrument::Input(int id, std::string_view bytes) {
    const auto found = sessions_.find(id);
    if (found == sessions_.end())
        return {};
    TScpiSession& session = found->second;
    session.lastInput = clock_();
    std::string replies;
    session.pending.append(bytes);
    size_t end;
    while (sessions_.count(id) && (end = session.pending.find('\n')) != std::string::npos) {
        const std::string line = session.pending.substr(0, end);
        session.pending.erase(0, end + 1);
        if (session.dropping)
            session.dropping = false;
        else
            RunLine(session, line, replies);
    }
    // What is left here has no line end yet. Past the limit it is thrown away and the error queued
    // once; dropping then stays set until the next newline, so the tail of a long line is not run
    // as a command.
    if (session.pending.size() > config_.maxLineLength) {
        session.pending.clear();
        if (!session.dropping)
            session.Error(TScpiCode::InputBufferOverrun,
                          "a line is at most " + std::to_string(config_.maxLineLength) + " bytes");
        session.dropping = true;
    }
    return replies;
}

// Answers of one line are joined with semicolons into one reply: after "*ESE 32", "*OPC?;*ESE?"
// returns "1;32". A line without answers sends nothing. A unit that failed to parse is queued as
// an error and the next one still runs, but a lost link ends the line.
void TScpiInstrument::RunLine(TScpiSession& session, std::string_view line, std::string& replies) {
    std::vector<std::string> answers;
    current_ = &session;
    for (const TScpiUnit& unit : ParseScpiLine(line)) {
        if (unit.error) {
            session.Error(unit.error, unit.errorDetail);
            continue;
        }
        RunScpiUnit(*this, session, unit, answers);
        if (held_.LinkLost())
            break;
    }
    current_ = nullptr;
    if (answers.empty())
        return;
    std::string reply;
    for (const std::string& answer : answers)
        reply += (reply.empty() ? "" : ";") + answer;
    replies += reply + "\n";
}

// Succeeds again for the session already in control. The lookup of the other peer relies on
// controller_ naming a live session, which Disconnect keeps true by clearing it before the erase.
bool TScpiInstrument::TakeControl(TScpiSession& session) {
    if (controller_ && *controller_ != session.id) {
        session.Error(TScpiCode::CommandProtected,
                      "the bench is controlled by " + sessions_.at(*controller_).peer);
        return false;
    }
    controller_ = session.id;
    return true;
}

void TScpiInstrument::GiveUpControl(TScpiSession& session, const std::string& why) {
    if (controller_ != session.id)
        return;
    controller_.reset();
    ReleaseAndOff(TBenchSource::Shutdown, why);
}

void TScpiInstrument::ReleaseAndOff(TBenchSource source, const std::string& why) {
    if (Bench().WavesRunning()) {
        // The waves put each pair back as they end: the release goes after that.
        Bench().StopWaves();
        // Only one release is kept for later: a second request while the waves run replaces the
        // source and reason of the first.
        releaseAfterWaves_ = {source, why};
        return;
    }
    // Must stay a named object: an unnamed temporary would be destroyed before the release below
    // runs.
    const TBench::TActing acting(Bench(), source, Why(why));
    Bench().ReleaseAndSwitchOff();
}

void TScpiInstrument::Disconnect(int id, const std::string& why) {
    const auto found = sessions_.find(id);
    if (found == sessions_.end())
        return;
    if (current_ == &found->second)
        current_ = nullptr;
    const std::string peer = found->second.peer;
    if (controller_ == id) {
        controller_.reset();
        ReleaseAndOff(TBenchSource::Shutdown, peer + " " + why);
    }
    // Erased last, because events raised by the release above may still walk through sessions_.
    sessions_.erase(found);
}

std::vector<int> TScpiInstrument::Check() {
    const TTime now = clock_();
    if (controller_) {
        TScpiSession& session = sessions_.at(*controller_);
        if (now - session.lastInput >= std::chrono::milliseconds(watchdogMs_)) {
            const std::string why =
                "watchdog: " + session.peer + " silent for " + std::to_string(watchdogMs_) + " ms";
            // With control cleared the watchdog fires once. The session stays connected, finds the
            // reason in its queue and may take control again.
            controller_.reset();
            ReleaseAndOff(TBenchSource::Shutdown, why);
            session.Error(TScpiCode::WatchdogExpired, "released and off");
        }
    }
    // Ids are collected first, since Disconnect erases from the map this loop walks.
    std::vector<int> idle;
    for (const auto& [id, session] : sessions_)
        if (now - session.lastInput >= std::chrono::milliseconds(config_.idleMs))
            idle.push_back(id);
    for (const int id : idle)
        Disconnect(id, "idle");
    return idle;
}

// The earliest deadline of all sessions: with the defaults, 30 s after the controller's last input
// and 600 s after another's. Check compares with >=, so a call at exactly this time acts instead
// of waking for nothing. Without sessions it is the far end of time.
TScpiInstrument::TTime TScpiInstrument::NextCheck() const {
    TTime next = TTime::max();
    for (const auto& [id, session] : sessions_) {
        next = std::min(next, session.lastInput + std::chrono::milliseconds(config_.idleMs));
        if (controller_ == id)
            next = std::min(next, session.lastInput + std::chrono::milliseconds(watchdogMs_));
    }
    return next;
}

void TScpiInstrument::RunWaves(const std::function<void()>& betweenCycles) {
    // Cleared before the run, so that a request made between cycles is still seen afterwards.
    wavesAsked_ = false;
    Bench().RunWaves(betweenCycles);
    if (releaseAfterWaves_) {
        // Copied out before the reset, which destroys the stored reason.
        const auto [source, why] = *releaseAfterWaves_;
        releaseAfterWaves_.reset();
        ReleaseAndOff(source, why);
    }
}

// Zero means no fault since the last call; of several, only the latest is kept.
uint8_t TScpiInstrument::TakeLastFault() {
    return std::exchange(lastFault_, 0);
}
