#pragma once
#include <cstdint>

// Local time's offset from UTC at a moment (seconds since 1970, UTC), in seconds east:
// the offset in force then, daylight saving time included.
int32_t UtcOffsetSecondsAt(int64_t unixSeconds);
