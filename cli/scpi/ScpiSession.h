#pragma once
// One client connection of the instrument port: its own error queue and event status
// register, its unfinished line, and when it last sent anything.
#include "cli/scpi/ScpiErrors.h"

#include <chrono>
#include <cstdint>
#include <string>

// The standard event status register's bits.
inline constexpr uint8_t kEsrOperationComplete = 0x01;
inline constexpr uint8_t kEsrQueryError = 0x04;
inline constexpr uint8_t kEsrDeviceError = 0x08;
inline constexpr uint8_t kEsrExecutionError = 0x10;
inline constexpr uint8_t kEsrCommandError = 0x20;
// The status byte's: the error queue holds something; the event status summary.
// While the programmer is gone and the server waits for it (--reconnect).
inline constexpr uint8_t kStbProgrammerGone = 0x02;
inline constexpr uint8_t kStbErrorQueue = 0x04;
inline constexpr uint8_t kStbEventSummary = 0x20;

struct TScpiSession {
    using TTime = std::chrono::steady_clock::time_point;

    int id = 0;
    std::string peer; // "127.0.0.1:40312"
    TScpiErrorQueue errors;
    uint8_t esr = 0;
    uint8_t ese = 0;
    std::string pending;   // bytes after the last whole line
    bool dropping = false; // inside a line too long to keep
    TTime lastInput{};

    // Queues the error and sets its class's bit in the event status register.
    void Error(int code, std::string detail = {});
    uint8_t StatusByte() const;
};
