#pragma once
// The bench as an instrument on the network: the connections, which of them controls the
// bench, the watchdog, and each line run through the command tree (ScpiCommands.h). No
// socket here: the server hands it bytes and connection ids, and sends what it returns.
//
// Control: the first connection that changes a setting (or sends SYSTem:LOCK) becomes
// the controller; the others may query but not change, until it goes. When the
// controller closes its connection, gives control up (SYSTem:UNLock) or sends nothing
// for the watchdog's time, the bench is released and switched off, and the event log
// says why.
#include "cli/CliBench.h"
#include "cli/scpi/ScpiSession.h"
#include "link/QuitSignals.h"
#include "link/Setup.h"
#include "link/SetupLimits.h"
#include "link/StatusRead.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TScpiConfig {
    bool allowSelfTest = false;
    uint32_t watchdogMs = 30'000; // the server's default, until SYSTem:WDOG sets another
    uint32_t idleMs = 600'000;    // a connection silent this long is closed
    size_t maxLineLength = 4096;
};

inline constexpr uint32_t kWatchdogMinMs = 100;
inline constexpr uint32_t kWatchdogMaxMs = 3'600'000;

class TScpiInstrument {
  public:
    using TTime = std::chrono::steady_clock::time_point;
    using TClock = std::function<TTime()>;

    // wait serves the status reads of a measurement, signals the self-test; held must stay
    // open while this lives.
    TScpiInstrument(TCliBench& held, TScpiConfig config, const TQuitSignalPipe& signals,
                    TWaitFunction wait, TClock clock);
    ~TScpiInstrument();
    TScpiInstrument(const TScpiInstrument&) = delete;
    TScpiInstrument& operator=(const TScpiInstrument&) = delete;

    void Connect(int id, std::string peer);
    // Runs every whole line the bytes complete; returns the replies to send.
    std::string Input(int id, std::string_view bytes);
    // The connection has gone: when it controlled the bench, the bench is released and off.
    void Disconnect(int id, const std::string& why);
    // The watchdog and the idle limit: the connections to close (their Disconnect done).
    std::vector<int> Check();
    // When Check must run next at the latest.
    TTime NextCheck() const;
    // The link to the programmer is lost: the server has nothing more to offer.
    bool LinkLost() const { return held_.LinkLost(); }
    size_t Connections() const { return sessions_.size(); }

    // WAVes ON asks for the waves: the server runs them (RunWaves), serving its clients
    // between cycles.
    bool WavesAsked() const { return wavesAsked_; }
    void RunWaves(const std::function<void()>& betweenCycles);

    // For the command tree.
    TCliBench& Held() { return held_; }
    TBench& Bench() { return held_.Bench(); }
    const TScpiConfig& Config() const { return config_; }
    // The setup the server was started with (--setup) and its limits, in force on the
    // bench since it was opened; nothing without one.
    const TSetup* Setup() const { return held_.Setup(); }
    const TSetupLimits* Limits() const { return held_.Limits(); }
    const TWaitFunction& Wait() const { return wait_; }
    const TQuitSignalPipe& Signals() const { return signals_; }
    // True when the session controls the bench now (taking control when nobody has it);
    // else queues -203 and returns false.
    bool TakeControl(TScpiSession& session);
    bool Controls(const TScpiSession& session) const { return controller_ == session.id; }
    void GiveUpControl(TScpiSession& session, const std::string& why);
    uint32_t WatchdogMs() const { return watchdogMs_; }
    void SetWatchdogMs(uint32_t ms) { watchdogMs_ = ms; }
    void AskForWaves() { wavesAsked_ = true; }
    // Released and off, as source asks for why; once the waves have stopped when they run.
    void ReleaseAndOff(TBenchSource source, const std::string& why);
    // The last fault report since the last question, and forgets it.
    uint8_t TakeLastFault();
    // Each refusal the bench tells while a command runs goes to that command's session.
    TScpiSession* Current() { return current_; }

  private:
    void Take(const TBenchEvent& event);
    void RunLine(TScpiSession& session, std::string_view line, std::string& replies);
    std::string Why(const std::string& what) const;

    TCliBench& held_;
    TScpiConfig config_;
    const TQuitSignalPipe& signals_;
    TWaitFunction wait_;
    TClock clock_;
    std::map<int, TScpiSession> sessions_;
    std::optional<int> controller_;
    uint32_t watchdogMs_;
    TScpiSession* current_ = nullptr;
    int listener_ = -1;
    bool wavesAsked_ = false;
    std::optional<std::pair<TBenchSource, std::string>> releaseAfterWaves_;
    uint8_t lastFault_ = 0;
};
