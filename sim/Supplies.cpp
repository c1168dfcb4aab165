/*
 * Turns DAC codes into volts and volts into ADC readings. A code passes backwards through the DAC
 * calibration line, then through the supply's output error, then forwards through the ADC line.
 * Nothing is cached, so a changed calibration word or error shows in the next reading.
 */
#include "Supplies.h"

#include "StreamCodes.h"

#include <algorithm>
#include <cmath>

namespace zsim {
namespace {

constexpr int kAdcMax = 1023;

// The value at x of the line through (0, y0) and (full, yFull), as the
// calibration points describe it.
double AlongLine(double x, double full, double y0, double yFull) {
    // With y0 100, yFull 900 and full 5, an x of 2.5 gives 500.
    return y0 + (yFull - y0) * x / full;
}

// The inverse: where along 0..full the line reaches y; 0 for a flat line.
double InverseLine(double y, double full, double y0, double yFull) {
    if (yFull == y0)
        return 0;
    return (y - y0) * full / (yFull - y0);
}

int ToReading(double raw) {
    // Rounds before limiting, so 1023.6 becomes 1024 and then 1023.
    return int(std::clamp(std::lround(raw), 0L, long(kAdcMax)));
}

double DacVolts(int code, double full, int16_t dac0, int16_t dacFull) {
    // A code that the line places below 0 V gives 0 V.
    return std::max(0.0, InverseLine(code, full, dac0, dacFull));
}

} // namespace

void Supplies::SetPower(uint8_t bits) {
    // 0x03 switches VDD on and 0x01 switches it off; 0x02 alone changes nothing.
    if (bits & kPowerVddSelect)
        vddOn_ = bits & kPowerVddState;
    if (bits & kPowerVppSelect)
        vppOn_ = bits & kPowerVppState;
}

void Supplies::Off() {
    vddOn_ = false;
    vppOn_ = false;
}

void Supplies::RestartLogic() {
    dac_.fill(0);
    Off();
}

// A switched-off supply gives 0 V whatever its error.
double Supplies::Output(int supply, double setVolts) const {
    const SupplyError& error = errors_[supply];
    // 5 V with gain 0.9 and offset -100 mV gives 4.4 V.
    return std::max(0.0, setVolts * error.gain + error.offsetMillivolts / 1000.0);
}

double Supplies::VddVolts(const Memory& memory) const {
    if (!vddOn_)
        return 0;
    return Output(0, DacVolts(dac_[0], 5, memory.Word(kVddDac0V), memory.Word(kVddDac5V)));
}

double Supplies::VppVolts(const Memory& memory) const {
    if (!vppOn_)
        return 0;
    return Output(1, DacVolts(dac_[1], 20, memory.Word(kVppDac0V), memory.Word(kVppDac20V)));
}

int Supplies::Reading(int channel, const Memory& memory) const {
    switch (channel) {
    case kAdcVdd:
        return ToReading(
            AlongLine(VddVolts(memory), 5, memory.Word(kVddRaw0V), memory.Word(kVddRaw5V)));
    case kAdcVpp:
        return ToReading(
            AlongLine(VppVolts(memory), 20, memory.Word(kVppRaw0V), memory.Word(kVppRaw20V)));
    case kAdcCvpp:
        // With VPP off the current is 0 mA, which still reads as the line's zero point, not
        // necessarily 0.
        return ToReading(AlongLine(vppOn_ ? vppLoadMilliamps_ : 0, 100, memory.Word(kCvppRaw0mA),
                                   memory.Word(kCvppRaw100mA)));
    default:
        return 0;
    }
}

} // namespace zsim
