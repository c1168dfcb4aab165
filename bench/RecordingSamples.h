#pragma once
// Made-up readings for long recordings: one a poll, 53 to 148 ms apart (100 ms on
// average), lanes that toggle at different rates, pin P driven now and then, supplies
// with a count or two of ADC noise (in no pattern), VPP switched off for a while each hour, and a change
// of a setting every minute. Each is a function of its number alone.
#include "link/RecordingSample.h"

#include <cstdint>
#include <optional>

inline constexpr int64_t kRecordingStartMs = 1'797'000'000'000;
inline constexpr int64_t kReadingsPerHour = 36'000;

TRecordingSample MadeUpSample(int64_t n);
// The change made just before reading n, if any.
std::optional<TRecordingEvent> MadeUpEvent(int64_t n);
