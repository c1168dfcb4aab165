#pragma once
// One line of the shell's input as a command, or a clear error. Parsing is pure and
// checks everything (pin names, levels in range, durations) before anything is sent,
// so bad input changes nothing on the programmer.
#include "link/Programmer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TShellCommand {
    enum class TKind {
        SupplyLevel, SupplySwitch, Pin, Pull, Led, Status, Wait, SelfTest,
        PowerUp, PowerDown, SetupShow, Help, Quit, Reconnect
    };
    TKind kind = TKind::Help;
    TSupply supply = TSupply::Vdd;
    int32_t millivolts = 0;
    bool on = false;
    int pin = 0;
    uint8_t drive = 0; // drive code
    uint8_t pull = 0;  // pull code
    int led = 0;       // 0 none, 1 yellow, 2 red
    uint32_t waitMs = 0;
    bool confirmed = false; // selftest --yes
};

struct TShellLine {
    bool blank = false; // empty or a comment (#): no reply
    std::optional<TShellCommand> command;
    std::string error;
};

inline constexpr size_t kMaxShellLineLength = 1024;
inline constexpr uint32_t kMaxShellWaitMs = 3'600'000;

TShellLine ParseShellLine(std::string_view line);
// The commands, one line each, for 'help' and error texts.
std::string ShellHelpText();
