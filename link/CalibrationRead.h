#pragma once
// Reading the programmer's calibration block over an open bridge device.
#include "bridge/D2xx.h"
#include "link/Calibration.h"

inline constexpr uint32_t kCalibrationTimeoutMs = 1000;

// Fills calibration only when the whole block arrived in time and every reply byte
// is valid; otherwise leaves it as it was.
bool ReadCalibration(TCalibration& calibration, FT_HANDLE handle);
