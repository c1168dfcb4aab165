// zorva-cli serve: the programmer as a SCPI instrument on a TCP port. One thread and one
// wait: the listening socket, the clients, the bench's poll every 100 ms, the watchdog
// and the quit signals. However the server ends, the programmer gets the shutdown.
#include "cli/CliBench.h"
#include "cli/CliReconnect.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/scpi/ScpiInstrument.h"
#include "link/QuitSignals.h"
#include "link/TcpPort.h"

#include <algorithm>
#include <chrono>

namespace {

using TSteady = std::chrono::steady_clock;

constexpr auto kBenchPollInterval = std::chrono::milliseconds(100);

bool Loopback(const std::string& host) {
    uint32_t address = 0;
    return ParseIpv4Address(host, address) && (address >> 24) == 127;
}

// The loop that serves clients, the bench and the quit signals from one thread. It owns none of
// the objects it refers to, so they must outlive it. A non-empty ended_ means the server is over
// and holds the reason.
class TServer {
  public:
    TServer(TTcpPort& port, TScpiInstrument& instrument, const TCliOptions& options,
            const TQuitSignalPipe& signals, TCliReconnect& reconnect)
        : port_(port), instrument_(instrument), options_(options), signals_(signals),
          reconnect_(reconnect) {}

    // Until a quit signal or a lost link; the reason.
    std::string Run() {
        // Each Step waits until something is due. While waves run, their callback calls Step(0),
        // which does not wait, so clients, polls and signals are still served in between. If such
        // a step ends the server, the waves are stopped, and the next Step here returns false at
        // once.
        while (Step(-1))
            if (instrument_.WavesAsked())
                instrument_.RunWaves([this] {
                    if (!Step(0))
                        instrument_.Bench().StopWaves();
                });
        return ended_;
    }

  private:
    // Milliseconds until the bench's poll or the instrument's next check, whichever is earlier. A
    // negative `longest` sets no further limit. The time is rounded up, as 0.4 ms cut to 0 would
    // make the loop spin until the deadline; one already past gives 0.
    int Timeout(int longest) const {
        const TSteady::time_point now = TSteady::now();
        const TSteady::time_point next = std::min(nextPoll_, instrument_.NextCheck());
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
        const int ms = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        return longest < 0 ? ms : std::min(ms, longest);
    }

    void Connected(const TTcpPort::TEvent& event) {
        const bool allowed =
            options_.allowed.empty() ||
            std::any_of(options_.allowed.begin(), options_.allowed.end(),
                        [&event](const TAllowedNetwork& n) { return n.Contains(event.peerIpv4); });
        // A refused client is closed without Connect, so the instrument never counts it. With a
        // limit of 8, the ninth is turned away.
        if (!allowed || instrument_.Connections() >= options_.maxConnections) {
            Tell("refused " + event.peer +
                 (allowed ? ": already " + std::to_string(options_.maxConnections) + " connections"
                          : ": not in --allow"));
            port_.Close(event.id);
            return;
        }
        instrument_.Connect(event.id, event.peer);
    }

    // One wait and what it brought; false once the server is to end.
    bool Step(int longestWaitMs) {
        // Keeps the first reason when a step is asked for again after the end.
        if (!ended_.empty())
            return false;
        for (const TTcpPort::TEvent& event :
             port_.Wait(Timeout(longestWaitMs), signals_.ReadFd())) {
            switch (event.kind) {
            case TTcpPort::TEvent::TKind::Connected:
                Connected(event);
                break;
            case TTcpPort::TEvent::TKind::Input:
                port_.Send(event.id, instrument_.Input(event.id, event.bytes));
                break;
            case TTcpPort::TEvent::TKind::Closed:
                instrument_.Disconnect(event.id, event.why);
                break;
            }
        }
        // Looked at after the events, so input that came in the same wait is still answered.
        if (signals_.HasFired()) {
            ended_ = signals_.Name();
            return false;
        }
        if (TSteady::now() >= nextPoll_) {
            // The answer to a fault report comes from the bench's own poll; while the
            // programmer is gone, the wait for it searches at most once a second.
            if (reconnect_.Waiting())
                reconnect_.Poll();
            else
                instrument_.Bench().Poll();
            // Counted from the end of the poll: one that took 250 ms is not followed by a burst to
            // catch up.
            nextPoll_ = TSteady::now() + kBenchPollInterval;
        }
        for (const int id : instrument_.Check())
            port_.Close(id);
        // This has to come before the next test, which would end the server on the same lost link
        // while reconnecting is still under way.
        if (instrument_.LinkLost() && reconnect_.Waiting())
            return true;
        if (instrument_.LinkLost()) {
            ended_ = instrument_.Held().Message();
            return false;
        }
        return true;
    }

    TTcpPort& port_;
    TScpiInstrument& instrument_;
    const TCliOptions& options_;
    const TQuitSignalPipe& signals_;
    TCliReconnect& reconnect_;
    TSteady::time_point nextPoll_ = TSteady::now();
    std::string ended_;
};

} // namespace

int RunServe(const TCliOptions& options, const TQuitSignalPipe& signals) {
    TScpiConfig config;
    config.allowSelfTest = options.allowSelfTest;
    config.watchdogMs = options.watchdogMs;
    config.idleMs = options.idleMs;
    if (!Loopback(options.listenHost))
        Tell("warning: " + options.listenHost +
             " is reachable from other machines: anyone who "
             "reaches the port can switch the supplies (--allow limits who may connect)");
    TTcpPort port;
    // The port is opened before the programmer, so an address that cannot be used ends the command
    // before the bench is opened.
    if (const std::string error = port.Listen(options.listenHost, options.listenPort);
        !error.empty()) {
        Tell(error);
        return kExitFailed;
    }
    TCliBench held("zorva-cli serve");
    if (const int code = held.OpenOrTell(options); code != kExitOk)
        return code;
    // Declared outside the block because it outlives the instrument and the reconnect helper, both
    // of which are gone before the shutdown below.
    TCliEnd end;
    {
        TScpiInstrument instrument(
            held, std::move(config), signals, [&signals](uint32_t ms) { return signals.Sleep(ms); },
            [] { return TSteady::now(); });
        if (!WriteLine("listening on " + port.BoundAddress()))
            return kExitOutput;
        TCliReconnect reconnect(held, options);
        const std::string why = TServer(port, instrument, options, signals, reconnect).Run();
        end = reconnect.Finish({why, held.LinkLost()}, signals);
    }
    // The shutdown comes before the message, so writing to standard error cannot hold it up.
    held.ShutDown(end.why);
    if (end.failed)
        Tell(end.why);
    return end.failed ? kExitFailed : kExitOk;
}
