#pragma once
// The self-test's limits and the tolerance of a supply check.
#include "link/Calibration.h"
#include "link/Programmer.h"

#include <array>
#include <cstdint>

// The limits, in one table; every supply tolerance also gets the resolution of the
// programmer's converters through its calibration (one ADC count, half a DAC code).
enum class TSelfTestLimit {
    VddAbsolute,
    VddRelative,
    VppAbsolute,
    VppRelative,
    CvppNoLoad,
    VddOff,
    VppOff,
};
struct TSelfTestLimitRow {
    TSelfTestLimit limit;
    double value;
    const char* unit;
    const char* reason;
};
extern const std::array<TSelfTestLimitRow, 7> kSelfTestLimits;
double SelfTestLimit(TSelfTestLimit limit);

// The half-width of a supply check's window at a level: absolute + relative x level +
// one ADC count and half a DAC code through the calibration, in volts.
double SupplyTolerance(const TCalibration& calibration, TSupply supply, int32_t millivolts);
