#pragma once
// The D2XX status values the simulator answers with.
#include <cstdint>

namespace zsim {

inline constexpr uint32_t kOk = 0;
inline constexpr uint32_t kInvalidHandle = 1;
inline constexpr uint32_t kDeviceNotFound = 2;
inline constexpr uint32_t kDeviceNotOpened = 3;
inline constexpr uint32_t kIoError = 4;
inline constexpr uint32_t kInvalidParameter = 6;

} // namespace zsim
