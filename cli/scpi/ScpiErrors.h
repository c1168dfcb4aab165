#pragma once
// The error queue of one instrument connection: first in, first out, bounded. When it is
// full the newest entry gives way to -350 "Queue overflow", so a controller that never
// reads it still learns that errors were lost. The standard's negative codes, and the
// programmer's own faults as positive codes (docs/scpi.md lists them).
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// The standard codes this instrument gives.
struct TScpiCode {
    enum : int {
        NoError = 0,
        CommandError = -100,
        InvalidCharacter = -101,
        SyntaxError = -102,
        InvalidSeparator = -103,
        DataTypeError = -104,
        ParameterNotAllowed = -108,
        MissingParameter = -109,
        MnemonicTooLong = -112,
        UndefinedHeader = -113,
        HeaderSuffixOutOfRange = -114,
        NumericDataError = -120,
        InvalidSuffix = -131,
        SuffixNotAllowed = -138,
        IllegalCharacterData = -141,
        ExecutionError = -200,
        CommandProtected = -203,
        SettingsConflict = -221,
        DataOutOfRange = -222,
        HardwareError = -240,
        HardwareMissing = -241,
        SelfTestFailed = -330,
        QueueOverflow = -350,
        InputBufferOverrun = -363,
        // The programmer's own.
        FaultReport = 201,     // the programmer reported a fault; the bench answered it
        LinkLost = 202,        // a write or read failed: the programmer is closed
        NoStatusReply = 203,   // a measurement got no status reply in time
        WatchdogExpired = 204, // the controller was silent too long: released and off
        SequenceStopped = 205, // a setup's power-up or power-down stopped at a step
        ProgrammerBack = 206,  // the programmer came back (--reconnect): everything is off
        OtherProgrammer = 207, // another programmer is attached instead: left alone
    };
};

// The standard text of a code ("Data out of range"); "Device-specific error" for others.
const char* ScpiErrorText(int code);

// The class a code counts in for the event status register.
enum class TScpiErrorClass { None, Command, Execution, DeviceSpecific, Query };
TScpiErrorClass ScpiErrorClassOf(int code);

struct TScpiError {
    int code = TScpiCode::NoError;
    std::string detail; // after the standard text, following a ';'
};

// -222,"Data out of range;VDD level 9000 mV is outside 1800 to 5500 mV"
std::string ScpiErrorReply(const TScpiError& error);

class TScpiErrorQueue {
  public:
    static constexpr size_t kCapacity = 16;

    void Push(int code, std::string detail = {});
    // The oldest, or 0,"No error".
    TScpiError Pop();
    void Clear() { queue_.clear(); }
    size_t Size() const { return queue_.size(); }
    bool Empty() const { return queue_.empty(); }

  private:
    std::deque<TScpiError> queue_;
};
