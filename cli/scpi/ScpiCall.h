#pragma once
// What a command of the tree gets when it runs (TScpiCall), how the tree lists it
// (TScpiCommand), and the parameters and answers the commands share: levels in their
// units, booleans, pins and the choices of a setting.
#include "cli/scpi/ScpiInstrument.h"
#include "cli/scpi/ScpiParser.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TScpiCall {
    TScpiInstrument& instrument;
    TScpiSession& session;
    const TScpiUnit& unit;
    std::vector<std::string>& answers;

    TBench& Bench() { return instrument.Bench(); }
    const std::string& Parameter(size_t i) const { return unit.parameters[i]; }
    bool HasParameter(size_t i) const { return unit.parameters.size() > i; }
    void Answer(std::string text) { answers.push_back(std::move(text)); }
    void Fail(int code, std::string detail = {}) { session.Error(code, std::move(detail)); }
};

using TScpiHandler = void (*)(TScpiCall& call);

struct TScpiCommand {
    const char* pattern; // "SOURce:VDD[:LEVel]"; a query ends in '?'
    bool changes;        // needs control of the bench
    size_t minParameters;
    size_t maxParameters;
    TScpiHandler run;
};

// The commands of each part of the tree, in the order the documentation lists them.
const std::vector<TScpiCommand>& ScpiCommonCommands();
const std::vector<TScpiCommand>& ScpiBenchCommands();

std::string ScpiUpper(std::string text);
// Thousandths as a decimal, exactly: 3300 mV is "3.300" V.
std::string ScpiThousandths(int32_t thousandths);
// A measured value; SCPI's not-a-number when the calibration cannot convert.
std::string ScpiMeasured(double value, int decimals);
const char* ScpiSupplyName(TSupply supply);

// Each queues the error and gives nothing when the parameter is none of its kind.
// A level for the supply, in mV: a number in volts (or with its unit), MIN, MAX or DEF.
std::optional<int32_t> ScpiLevelParameter(TScpiCall& call, TSupply supply, const std::string& text);
std::optional<bool> ScpiBooleanParameter(TScpiCall& call, size_t i);
// The first parameter as a pin letter, or ALL (-1) when all is allowed.
std::optional<int> ScpiPinParameter(TScpiCall& call, bool allowAll);

// A setting's choices as SCPI words, each with its code, in the order a query lists them.
struct TScpiChoice {
    uint8_t code;
    const char* pattern; // "YELLow": either form
};
using TScpiChoices = std::array<TScpiChoice, 3>;
inline constexpr TScpiChoices kLevelChoices{{{kDriveZ, "Z"}, {kDriveLow, "0"}, {kDriveHigh, "1"}}};
inline constexpr TScpiChoices kPullChoices{
    {{kPullNone, "NONE"}, {kPullDown, "DOWN"}, {kPullUp, "UP"}}};
inline constexpr TScpiChoices kLedChoices{{{0, "NONE"}, {1, "YELLow"}, {2, "RED"}}};

std::string ScpiChoiceWord(const TScpiChoices& choices, int code);
std::optional<uint8_t> ScpiChoiceParameter(TScpiCall& call, size_t i, const TScpiChoices& choices);
