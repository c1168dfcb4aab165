/*
 * Turns error codes into their texts, status classes and reply lines, and keeps each connection's
 * errors until they are read. A fault enters through Push as a code with an optional detail; Pop
 * hands out the oldest, and ScpiErrorReply joins code, text and detail into one quoted answer. The
 * class of a code depends on its number range alone, so a code can have a class without having an
 * entry in the text table.
 */
#include "cli/scpi/ScpiErrors.h"

#include <utility>

namespace {

struct TCodeText {
    int code;
    const char* text;
};

// A code added to TScpiCode needs a row here too, or its replies carry the fallback text.
constexpr TCodeText kTexts[] = {
    {TScpiCode::NoError, "No error"},
    {TScpiCode::CommandError, "Command error"},
    {TScpiCode::InvalidCharacter, "Invalid character"},
    {TScpiCode::SyntaxError, "Syntax error"},
    {TScpiCode::InvalidSeparator, "Invalid separator"},
    {TScpiCode::DataTypeError, "Data type error"},
    {TScpiCode::ParameterNotAllowed, "Parameter not allowed"},
    {TScpiCode::MissingParameter, "Missing parameter"},
    {TScpiCode::MnemonicTooLong, "Program mnemonic too long"},
    {TScpiCode::UndefinedHeader, "Undefined header"},
    {TScpiCode::HeaderSuffixOutOfRange, "Header suffix out of range"},
    {TScpiCode::NumericDataError, "Numeric data error"},
    {TScpiCode::InvalidSuffix, "Invalid suffix"},
    {TScpiCode::SuffixNotAllowed, "Suffix not allowed"},
    {TScpiCode::IllegalCharacterData, "Illegal character data"},
    {TScpiCode::ExecutionError, "Execution error"},
    {TScpiCode::CommandProtected, "Command protected"},
    {TScpiCode::SettingsConflict, "Settings conflict"},
    {TScpiCode::DataOutOfRange, "Data out of range"},
    {TScpiCode::HardwareError, "Hardware error"},
    {TScpiCode::HardwareMissing, "Hardware missing"},
    {TScpiCode::SelfTestFailed, "Self-test failed"},
    {TScpiCode::QueueOverflow, "Queue overflow"},
    {TScpiCode::InputBufferOverrun, "Input buffer overrun"},
    {TScpiCode::FaultReport, "Programmer fault report"},
    {TScpiCode::LinkLost, "Programmer link lost"},
    {TScpiCode::NoStatusReply, "No status reply"},
    {TScpiCode::WatchdogExpired, "Watchdog expired"},
    {TScpiCode::SequenceStopped, "Sequence stopped"},
    {TScpiCode::ProgrammerBack, "Programmer back"},
    {TScpiCode::OtherProgrammer, "Other programmer"},
};

// A reply is one line between double quotes: a quote inside is doubled, a control
// character becomes a space.
std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += "\"\"";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            quoted += ' ';
        else
            quoted += c;
    }
    return quoted + "\"";
}

} // namespace

const char* ScpiErrorText(int code) {
    for (const TCodeText& entry : kTexts)
        if (entry.code == code)
            return entry.text;
    return "Device-specific error";
}

// The hundreds decide: -113 is Command, -222 Execution, -350 and the positive 204 DeviceSpecific.
// Zero and anything from -500 down belong to no class.
TScpiErrorClass ScpiErrorClassOf(int code) {
    if (code <= -100 && code > -200)
        return TScpiErrorClass::Command;
    if (code <= -200 && code > -300)
        return TScpiErrorClass::Execution;
    if ((code <= -300 && code > -400) || code > 0)
        return TScpiErrorClass::DeviceSpecific;
    if (code <= -400 && code > -500)
        return TScpiErrorClass::Query;
    return TScpiErrorClass::None;
}

// Code 204 with the detail "released and off" gives 204,"Watchdog expired;released and off".
// Quoting comes last, so quotes and control characters in the detail are covered.
std::string ScpiErrorReply(const TScpiError& error) {
    std::string text = ScpiErrorText(error.code);
    if (!error.detail.empty())
        text += ";" + error.detail;
    return std::to_string(error.code) + "," + Quoted(text);
}

void TScpiErrorQueue::Push(int code, std::string detail) {
    // With 16 entries queued, the 17th is dropped and the 16th becomes the overflow mark; the 15
    // oldest stay. Further pushes only rewrite that mark, so the size never passes kCapacity.
    if (queue_.size() >= kCapacity) {
        queue_.back() = {TScpiCode::QueueOverflow, {}};
        return;
    }
    queue_.push_back({code, std::move(detail)});
}

TScpiError TScpiErrorQueue::Pop() {
    // A default error has code 0, so reading an empty queue is a normal answer, not a fault.
    if (queue_.empty())
        return {};
    TScpiError first = std::move(queue_.front());
    queue_.pop_front();
    return first;
}
