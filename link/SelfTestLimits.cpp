/*
 * Keeps the self-test's fixed limits in one table and works out from them how far a supply reading
 * may lie from its set level. The tolerance adds a fixed part, a part that grows with the level
 * and the converters' step size. The last comes from the calibration, so two programmers can get
 * different windows for the same level.
 */
#include "link/SelfTestLimits.h"

#include <cmath>
#include <limits>

const std::array<TSelfTestLimitRow, 7> kSelfTestLimits{{
    {TSelfTestLimit::VddAbsolute, 0.050, "V",
     "the DAC and ADC reference and the calibration points' own error: a few tens of mV"},
    {TSelfTestLimit::VddRelative, 0.02, "of the level",
     "gain error of the output stage and the ADC's divider, 1 % each"},
    {TSelfTestLimit::VppAbsolute, 0.150, "V",
     "VPP comes from a boost stage with a coarser ADC range (about 21 mV a count)"},
    {TSelfTestLimit::VppRelative, 0.02, "of the level",
     "gain error of the boost stage and the ADC's divider, 1 % each"},
    {TSelfTestLimit::CvppNoLoad, 5.0, "mA",
     "the programmer's own divider draws about 2 mA; a target or a leak draws more"},
    {TSelfTestLimit::VddOff, 0.10, "V", "an output switched off reads ground plus the absolute "
                                        "tolerance twice over"},
    {TSelfTestLimit::VppOff, 0.30, "V", "as for VDD, with VPP's absolute tolerance"},
}};

// Searches by enum value, so the order of the rows is free. A limit without a row gives NaN, so
// each enumerator needs one.
double SelfTestLimit(TSelfTestLimit limit) {
    for (const TSelfTestLimitRow& row : kSelfTestLimits)
        if (row.limit == limit)
            return row.value;
    return std::numeric_limits<double>::quiet_NaN();
}

namespace {

// The converters' resolution through the calibration: one ADC count and half a DAC
// code, in volts.
double Resolution(const TCalibration& c, TSupply supply) {
    const bool vdd = supply == TSupply::Vdd;
    // Subtracting the conversion of raw 0 removes a constant offset and leaves the volts of one
    // count.
    const double adcCount = vdd ? VddRawToVolts(c, 1) - VddRawToVolts(c, 0)
                                : VppRawToVolts(c, 1) - VppRawToVolts(c, 0);
    const double fullScale = vdd ? 5 : 20;
    const double dacCode = static_cast<double>(
        LinearMap(vdd ? c.VddDac0V : c.VppDac0V, 0, vdd ? c.VddDac5V : c.VppDac20V, fullScale, 1) -
        LinearMap(vdd ? c.VddDac0V : c.VppDac0V, 0, vdd ? c.VddDac5V : c.VppDac20V, fullScale, 0));
    // The magnitudes keep a calibration that runs downwards from shrinking the tolerance.
    return std::fabs(adcCount) + std::fabs(dacCode) / 2;
}

} // namespace

double SupplyTolerance(const TCalibration& c, TSupply supply, int32_t millivolts) {
    const bool vdd = supply == TSupply::Vdd;
    const double absolute =
        SelfTestLimit(vdd ? TSelfTestLimit::VddAbsolute : TSelfTestLimit::VppAbsolute);
    const double relative =
        SelfTestLimit(vdd ? TSelfTestLimit::VddRelative : TSelfTestLimit::VppRelative);
    // For VDD at 1800 mV this is 0.050 + 0.02 x 1.8 = 0.086 V before the resolution is added.
    return absolute + relative * millivolts / 1000.0 + Resolution(c, supply);
}
