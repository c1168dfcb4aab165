/*
 * Turns bench readings into the samples and events of a recording, makes its channel names, and
 * converts timestamp text back to Unix milliseconds. A reading yields a value from just one of
 * SampleOfReading and FaultEventOfReading, divided by isFaultReport, so a caller can try one and
 * then the other. The functions share no state and need no order of calls.
 */
#include "link/RecordingSample.h"

#include "link/StatusReply.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Replaces character by character, so the length stays: "data in,0" becomes "data_in_0".
std::string ChannelName(std::string name) {
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == ',' || c == '=' || c == '\n' || c == '\r')
            c = '_';
    return name;
}

bool ReadNumber(const std::string& text, size_t at, size_t digits, int64_t& value) {
    if (at + digits > text.size())
        return false;
    const char* begin = text.data() + at;
    const auto [end, error] = std::from_chars(begin, begin + digits, value);
    // Parsing stops at the first character that does not fit, so the end is checked as well: "1x"
    // would otherwise pass as 1.
    return error == std::errc{} && end == begin + digits;
}

// Days from 1970-01-01 to a civil date, proleptic Gregorian.
int64_t DaysOfCivil(int64_t year, int64_t month, int64_t day) {
    // The year is counted from March, which puts the leap day at its end; January and February
    // therefore belong to the year before.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too, which plain integer division would not do, so yearOfEra
    // stays within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 shifts the zero to 1970-01-01. That date
    // traces as year 1969, era 4, yearOfEra 369, dayOfYear 306 and dayOfEra 135080; 4 * 146097 +
    // 135080 is 719468, which leaves 0.
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

TRecordingChannels PinLetterChannels() {
    TRecordingChannels channels;
    for (int pin = 0; pin < kPinCount; ++pin)
        channels.pins[pin] = std::string(1, kPinLetters[pin]);
    return channels;
}

TRecordingChannels NamedChannels(const std::array<std::string, kPinCount>& names) {
    TRecordingChannels channels = PinLetterChannels();
    for (int pin = 0; pin < kPinCount; ++pin)
        if (!names[pin].empty())
            channels.pins[pin] = ChannelName(names[pin]);
    return channels;
}

uint8_t ReadPinsMask(const TBenchState& state) {
    if (state.waves)
        return 0;
    uint8_t read = 0;
    // With only pins 0 and 3 left at kDriveZ the mask is 0x09.
    for (int pin = 0; pin < kPinCount; ++pin)
        if (state.settings.pins[pin].drive == kDriveZ)
            read = static_cast<uint8_t>(read | (1u << pin));
    return read;
}

std::optional<TRecordingSample> SampleOfReading(int64_t unixMs, const TReading& reading,
                                                const TBenchState& state) {
    if (reading.status.isFaultReport)
        return std::nullopt;
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    TRecordingSample sample;
    sample.unixMs = unixMs;
    const uint8_t read = ReadPinsMask(state);
    for (int pin = 0; pin < kPinCount; ++pin)
        sample.lanes[pin] = !((read >> pin) & 1)          ? TLane::NotRead
                            : reading.status.PinHigh(pin) ? TLane::High
                                                          : TLane::Low;
    const bool vppOn = state.settings.vppOn;
    // Unlike VPP, the VDD reading is kept whether or not the supply is on.
    sample.vddVolts = reading.vddVolts;
    sample.vppVolts = vppOn ? reading.vppVolts : kNone;
    sample.cvppMilliamps = vppOn ? reading.cvppMilliamps : kNone;
    return sample;
}

std::optional<TRecordingEvent> FaultEventOfReading(int64_t unixMs, const TReading& reading) {
    if (!reading.status.isFaultReport)
        return std::nullopt;
    std::string text;
    for (const std::string& name : FaultBitNames(reading.status.faultCode))
        text += (text.empty() ? "" : ", ") + name;
    return TRecordingEvent{unixMs, TRecordingEvent::TKind::Fault, text};
}

std::optional<int64_t> UnixMsOfIsoTimestamp(const std::string& text) {
    // 2026-12-15T10:50:39.123+01:00
    if (text.size() != 29 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' ||
        (text[23] != '+' && text[23] != '-') || text[26] != ':')
        return std::nullopt;
    int64_t year, month, day, hour, minute, second, ms, offsetHours, offsetMinutes;
    if (!ReadNumber(text, 0, 4, year) || !ReadNumber(text, 5, 2, month) ||
        !ReadNumber(text, 8, 2, day) || !ReadNumber(text, 11, 2, hour) ||
        !ReadNumber(text, 14, 2, minute) || !ReadNumber(text, 17, 2, second) ||
        !ReadNumber(text, 20, 3, ms) || !ReadNumber(text, 24, 2, offsetHours) ||
        !ReadNumber(text, 27, 2, offsetMinutes))
        return std::nullopt;
    // Second 60 is let through for a leap second and comes out as the start of the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const int64_t offsetMs =
        (offsetHours * 60 + offsetMinutes) * 60'000 * (text[23] == '-' ? -1 : 1);
    const int64_t localMs =
        ((DaysOfCivil(year, month, day) * 24 + hour) * 60 + minute) * 60'000 + second * 1000 + ms;
    // The text gives local time, so a positive offset is subtracted: 10:50:39.123+01:00 has an
    // offsetMs of 3600000 and becomes 09:50:39.123 UTC.
    return localMs - offsetMs;
}
