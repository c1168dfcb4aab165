/*
 * Turns environment variables into one Settings value. Plain strings, the device list and the
 * timing mode are read with getenv directly; the other settings go through Variable, which hands
 * the text to a parser and takes an empty optional as a rejection. Rejected text is reported on
 * stderr and the setting keeps its default, so bad input does not stop the program. The device
 * list drops just its bad entries, while one bad entry in a list of stuck or shorted pins rejects
 * that whole list.
 */
#include "Environment.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zsim {
namespace {

// The type T sets the range: 256 is rejected for uint8_t instead of wrapping to 0.
template <typename T> std::optional<T> ParseNumber(std::string_view text, int base) {
    // from_chars does not accept a 0x prefix itself, even in base 16.
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Comparing end with the end of the text rejects trailing characters, so "12ms" is not read as
    // 12.
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "0x.." is hexadecimal, anything else decimal.
template <typename T> std::optional<T> ParseAnyBase(std::string_view text) {
    bool hex = text.starts_with("0x") || text.starts_with("0X");
    return ParseNumber<T>(text, hex ? 16 : 10);
}

// Gives one part more than there are separators: "a,,b" yields "a", "" and "b", and an empty text
// yields one empty part. The parts point into text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != text.npos; at = text.find(separator, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// "VID:PID:SERIAL[:closed]", IDs in hexadecimal.
std::optional<DeviceEntry> ParseDevice(std::string_view text) {
    std::vector<std::string_view> fields = Split(text, ':');
    if (fields.size() < 3 || fields.size() > 4)
        return std::nullopt;
    // Parsing as uint16_t rejects IDs above FFFF, although DeviceEntry stores them in 32 bits.
    auto vid = ParseNumber<uint16_t>(fields[0], 16);
    auto pid = ParseNumber<uint16_t>(fields[1], 16);
    if (!vid || !pid || (fields.size() == 4 && fields[3] != "closed"))
        return std::nullopt;
    // Three fields mean the device can be opened. With four, the check above has made sure that
    // the last one is "closed".
    return DeviceEntry{*vid, *pid, std::string(fields[2]), fields.size() == 3};
}

std::vector<DeviceEntry> ParseDevices(std::string_view text) {
    std::vector<DeviceEntry> devices;
    // Without this, Split would yield one empty entry and it would be reported as bad.
    if (text.empty())
        return devices;
    for (std::string_view entry : Split(text, ',')) {
        // The entry is a view into the whole list with no terminator of its own, so the message
        // prints it by length.
        if (auto device = ParseDevice(entry))
            devices.push_back(*device);
        else
            std::fprintf(stderr, "zorva-sim: ignoring device entry \"%.*s\"\n", int(entry.size()),
                         entry.data());
    }
    return devices;
}

// A decimal fraction, finite and not negative.
std::optional<double> ParseAmount(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
    if (error != std::errc() || end != text.data() + text.size() || text.empty() ||
        !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

// A pin by its letter, D C I L P R S T in either case.
std::optional<int> ParsePin(char letter) {
    constexpr std::string_view kLetters = "DCILPRST";
    // The position in kLetters is the pin number, so 'c' gives 1. The cast matters because toupper
    // is undefined for negative char values.
    size_t at = kLetters.find(char(std::toupper(static_cast<unsigned char>(letter))));
    return at == kLetters.npos ? std::nullopt : std::optional<int>(int(at));
}

// "D0,T1": a pin letter and the level it is stuck at; a pin at most once.
std::optional<std::vector<StuckPin>> ParseStuckPins(std::string_view text) {
    std::vector<StuckPin> stuck;
    if (text.empty())
        return stuck;
    unsigned listed = 0;
    for (std::string_view entry : Split(text, ',')) {
        std::optional<int> pin = entry.size() == 2 ? ParsePin(entry[0]) : std::nullopt;
        // An entry of the wrong length has no pin, so the test stops before reading entry[1].
        // listed has one bit per pin seen: "D0,T1" makes it 0x01, then 0x81, while in "D0,D1" the
        // second D finds bit 0 set and the list is rejected.
        if (!pin || (entry[1] != '0' && entry[1] != '1') || (listed >> *pin & 1))
            return std::nullopt;
        listed |= 1u << *pin;
        stuck.push_back({*pin, entry[1] - '0'});
    }
    return stuck;
}

// "D-C,I-L": pairs of two different pins.
std::optional<std::vector<PinShort>> ParseShorts(std::string_view text) {
    std::vector<PinShort> shorts;
    if (text.empty())
        return shorts;
    for (std::string_view entry : Split(text, ',')) {
        if (entry.size() != 3 || entry[1] != '-')
            return std::nullopt;
        std::optional<int> pin = ParsePin(entry[0]);
        std::optional<int> otherPin = ParsePin(entry[2]);
        // "D-C" becomes pins 0 and 1; "D-d" names one pin twice and is rejected.
        if (!pin || !otherPin || *pin == *otherPin)
            return std::nullopt;
        shorts.push_back({*pin, *otherPin});
    }
    return shorts;
}

// A set variable that parse rejects is reported and left out.
template <typename Parse>
auto Variable(const char* name, Parse parse) -> decltype(parse(std::string_view())) {
    // An unset variable returns quietly. One set to an empty text still goes to the parser, which
    // accepts it for the pin lists but rejects it for numbers.
    const char* text = std::getenv(name);
    if (!text)
        return std::nullopt;
    auto value = parse(std::string_view(text));
    if (!value)
        std::fprintf(stderr, "zorva-sim: ignoring %s=\"%s\"\n", name, text);
    return value;
}

template <typename T> std::optional<T> NumberVariable(const char* name) {
    return Variable(name, ParseAnyBase<T>);
}

// Gain and offset fall back separately, so a rejected gain becomes 1.0 while a valid offset still
// counts.
SupplyError SupplyErrorVariables(const char* gainName, const char* offsetName) {
    return {Variable(gainName, ParseAmount).value_or(1.0),
            NumberVariable<int>(offsetName).value_or(0)};
}

// "1" or "sleep": calls take their modelled time; "count": it is only added up.
TimingMode TimingVariable() {
    const char* text = std::getenv("ZORVA_SIM_USB_TIMING");
    // A string_view must not be built from a null pointer, so unset is treated as empty, which
    // means Off.
    std::string_view mode = text ? text : "";
    if (mode.empty() || mode == "0")
        return TimingMode::Off;
    if (mode == "1" || mode == "sleep")
        return TimingMode::Sleep;
    if (mode == "count")
        return TimingMode::Count;
    std::fprintf(stderr, "zorva-sim: ignoring ZORVA_SIM_USB_TIMING=\"%s\"\n", text);
    return TimingMode::Off;
}

std::optional<std::chrono::milliseconds> MillisecondsVariable(const char* name) {
    auto count = NumberVariable<uint64_t>(name);
    // Unset stays distinct from an explicit 0.
    return count ? std::optional(std::chrono::milliseconds(*count)) : std::nullopt;
}

ReplugSettings ReplugVariables() {
    ReplugSettings replug;
    replug.unplugAfterPolls = NumberVariable<uint64_t>("ZORVA_SIM_UNPLUG_AFTER");
    replug.unplugAfterWrites = NumberVariable<uint64_t>("ZORVA_SIM_UNPLUG_AFTER_WRITES");
    replug.unplugAfter = MillisecondsVariable("ZORVA_SIM_UNPLUG_AFTER_MS");
    replug.replugAfter = MillisecondsVariable("ZORVA_SIM_REPLUG_AFTER_MS");
    // The check is needed because a null pointer cannot be assigned as a string.
    if (const char* serial = std::getenv("ZORVA_SIM_REPLUG_SERIAL"))
        replug.replugSerial = serial;
    return replug;
}

} // namespace

// The names are repeated by hand from the functions that read them, so a new variable has to be
// added in both places.
const std::vector<const char*>& EnvironmentVariables() {
    static const std::vector<const char*> names{
        "ZORVA_SIM_DEVICES",       "ZORVA_SIM_TRACE",       "ZORVA_SIM_INPUTS",
        "ZORVA_SIM_BUTTON",        "ZORVA_SIM_FAULT",       "ZORVA_SIM_FAULT_AFTER",
        "ZORVA_SIM_UNPLUG_AFTER",  "ZORVA_SIM_STUCK",       "ZORVA_SIM_SHORT",
        "ZORVA_SIM_VDD_GAIN",      "ZORVA_SIM_VDD_OFFSET_MV", "ZORVA_SIM_VPP_GAIN",
        "ZORVA_SIM_VPP_OFFSET_MV", "ZORVA_SIM_VPP_LOAD_MA", "ZORVA_SIM_USB_TIMING",
        "ZORVA_SIM_UNPLUG_AFTER_WRITES", "ZORVA_SIM_UNPLUG_AFTER_MS", "ZORVA_SIM_REPLUG_AFTER_MS",
        "ZORVA_SIM_REPLUG_SERIAL"};
    return names;
}

Settings ReadEnvironment() {
    Settings settings;
    // Set but empty gives an empty list, hence no devices, whereas unset leaves the optional
    // empty.
    if (const char* devices = std::getenv("ZORVA_SIM_DEVICES"))
        settings.devices = ParseDevices(devices);
    if (const char* trace = std::getenv("ZORVA_SIM_TRACE"))
        settings.tracePath = trace;
    if (const char* inputs = std::getenv("ZORVA_SIM_INPUTS"))
        settings.pinInputs = inputs;
    // Any nonzero number counts as pressed.
    settings.buttonPressed = NumberVariable<int>("ZORVA_SIM_BUTTON").value_or(0) != 0;
    settings.fault = NumberVariable<uint8_t>("ZORVA_SIM_FAULT");
    settings.faultAfterPolls = NumberVariable<uint64_t>("ZORVA_SIM_FAULT_AFTER").value_or(0);
    settings.replug = ReplugVariables();
    settings.stuckPins =
        Variable("ZORVA_SIM_STUCK", ParseStuckPins).value_or(std::vector<StuckPin>{});
    settings.shorts = Variable("ZORVA_SIM_SHORT", ParseShorts).value_or(std::vector<PinShort>{});
    // The order is fixed by the array: VDD at index 0, VPP at index 1.
    settings.supplyErrors = {SupplyErrorVariables("ZORVA_SIM_VDD_GAIN", "ZORVA_SIM_VDD_OFFSET_MV"),
                             SupplyErrorVariables("ZORVA_SIM_VPP_GAIN", "ZORVA_SIM_VPP_OFFSET_MV")};
    // No fallback here, so a load of 0 stays distinct from no setting.
    settings.vppLoadMilliamps = Variable("ZORVA_SIM_VPP_LOAD_MA", ParseAmount);
    settings.usbTiming = TimingVariable();
    return settings;
}

} // namespace zsim
