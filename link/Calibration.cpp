/*
 * Builds the request for the programmer's calibration memory, decodes the reply into calibration
 * points, and converts between raw readings, DAC codes and physical units. Each conversion draws a
 * straight line through two of the points with LinearMap. Readings take the raw value as x, while
 * the DAC conversions take volts as x and clamp the resulting code. Nothing is kept between calls,
 * so the caller holds the decoded TCalibration and passes it to each conversion.
 */
#include "link/Calibration.h"

#include "link/Protocol.h"

#include <cfenv>
#include <cmath>
#include <limits>

namespace {

constexpr int kCalibrationBlockLength = kCalibrationLastAddress - kCalibrationFirstAddress + 1;
// Each address costs six bytes to ask for and two to answer: 36 addresses give 216 and 72.
static_assert(kCalibrationRequestLength == kCalibrationBlockLength * 6);
static_assert(kCalibrationReplyLength == kCalibrationBlockLength * 2);

// Each field is a signed 16-bit little-endian value at its address.
struct TFieldAddress {
    int32_t TCalibration::*field;
    // The programmer's address of the low byte, not an offset into the block; the high byte is at
    // the next address.
    int address;
};
constexpr TFieldAddress kFieldAddresses[] = {
    {&TCalibration::CvppRaw0mA, 40}, {&TCalibration::CvppRaw100mA, 42},
    {&TCalibration::VddRaw0V, 48},   {&TCalibration::VddRaw5V, 50},
    {&TCalibration::VppRaw0V, 52},   {&TCalibration::VppRaw20V, 54},
    {&TCalibration::VddDac0V, 56},   {&TCalibration::VddDac5V, 58},
    {&TCalibration::VppDac0V, 60},   {&TCalibration::VppDac20V, 62},
};

constexpr int kDacMax = 4095;

// With 0 V at code 100 and 5 V at 3100, 2.5 V gives 1600. Codes outside 0 to 4095 end at the
// nearer limit.
int32_t VoltsToDac(int32_t dacAt0V, long double fullScaleVolts, int32_t dacAtFullScale,
                   float volts) {
    const long double code = LinearMap(0, dacAt0V, fullScaleVolts, dacAtFullScale, volts);
    // Only the low 32 bits of the rounded code reach the clamp.
    const auto low32 = static_cast<int32_t>(std::llrintl(code));
    return ClampInt(0, kDacMax, low32);
}

} // namespace

std::array<uint8_t, kCalibrationRequestLength> CalibrationRequest() {
    std::array<uint8_t, kCalibrationRequestLength> request{};
    uint8_t* out = request.data();
    // Ascending order matters: the decoder takes reply pair i as the byte at address 32 + i.
    for (int address = kCalibrationFirstAddress; address <= kCalibrationLastAddress; ++address) {
        EncodeWord(rwMemAddress, static_cast<uint8_t>(address), 0, out);
        out[5] = opMemRead;
        out += 6;
    }
    return request;
}

bool DecodeCalibrationReply(const uint8_t reply[kCalibrationReplyLength],
                            TCalibration& calibration) {
    // Gathered in full before any field is written, so an invalid pair leaves the caller's
    // calibration untouched.
    uint8_t memory[kCalibrationBlockLength];
    for (int i = 0; i < kCalibrationBlockLength; ++i) {
        if (!MemReplyValid(reply[2 * i], reply[2 * i + 1]))
            return false;
        memory[i] = MemReplyByte(reply[2 * i], reply[2 * i + 1]);
    }
    for (const TFieldAddress& entry : kFieldAddresses) {
        const int offset = entry.address - kCalibrationFirstAddress;
        // The narrowing brings the sign back: bytes F6 FF join to 65526, which becomes -10.
        // Address 40 is read from offsets 8 and 9.
        const auto value = static_cast<int16_t>(memory[offset] | (memory[offset + 1] << 8));
        calibration.*entry.field = value;
    }
    return true;
}

// Gives y at x on the line through both points, extrapolating beyond them; NaN when the points
// share an x or the arithmetic faults.
long double LinearMap(long double x1, long double y1, long double x2, long double y2,
                      long double x) {
    constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
    constexpr int kFaults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;
    if (x2 == x1)
        return kNaN;
    // Faults are masked, so only the flags tell that one happened. The volatile copies
    // keep the arithmetic between clearing the flags and testing them.
    volatile long double in[] = {x1, y1, x2, y2, x};
    // Flags are sticky, so one raised by earlier code would otherwise turn a good result into NaN.
    std::feclearexcept(kFaults);
    const long double slope = (in[3] - in[1]) / (in[2] - in[0]);
    volatile long double result = slope * (in[4] - in[0]) + in[1];
    if (std::fetestexcept(kFaults))
        return kNaN;
    return result;
}

// The upper bound is tested last, so it wins if lo is above hi.
int32_t ClampInt(int32_t lo, int32_t hi, int32_t value) {
    if (value < lo)
        value = lo;
    if (value > hi)
        value = hi;
    return value;
}

// With 0 mA at raw 10 and 100 mA at raw 510, raw 260 gives 50 mA.
float CvppRawToMilliamps(const TCalibration& calibration, int32_t raw) {
    return static_cast<float>(
        LinearMap(calibration.CvppRaw0mA, 0, calibration.CvppRaw100mA, 100, raw));
}

float VddRawToVolts(const TCalibration& calibration, int32_t raw) {
    return static_cast<float>(LinearMap(calibration.VddRaw0V, 0, calibration.VddRaw5V, 5, raw));
}

float VppRawToVolts(const TCalibration& calibration, int32_t raw) {
    return static_cast<float>(LinearMap(calibration.VppRaw0V, 0, calibration.VppRaw20V, 20, raw));
}

int32_t VddVoltsToDac(const TCalibration& calibration, float volts) {
    return VoltsToDac(calibration.VddDac0V, 5, calibration.VddDac5V, volts);
}

int32_t VppVoltsToDac(const TCalibration& calibration, float volts) {
    return VoltsToDac(calibration.VppDac0V, 20, calibration.VppDac20V, volts);
}
