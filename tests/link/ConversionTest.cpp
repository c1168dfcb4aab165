/*
 * Checks the arithmetic between raw readings, volts, milliamps and DAC codes. A straight line
 * through two calibration points does the mapping. Readings come back as floats without limits,
 * while DAC codes are rounded and then clamped to 0..4095. A line that cannot be computed gives
 * NaN for a reading.
 */
#include "link/Calibration.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// The arguments are x0, y0, x1, y1 and x. In the third check, 510 lies halfway from 10 to 1010, so
// the result is halfway from 0 to 5.
TEST(LinkLinearMap, ComputesInExtendedPrecision) {
    EXPECT_EQ(LinearMap(0, 0, 3, 1, 1), 1.0L / 3.0L);
    // Holds only where long double is wider than double: the quotient rounded to double first has
    // already lost bits.
    EXPECT_NE(LinearMap(0, 0, 3, 1, 1), static_cast<long double>(1.0 / 3.0));
    EXPECT_EQ(LinearMap(10, 0, 1010, 5, 510), 2.5L);
    EXPECT_EQ(LinearMap(0, -100, 5, 5000, 5), 5000.0L);
    EXPECT_EQ(LinearMap(2, 7, 4, 3, 10), -9.0L); // falling line, x past both points
}

TEST(LinkLinearMap, FaultsGiveQuietNaN) {
    EXPECT_TRUE(std::isnan(LinearMap(300, 0, 300, 5, 300)));
    EXPECT_TRUE(std::isnan(LinearMap(0, 0, 0, 0, 0)));
    // The slope overflows: infinity without the fault test.
    EXPECT_TRUE(std::isnan(LinearMap(0, 0, 1e-4000L, 1e4000L, 1)));
    // Here the slope of 2e4000 still fits; multiplying it by x overflows.
    EXPECT_TRUE(std::isnan(LinearMap(0, -1e4000L, 1, 1e4000L, 1e4000L)));
}

// Floating-point exception flags stay set until cleared, so the map must not take flags left by
// earlier code for a fault of its own.
TEST(LinkLinearMap, EarlierFlagsDoNotCount) {
    std::feraiseexcept(FE_OVERFLOW | FE_DIVBYZERO | FE_INVALID);
    EXPECT_EQ(LinearMap(0, 0, 5, 5, 2), 2.0L);
}

TEST(LinkClampInt, Limits) {
    struct TCase {
        int32_t lo, hi, value, result;
    };
    const TCase cases[] = {
        {0, 4095, 100, 100},
        {0, 4095, 0, 0},
        {0, 4095, 4095, 4095},
        {0, 4095, -1, 0},
        {0, 4095, 4096, 4095},
        {0, 4095, kInt32Min, 0},
        {0, 4095, kInt32Max, 4095},
        // Crossed limits: the upper one is applied last.
        {10, 5, 7, 5},
        {10, 5, 0, 5},
        {10, 5, 20, 5},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClampInt(c.lo, c.hi, c.value), c.result)
            << c.lo << ".." << c.hi << " " << c.value;
}

// Every field distinct, so a conversion that takes a wrong field shows.
const TCalibration kCalibration{100, 600, 10, 1010, 20, 820, 0, 5, 40, 4040};

TEST(LinkConversions, ReadingsThroughTheirOwnPoints) {
    EXPECT_EQ(CvppRawToMilliamps(kCalibration, 350), 50.0f);
    EXPECT_EQ(CvppRawToMilliamps(kCalibration, 100), 0.0f);
    EXPECT_EQ(VddRawToVolts(kCalibration, 510), 2.5f);
    EXPECT_EQ(VddRawToVolts(kCalibration, 1010), 5.0f);
    // Below the zero point the line simply goes on: (0 - 10) / 1000 * 5 is -0.05, with no clamp at
    // 0 V.
    EXPECT_EQ(VddRawToVolts(kCalibration, 0), -0.05f);
    EXPECT_EQ(VppRawToVolts(kCalibration, 420), 10.0f);
    EXPECT_EQ(VppRawToVolts(kCalibration, 1023), static_cast<float>(1003.0L / 40.0L));
    const TCalibration thirds{0, 0, 0, 3, 0, 0, 0, 0, 0, 0};
    // The exact result is rounded to float once, at the end.
    EXPECT_EQ(VddRawToVolts(thirds, 1), static_cast<float>(5.0L / 3.0L));
}

