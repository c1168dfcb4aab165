/*
 * Computes readings and setting changes from their number alone and keeps no state, so they can be
 * made in any order and repeat exactly. Both public functions take their time from TimeOf, so a
 * change carries the same millisecond as the reading it precedes. Numbers count up from 0.
 */
#include "RecordingSamples.h"

#include <cstdint>
#include <limits>

namespace {
// Readings 53 to 148 ms apart, repeating every 96 readings: 100.5 ms on average.
int64_t TimeOf(int64_t n) {
    const int64_t rounds = n / 96;
    // 37 shares no factor with 96, so a round meets each remainder from 0 to 95 once: 96 * 53 +
    // 4560 = 9648. Reading 97 is thus 9648 + 53 = 9701 ms after the start.
    int64_t time = kRecordingStartMs + rounds * 9648;
    for (int64_t k = rounds * 96; k < n; ++k)
        time += 53 + (k * 37) % 96;
    return time;
}
} // namespace

TRecordingSample MadeUpSample(int64_t n) {
    TRecordingSample sample;
    sample.unixMs = TimeOf(n);
    for (int pin = 0; pin < kPinCount; ++pin)
        sample.lanes[pin] = pin == 4 && n % 6000 < 300 ? TLane::NotRead
                            : ((n >> (pin + 2)) & 1)   ? TLane::High
                                                       : TLane::Low;
    // The first 3000 readings of each hour, about five minutes, have VPP off and NaN for both of
    // its values.
    const bool vppOn = n % kReadingsPerHour >= 3000;
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    // A count or two of noise either way, in no pattern deflate would find.
    const auto noise = [n](uint32_t salt, uint32_t counts) {
        uint32_t x = static_cast<uint32_t>(n) * 2654435761u + salt;
        x ^= x >> 15;
        x *= 2246822519u;
        x ^= x >> 13;
        return static_cast<float>(x % counts);
    };
    sample.vddVolts = 3.3f + 0.004f * noise(1, 3);
    sample.vppVolts = vppOn ? 12.0f + 0.01f * noise(2, 5) : kNone;
    sample.cvppMilliamps = vppOn ? 2.0f + 0.05f * noise(3, 7) : kNone;
    return sample;
}

std::optional<TRecordingEvent> MadeUpEvent(int64_t n) {
    if (n % 600 != 0)
        return std::nullopt;
    const int64_t minute = n / 600;
    return TRecordingEvent{TimeOf(n), TRecordingEvent::TKind::Change,
                           minute % 2 ? "VDD level 3300 mV" : "VDD level 3308 mV"};
}
