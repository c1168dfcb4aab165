#pragma once
// What a recording file holds, whatever its format: samples of the eight pin lanes and
// the three supplies' readings at their wall-clock times, and the events among them
// (fault reports, changes of a setting). Both front ends make them from the bench's
// readings; every writer and reader of a recording speaks only these.
#include "link/BenchEvent.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

enum class TLane : uint8_t { Low, High, NotRead };

struct TRecordingSample {
    int64_t unixMs = 0;
    // NotRead: the tester drove the pin (or ran the waves), so nothing was read there.
    std::array<TLane, kPinCount> lanes{};
    // NaN: no value (the calibration could not convert it, or VPP was off).
    float vddVolts = 0;
    float vppVolts = 0;
    float cvppMilliamps = 0;
    bool operator==(const TRecordingSample&) const = default;
};

struct TRecordingEvent {
    enum class TKind : uint8_t { Fault, Change };
    int64_t unixMs = 0;
    TKind kind = TKind::Change;
    std::string text;
    bool operator==(const TRecordingEvent&) const = default;
};

// The channel names a recording gives the pins: the letters, or a setup's pin names
// where it has them. Made fit for every format: no spaces, commas or '='.
struct TRecordingChannels {
    std::array<std::string, kPinCount> pins;
};
TRecordingChannels PinLetterChannels();
// names[n] empty: the pin's letter.
TRecordingChannels NamedChannels(const std::array<std::string, kPinCount>& names);
inline constexpr const char* kVddChannel = "VDD_V";
inline constexpr const char* kVppChannel = "VPP_V";
inline constexpr const char* kCvppChannel = "CVPP_mA";

// Bit n set when pin n's level is read: the bench does not drive it and no waves run.
uint8_t ReadPinsMask(const TBenchState& state);

// A clean reading as a sample, with the settings it was read under (VPP and CVPP have
// no value while VPP is off); nothing for a fault report, which is an event.
std::optional<TRecordingSample> SampleOfReading(int64_t unixMs, const TReading& reading,
                                                const TBenchState& state);
// A fault report's event: every fault it reports, by name.
std::optional<TRecordingEvent> FaultEventOfReading(int64_t unixMs, const TReading& reading);

// Unix milliseconds of an IsoTimestamp text; nothing when the text is not one.
std::optional<int64_t> UnixMsOfIsoTimestamp(const std::string& text);
