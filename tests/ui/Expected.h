#pragma once
// Byte sequences the tests expect, spelled out rather than built with the encoders
// under test.
#include "FormFixture.h"

inline const TWrite kResetWord{0x21, 0x80, 0x80, 0x81, 0x90};
inline const TWrite kAllZBurstBytes{0x20, 0x80, 0x90, 0xA0, 0xF0};
inline const TWrite kAllPowerOff{0x21, 0x80, 0x80, 0x8B, 0x94};
inline const TWrite kVddOff{0x21, 0x80, 0x80, 0x83, 0x94};
inline const TWrite kVppOff{0x21, 0x80, 0x80, 0x89, 0x94};
inline const TWrite kErrorClear{0x21, 0x80, 0x80, 0x81, 0x92};
inline const TWrite kLedNone{0x21, 0x84, 0x82, 0x83, 0x91};
inline const TWrite kStatusRequestBytes{0x24, 0x2C, 0x16, 0x29, 0x80, 0x29, 0x81, 0x29, 0x83};
inline constexpr size_t kCalibrationRequestSize = 216;

inline constexpr uint32_t kProgrammerVid = 0xA600;
inline constexpr uint32_t kProgrammerPid = 0xA003;
// The simulator's default programmer, serial "A6041234".
inline constexpr const char* kDefaultSerialLabel = "ZORVA SN: 041234";
inline constexpr const char* kNotConnectedLabel = "ZORVA SN: Not connected";
