#include "platform/LocalTime.h"

#include <ctime>

// No tm_gmtoff here: the local calendar time read back as if it were UTC is ahead of the
// moment by the offset.
int32_t UtcOffsetSecondsAt(int64_t unixSeconds) {
    const time_t seconds = static_cast<time_t>(unixSeconds);
    std::tm local{};
    if (localtime_s(&local, &seconds) != 0)
        return 0;
    return static_cast<int32_t>(_mkgmtime(&local) - seconds);
}
