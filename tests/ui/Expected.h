#pragma once
// Byte sequences the tests expect, spelled out rather than built with the encoders
// under test.
#include "ExpectedBytes.h"
#include "FormFixture.h"

inline constexpr size_t kCalibrationRequestSize = 216;

inline constexpr uint32_t kProgrammerVid = 0xA600;
inline constexpr uint32_t kProgrammerPid = 0xA003;
// The simulator's default programmer, serial "A6041234".
inline constexpr const char* kDefaultSerialLabel = "ZORVA SN: 041234";
inline constexpr const char* kNotConnectedLabel = "ZORVA SN: Not connected";
