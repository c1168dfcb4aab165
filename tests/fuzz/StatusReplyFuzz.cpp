// One status reply from end to end, as a poll tick handles it: decoding, the fault
// classification, the conversions through an arbitrary calibration record, and the
// fixed-point display of the readings.
// Input: the 9 reply bytes, then the ten calibration points (signed 16-bit,
// little-endian, in the record's order), then 4 bytes taken as a requested voltage.
#include "FuzzCheck.h"
#include "link/Calibration.h"
#include "link/StatusReply.h"
#include "ui/widgets/FloatFormat.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr size_t kReplyLength = 9;
constexpr size_t kCalibrationBytes = 20;
constexpr size_t kVoltsBytes = 4;
// The readings are shown with 2 decimals, VDD at precision 3 and VPP and CVPP at 4.
constexpr int kDecimals = 2;

TCalibration CalibrationFromBytes(const uint8_t* bytes) {
    int32_t points[10];
    for (int i = 0; i < 10; ++i)
        points[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    TCalibration c;
    c.CvppRaw0mA = points[0];
    c.CvppRaw100mA = points[1];
    c.VddRaw0V = points[2];
    c.VddRaw5V = points[3];
    c.VppRaw0V = points[4];
    c.VppRaw20V = points[5];
    c.VddDac0V = points[6];
    c.VddDac5V = points[7];
    c.VppDac0V = points[8];
    c.VppDac20V = points[9];
    return c;
}

int Reading(uint8_t high, uint8_t low) {
    return (high & 7) * 128 + (low & 0x7F);
}

void CheckFaultReport(uint8_t r8, const TStatusReply& status) {
    FUZZ_CHECK(status.faultCode == r8);
    const TFault fault = ClassifyFault(r8);
    if (r8 & 0x20)
        FUZZ_CHECK(fault == TFault::VddOvervoltage);
    else if (r8 & 0x02)
        FUZZ_CHECK(fault == TFault::VddOvercurrent);
    else if (r8 & 0x04)
        FUZZ_CHECK(fault == TFault::VppOvercurrent);
    else
        FUZZ_CHECK(fault == TFault::Other);
}

// The text as a number: sign, digits, the locale's separator and exponent 'E' only.
struct ShownNumber {
    bool negative = false;
    std::string integerDigits;
    std::string decimalDigits;
    bool hasSeparator = false;
    bool scientific = false;
    std::string exponentDigits;
    double value = 0;
};

bool IsDigits(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool Parse(const QString& text, ShownNumber& shown) {
    std::string rest = text.toStdString();
    const std::string separator = QLocale().decimalPoint().toStdString();
    if (!rest.empty() && rest[0] == '-') {
        shown.negative = true;
        rest.erase(0, 1);
    }
    const auto e = rest.find('E');
    if (e != std::string::npos) {
        shown.scientific = true;
        shown.exponentDigits = rest.substr(e + 1);
        rest.resize(e);
        if (!IsDigits(shown.exponentDigits))
            return false;
    }
    const auto at = rest.find(separator);
    shown.integerDigits = rest.substr(0, at);
    if (at != std::string::npos) {
        shown.hasSeparator = true;
        shown.decimalDigits = rest.substr(at + separator.size());
        if (!IsDigits(shown.decimalDigits))
            return false;
    }
    if (!IsDigits(shown.integerDigits))
        return false;
    const std::string plain = shown.integerDigits + "." + shown.decimalDigits +
                              (shown.scientific ? "e" + shown.exponentDigits : "");
    const auto [end, error] =
        std::from_chars(plain.data(), plain.data() + plain.size(), shown.value);
    if (error != std::errc{} || end != plain.data() + plain.size())
        return false;
    if (shown.negative)
        shown.value = -shown.value;
    return true;
}

// Significant digits past the precision are written as 0.
void CheckPrecision(const ShownNumber& shown, int precision) {
    const std::string digits = shown.integerDigits + shown.decimalDigits;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return;
    const auto past = first + static_cast<size_t>(precision);
    if (past < digits.size())
        FUZZ_CHECK(digits.find_first_not_of('0', past) == std::string::npos);
}

void CheckDisplay(double value, int precision) {
    const QString text = FloatToStrF(value, precision, kDecimals);
    FUZZ_CHECK(!text.isEmpty());
    if (!std::isfinite(value)) {
        for (const char* raw : {"nan", "inf"})
            FUZZ_CHECK(!text.contains(QLatin1String(raw), Qt::CaseInsensitive));
        return;
    }
    ShownNumber shown;
    FUZZ_CHECK(Parse(text, shown));
    // A '-' only in front of a value that is negative and not shown as zero.
    FUZZ_CHECK(shown.negative == (value < 0 && shown.value != 0));
    CheckPrecision(shown, precision);
    if (shown.scientific) {
        // Only when the integer part needs more digits than the precision allows.
        FUZZ_CHECK(std::stoi(shown.exponentDigits) >= precision);
        FUZZ_CHECK(shown.integerDigits.size() == 1 && shown.integerDigits != "0");
        FUZZ_CHECK(shown.decimalDigits.size() < static_cast<size_t>(precision));
        const double unit = std::pow(10.0, std::stoi(shown.exponentDigits) - precision + 1);
        FUZZ_CHECK(std::fabs(shown.value - value) <= unit / 2 * (1 + 1e-9));
        return;
    }
    FUZZ_CHECK(shown.hasSeparator && shown.decimalDigits.size() == kDecimals);
    const bool zeroInteger = shown.integerDigits == "0";
    FUZZ_CHECK(zeroInteger || shown.integerDigits[0] != '0');
    FUZZ_CHECK(zeroInteger || shown.integerDigits.size() <= static_cast<size_t>(precision));
    // Rounded to the precision's last digit or to the last decimal, whichever is coarser.
    const double magnitude = std::fabs(value);
    const int integerDigits =
        magnitude < 1 ? 0 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    const double unit =
        std::max(std::pow(10.0, -kDecimals), std::pow(10.0, integerDigits - precision));
    FUZZ_CHECK(std::fabs(shown.value - value) <= unit / 2 * (1 + 1e-9) + 1e-12);
}

// A reading through the line of two calibration points: NaN exactly when the line is
// undefined, else the line's value at the reading.
void CheckReading(float converted, int32_t x1, double y1, int32_t x2, double y2, int raw,
                  int precision) {
    FUZZ_CHECK(raw >= 0 && raw <= 1023);
    if (x1 == x2) {
        FUZZ_CHECK(std::isnan(converted));
    } else {
        const double expected = y1 + (y2 - y1) / (x2 - x1) * (raw - x1);
        FUZZ_CHECK(std::isfinite(converted));
        FUZZ_CHECK(std::fabs(converted - expected) <= 1e-6 * std::max(1.0, std::fabs(expected)));
    }
    CheckDisplay(converted, precision);
}

void CheckDac(int32_t code, int32_t dac0, double fullScale, int32_t dacFull, float volts) {
    FUZZ_CHECK(code >= 0 && code <= 4095);
    if (!std::isfinite(volts))
        return;
    const double exact = dac0 + (dacFull - dac0) / fullScale * volts;
    // Past 32 bits the code wraps before the clamp; only the range is certain then.
    if (std::fabs(exact) < 2e9)
        FUZZ_CHECK(std::fabs(code - std::clamp(exact, 0.0, 4095.0)) <= 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A separator other than '.', so a formatter that ignores the locale is caught.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kReplyLength + kCalibrationBytes + kVoltsBytes)
        return 0;
    const uint8_t* r = data;
    const TCalibration calibration = CalibrationFromBytes(data + kReplyLength);
    float volts = 0;
    std::memcpy(&volts, data + kReplyLength + kCalibrationBytes, sizeof volts);

    const TStatusReply status = DecodeStatusReply(r);
    FUZZ_CHECK(status.isFaultReport == ((r[8] & 0x80) != 0));
    if (status.isFaultReport) {
        CheckFaultReport(r[8], status);
    } else {
        for (int pin = 0; pin < 8; ++pin)
            FUZZ_CHECK(status.PinHigh(pin) == (((pin < 4 ? r[0] : r[1]) >> (pin % 4)) & 1));
        FUZZ_CHECK(status.buttonPressed == ((r[2] & 0x10) != 0));
        FUZZ_CHECK(status.vddRaw == Reading(r[3], r[4]));
        FUZZ_CHECK(status.vppRaw == Reading(r[5], r[6]));
        FUZZ_CHECK(status.cvppRaw == Reading(r[7], r[8]));
        const TCalibration& c = calibration;
        CheckReading(VddRawToVolts(c, status.vddRaw), c.VddRaw0V, 0, c.VddRaw5V, 5, status.vddRaw,
                     3);
        CheckReading(VppRawToVolts(c, status.vppRaw), c.VppRaw0V, 0, c.VppRaw20V, 20, status.vppRaw,
                     4);
        CheckReading(CvppRawToMilliamps(c, status.cvppRaw), c.CvppRaw0mA, 0, c.CvppRaw100mA, 100,
                     status.cvppRaw, 4);
    }
    CheckDac(VddVoltsToDac(calibration, volts), calibration.VddDac0V, 5, calibration.VddDac5V,
             volts);
    CheckDac(VppVoltsToDac(calibration, volts), calibration.VppDac0V, 20, calibration.VppDac20V,
             volts);
    return 0;
}
