/*
 * Runs a reconnect watch on the caller's bench and turns its events into JSON lines. The
 * constructor makes the watch only when the options ask for it; without one, a wait gives up at
 * once. Wait polls and sleeps by turns until the programmer is back, the watch gives up or the
 * sleep is cut short, and Finish lets a quit signal replace the end the loop reported.
 */
#include "cli/CliReconnect.h"

#include "link/Json.h"
#include "link/QuitSignals.h"

#include <chrono>

namespace {

const char* NewsName(TReconnectNews news) {
    switch (news) {
    case TReconnectNews::Disconnected:
        return "disconnected";
    case TReconnectNews::Waiting:
        return "waiting";
    case TReconnectNews::Back:
        return "reconnected";
    case TReconnectNews::OtherProgrammer:
        return "other_programmer";
    case TReconnectNews::StoppedWaiting:
        break;
    }
    return "stopped_waiting";
}

// How often the wait looks at the clock; the searches themselves stay a second apart.
constexpr uint32_t kWaitStepMs = 100;

} // namespace

std::string ReconnectJson(const TBenchEvent& event) {
    // The caller passes reconnect events only: the details are dereferenced without a check.
    const TReconnectEvent& reconnect = *event.reconnect;
    TJson json;
    json["event"] = NewsName(reconnect.news);
    json["serial"] = reconnect.serial;
    json["text"] = event.text;
    return json.dump();
}

TCliReconnect::TCliReconnect(TCliBench& held, const TCliOptions& options) {
    if (!options.reconnect)
        return;
    std::optional<std::chrono::milliseconds> patience;
    // The cast comes after the multiplication, so 2.5 seconds give 2500 ms, not 2000.
    if (options.reconnectSeconds)
        patience = std::chrono::milliseconds(static_cast<int64_t>(*options.reconnectSeconds * 1000));
    watch_ = std::make_unique<TReconnectWatch>(
        held.Bench(), TReconnectWatch::TOptions{held.Image(), held.ImageWords(),
                                                options.serial.value_or(kAnySerial), patience});
}

TCliReconnect::TOutcome TCliReconnect::Wait(const std::function<bool(uint32_t ms)>& sleep) {
    if (!watch_)
        return TOutcome::GaveUp;
    for (;;) {
        switch (watch_->Poll()) {
        case TReconnectWatch::TStep::Back:
            return TOutcome::Back;
        case TReconnectWatch::TStep::GaveUp:
        // Idle ends the loop too: with no wait going on, there is nothing to sleep and poll for.
        case TReconnectWatch::TStep::Idle:
            return TOutcome::GaveUp;
        case TReconnectWatch::TStep::Waiting:
        // A different programmer does not end the wait; the search goes on.
        case TReconnectWatch::TStep::OtherProgrammer:
            break;
        }
        if (!sleep(kWaitStepMs))
            return TOutcome::Interrupted;
    }
}

TCliEnd TCliReconnect::Finish(TCliEnd end, const TQuitSignalPipe& signals) {
    if (!signals.HasFired())
        return end;
    if (Waiting())
        watch_->StopWaiting(signals.Name());
    return {signals.Name(), false};
}