// This record maps 0..5 V to codes 0..5, so volts equal the unrounded code and the halves are
// exact ties: 2.5 goes down to 2, 3.5 up to 4.
TEST(LinkConversions, DacCodesRoundTiesToEven) {
    const std::pair<float, int32_t> vdd[] = {
        {0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {3.5f, 4}, {4.5f, 4}, {2.6f, 3}, {2.4f, 2}, {5.0f, 5},
    };
    for (const auto& [volts, code] : vdd)
        EXPECT_EQ(VddVoltsToDac(kCalibration, volts), code) << volts << " V";
    EXPECT_EQ(VppVoltsToDac(kCalibration, 10.0f), 2040);
    EXPECT_EQ(VppVoltsToDac(kCalibration, 20.0f), 4040);
    EXPECT_EQ(VppVoltsToDac(kCalibration, 0.0f), 40);
}

TEST(LinkConversions, DacCodesAreClamped) {
    // From -100 to 5000 over 5 V is 1020 codes per volt: 0 V gives -100, clamped to 0, and 0.1 V
    // gives -100 + 102 = 2.
    const TCalibration wide{0, 0, 0, 0, 0, 0, -100, 5000, -100, 5000};
    EXPECT_EQ(VddVoltsToDac(wide, 0.0f), 0);
    EXPECT_EQ(VddVoltsToDac(wide, 5.0f), 4095);
    EXPECT_EQ(VddVoltsToDac(wide, 0.1f), 2);
    EXPECT_EQ(VppVoltsToDac(wide, 20.0f), 4095);
    EXPECT_EQ(VppVoltsToDac(wide, 0.0f), 0);
    // Only the low 32 bits of the rounded code are clamped: 2^32 + 512 gives 512.
    EXPECT_EQ(VddVoltsToDac(kCalibration, 4294967808.0f), 512);
    // -2^32 + 512 has the same low 32 bits; clamping the full value would give 0 here and 4095
    // above.
    EXPECT_EQ(VddVoltsToDac(kCalibration, -4294966784.0f), 512);
}

TEST(LinkConversions, AllZeroRecord) {
    const TCalibration zero{};
    for (int32_t raw : {0, 1, 512, 1023}) {
        EXPECT_TRUE(std::isnan(VddRawToVolts(zero, raw))) << raw;
        EXPECT_TRUE(std::isnan(VppRawToVolts(zero, raw))) << raw;
        EXPECT_TRUE(std::isnan(CvppRawToMilliamps(zero, raw))) << raw;
    }
    // For DAC codes the x points are fixed voltages, which stay apart even in a zero record. The
    // line is flat at 0 and no NaN arises.
    for (float volts : {0.0f, 1.8f, 5.5f, 20.0f}) {
        EXPECT_EQ(VddVoltsToDac(zero, volts), 0) << volts;
        EXPECT_EQ(VppVoltsToDac(zero, volts), 0) << volts;
    }
    // Equal points fail even when they are not zero and the reading lies exactly on them.
    const TCalibration equalPoints{7, 7, 300, 300, 9, 9, 0, 0, 0, 0};
    EXPECT_TRUE(std::isnan(VddRawToVolts(equalPoints, 300)));
    EXPECT_TRUE(std::isnan(VppRawToVolts(equalPoints, 9)));
    EXPECT_TRUE(std::isnan(CvppRawToMilliamps(equalPoints, 7)));
}

} // namespace
