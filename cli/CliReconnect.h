#pragma once
// --reconnect for the commands that keep running (monitor, serve): after a lost link the
// programmer is waited for (link/Reconnect.h) and, when it is back, the command carries on
// with everything released and off. Each turn of the wait is reported as one JSON object,
// {"event":"disconnected","serial":"A6041234"}, to whoever the command tells.
#include "cli/CliBench.h"
#include "cli/Options.h"
#include "link/Reconnect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The JSON line of a reconnect event: "disconnected", "waiting", "reconnected",
// "other_programmer" or "stopped_waiting", with the serial and the operator's words.
std::string ReconnectJson(const TBenchEvent& event);

class TQuitSignalPipe;

// How a command that keeps running (monitor, serve) ended, and whether that is a failure.
struct TCliEnd {
    std::string why;
    bool failed = false;
};

class TCliReconnect {
  public:
    // Does nothing unless the options ask for --reconnect; held must be open.
    TCliReconnect(TCliBench& held, const TCliOptions& options);
    bool Enabled() const { return watch_ != nullptr; }

    enum class TOutcome { Back, GaveUp, Interrupted };
    // After a lost link: searches every second until the programmer is back or the time
    // allowed runs out. sleep(ms) returns false when a quit signal cut it short.
    TOutcome Wait(const std::function<bool(uint32_t ms)>& sleep);
    // One step of the wait, for a command that waits in its own loop (serve).
    TReconnectWatch::TStep Poll() { return watch_ ? watch_->Poll() : TReconnectWatch::TStep::Idle; }
    bool Waiting() const { return watch_ && watch_->Waiting(); }

    // The end once the command's loop is over. A quit signal is how such a command is
    // stopped: a clean end whatever else happened, also while the programmer is gone, and a
    // wait still going ends with the signal's name, as a wait that gives up ends.
    TCliEnd Finish(TCliEnd end, const TQuitSignalPipe& signals);

  private:
    std::unique_ptr<TReconnectWatch> watch_;
};
