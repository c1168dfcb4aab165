#include "Environment.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace zsim {
namespace {

template <typename T> std::optional<T> ParseNumber(std::string_view text, int base) {
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X")))
        text.remove_prefix(2);
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// "0x.." is hexadecimal, anything else decimal.
template <typename T> std::optional<T> ParseAnyBase(std::string_view text) {
    bool hex = text.starts_with("0x") || text.starts_with("0X");
    return ParseNumber<T>(text, hex ? 16 : 10);
}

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
    auto vid = ParseNumber<uint16_t>(fields[0], 16);
    auto pid = ParseNumber<uint16_t>(fields[1], 16);
    if (!vid || !pid || (fields.size() == 4 && fields[3] != "closed"))
        return std::nullopt;
    return DeviceEntry{*vid, *pid, std::string(fields[2]), fields.size() == 3};
}

std::vector<DeviceEntry> ParseDevices(std::string_view text) {
    std::vector<DeviceEntry> devices;
    if (text.empty())
        return devices;
    for (std::string_view entry : Split(text, ',')) {
        if (auto device = ParseDevice(entry))
            devices.push_back(*device);
        else
            std::fprintf(stderr, "zorva-sim: ignoring device entry \"%.*s\"\n", int(entry.size()),
                         entry.data());
    }
    return devices;
}

template <typename T> std::optional<T> NumberVariable(const char* name) {
    const char* text = std::getenv(name);
    if (!text)
        return std::nullopt;
    auto value = ParseAnyBase<T>(text);
    if (!value)
        std::fprintf(stderr, "zorva-sim: ignoring %s=\"%s\"\n", name, text);
    return value;
}

// "1" or "sleep": calls take their modelled time; "count": it is only added up.
TimingMode TimingVariable() {
    const char* text = std::getenv("ZORVA_SIM_USB_TIMING");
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

} // namespace

Settings ReadEnvironment() {
    Settings settings;
    if (const char* devices = std::getenv("ZORVA_SIM_DEVICES"))
        settings.devices = ParseDevices(devices);
    if (const char* trace = std::getenv("ZORVA_SIM_TRACE"))
        settings.tracePath = trace;
    if (const char* inputs = std::getenv("ZORVA_SIM_INPUTS"))
        settings.pinInputs = inputs;
    settings.buttonPressed = NumberVariable<int>("ZORVA_SIM_BUTTON").value_or(0) != 0;
    settings.fault = NumberVariable<uint8_t>("ZORVA_SIM_FAULT");
    settings.faultAfterPolls = NumberVariable<uint64_t>("ZORVA_SIM_FAULT_AFTER").value_or(0);
    settings.unplugAfterPolls = NumberVariable<uint64_t>("ZORVA_SIM_UNPLUG_AFTER");
    settings.usbTiming = TimingVariable();
    return settings;
}

} // namespace zsim
