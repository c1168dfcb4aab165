#pragma once
// What the bench tells: every change of a setting at the moment it is written (what, from
// what to what, who asked and why), every request it refused and why, every reading once
// decoded, every fault, the connection opening and closing, and each failure of the link.
// One event type for every follower (an event log, a recorder of readings, a chart, an
// instrument port's error queue), each taking the fields it needs.
#include "link/BenchRules.h"
#include "link/ReadingRecord.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Everything the operator can set: the supplies and pins of TBenchSettings, the LED and
// the waves.
struct TBenchState {
    TBenchSettings settings;
    int led = 0; // 0 none, 1 yellow, 2 red
    bool waves = false;
    bool operator==(const TBenchState&) const = default;
};

// One setting of the bench.
struct TBenchSetting {
    enum class TKind { VddOn, VddLevel, VppOn, VppLevel, PinLevel, PinPull, Led, Waves };
    TKind kind = TKind::VddOn;
    int pin = 0; // PinLevel, PinPull
    bool operator==(const TBenchSetting&) const = default;
};

TBenchSetting SupplyOnSetting(TSupply supply);
TBenchSetting SupplyLevelSetting(TSupply supply);
// Every setting, in the order changes found together are told: the supplies, pins D to T,
// the LED, the waves.
const std::vector<TBenchSetting>& AllBenchSettings();
// A setting's value as a number: 0 or 1 for a switch, millivolts for a level, the drive or
// pull code for a pin, the LED colour.
int32_t SettingValue(const TBenchState& state, TBenchSetting setting);
void SetSettingValue(TBenchState& state, TBenchSetting setting, int32_t value);

// Who asked for a change.
enum class TBenchSource {
    Operator, // a person or a script through a front end
    Rule,     // the bench's own rules: the VPP/P interlock, the start of a connection, ...
    Fault,    // the answer to a fault report
    SelfTest,
    Shutdown, // the end of the session: everything released and off
};
const char* SourceName(TBenchSource source); // "operator", "rule", ...

struct TSettingChange {
    TBenchSetting setting;
    int32_t from = 0;
    int32_t to = 0;
    TBenchSource source = TBenchSource::Operator;
    std::string why; // empty for the operator's own change
};

// A request the bench refused before writing anything.
struct TRefusal {
    TBenchSetting setting;
    int32_t value = 0;  // what was asked for
    std::string reason; // names the limit: "VDD level 9000 mV is outside 1800 to 5500 mV"
};

enum class TBenchEventKind {
    Connected,    // a programmer was brought up
    Closed,       // the connection closed; failure says when a failed link closed it
    Changed,      // change
    Refused,      // refusal
    Reading,      // a status reply (a fault report too): reading
    Fault,        // a fault report, every bit named: faultCode
    FaultCleared, // the fault report's clearing goes out: faultCode
    Reset,        // the programmer's reset word goes out (the end of a shutdown)
    LinkFailed,   // failure; text is the operator's message
    Step,         // a step of a sequence (a power-up) starts, or the sequence stopped
    Reconnect,    // the wait for a programmer that went away: reconnect
};

// What the wait for a programmer that went away has come to.
enum class TReconnectNews {
    Disconnected,    // the link failed: the programmer is gone or not answering
    Waiting,         // searching for it (at most once a second)
    Back,            // the same programmer, brought up with everything released and off
    OtherProgrammer, // a programmer with another serial is attached; it is left alone
    StoppedWaiting,  // the wait ended without it (asked to stop, or out of time)
};

struct TReconnectEvent {
    TReconnectNews news = TReconnectNews::Disconnected;
    std::string serial; // the awaited programmer's; for OtherProgrammer, the other one's
};

struct TBenchEvent {
    TBenchEventKind kind = TBenchEventKind::Changed;
    std::chrono::system_clock::time_point time;
    std::string serial; // "A6041234": the programmer's, or the last one's
    // The settings once the event has happened; for a reading, those it was read under.
    TBenchState state;
    // In the operator's words, as the event log writes it; empty for a reading.
    std::string text;
    std::optional<TSettingChange> change;
    std::optional<TRefusal> refusal;
    std::optional<TReading> reading;
    uint8_t faultCode = 0;
    std::optional<TLinkFailure> failure;
    std::optional<TReconnectEvent> reconnect;
};
