/*
 * Takes the offset from the tm_gmtoff that localtime_r fills in: 3600 for UTC+1.
 */
#include "platform/LocalTime.h"

#include <ctime>

int32_t UtcOffsetSecondsAt(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    std::tm local{};
    localtime_r(&seconds, &local);
    return static_cast<int32_t>(local.tm_gmtoff);
}
