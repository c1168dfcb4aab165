/*
 * Turns a decoded status reply into a timestamped reading and writes it as CSV, JSON or a table
 * row. MakeReading does the calibration once, so the three formats start from the same volts and
 * milliamperes. Each writer branches on isFaultReport: a fault report shows its fault and leaves
 * the measured values blank or null. The timestamp is computed arithmetically from Unix
 * milliseconds and a UTC offset.
 */
#include "link/ReadingRecord.h"

#include "link/BenchRules.h"
#include "link/FixedText.h"
#include "platform/LocalTime.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Millivolt and hundredth-of-a-milliampere steps: finer than one ADC count of any
// channel, so no reading loses a digit it has.
constexpr int kVoltDecimals = 3;
constexpr int kMilliampDecimals = 2;

// Rounds toward minus infinity where C++ division rounds toward zero: -1 ms over 1000 gives -1,
// not 0. Times before 1970 thus land in the right second and day, with a remainder that is never
// negative.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    const int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

std::string FaultText(const TReading& reading) {
    return reading.status.isFaultReport ? FaultName(reading.status.faultCode) : std::string{};
}

} // namespace

// The conversions run for a fault report too; the writers below then ignore the results.
TReading MakeReading(const TStatusReply& status, const TCalibration& calibration,
                     std::string serial, std::string time) {
    TReading reading;
    reading.time = std::move(time);
    reading.serial = std::move(serial);
    reading.status = status;
    reading.vddVolts = VddRawToVolts(calibration, status.vddRaw);
    reading.vppVolts = VppRawToVolts(calibration, status.vppRaw);
    reading.cvppMilliamps = CvppRawToMilliamps(calibration, status.cvppRaw);
    return reading;
}

std::string IsoTimestamp(int64_t unixMilliseconds, int32_t utcOffsetSeconds) {
    // Shifting by the offset first lets the rest of the arithmetic read local date and time as if
    // they were UTC.
    const int64_t localMs = unixMilliseconds + int64_t{utcOffsetSeconds} * 1000;
    const int64_t days = FloorDiv(localMs, 86'400'000);
    const int64_t msOfDay = localMs - days * 86'400'000;
    // Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
    const int64_t z = days + 719468;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Years here start on 1
    // March, which puts the leap day at the end.
    const int64_t era = FloorDiv(z, 146097);
    const int64_t dayOfEra = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 cannot run into the next year
    // early.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Month index from March = 0. For 15 December dayOfYear is 289, so mp is 1447 / 153 = 9; 275
    // days precede that month, giving day 15 and month 12.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year that began the year before, hence the
    // added one.
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // The sign is printed separately, so the split works on the magnitude: -12600 s is 210
    // minutes, written -03:30. Odd seconds are dropped.
    const int32_t offsetMinutes = std::abs(utcOffsetSeconds) / 60;
    char text[128];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lld%c%02d:%02d",
                  static_cast<long long>(year), static_cast<long long>(month),
                  static_cast<long long>(day), static_cast<long long>(msOfDay / 3'600'000),
                  static_cast<long long>(msOfDay / 60'000 % 60),
                  static_cast<long long>(msOfDay / 1000 % 60), static_cast<long long>(msOfDay % 1000),
                  utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

std::string LocalIsoTimestamp(std::chrono::system_clock::time_point when) {
    const int64_t ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    // Asks for the offset in force at that moment, not now, so daylight saving follows the
    // reading's own time.
    return IsoTimestamp(ms, UtcOffsetSecondsAt(FloorDiv(ms, 1000)));
}

std::string ReadingCsvHeader() {
    std::string header = "time,serial";
    for (char letter : kPinLetters)
        (header += ',') += letter;
    return header + ",button,vdd_v,vpp_v,cvpp_ma,fault";
}

std::string ReadingCsvRow(const TReading& reading) {
    std::string row = reading.time + "," + reading.serial;
    const TStatusReply& status = reading.status;
    if (status.isFaultReport)
        return FaultCsvRow(reading.time, reading.serial, FaultText(reading));
    for (int pin = 0; pin < kPinCount; ++pin)
        row += status.PinHigh(pin) ? ",1" : ",0";
    row += status.buttonPressed ? ",1" : ",0";
    row += "," + FixedText(reading.vddVolts, kVoltDecimals);
    row += "," + FixedText(reading.vppVolts, kVoltDecimals);
    row += "," + FixedText(reading.cvppMilliamps, kMilliampDecimals);
    // The closing comma leaves an empty fault field, keeping the row as wide as the header.
    return row + ",";
}

std::string FaultCsvRow(const std::string& time, const std::string& serial,
                        const std::string& fault) {
    // The commas stand for the eight pins, the button and the three readings, all empty. A column
    // added to ReadingCsvHeader needs one more here as well as a value in ReadingCsvRow.
    return time + "," + serial + ",,,,,,,,,,,,," + fault;
}

TJson ReadingJsonObject(const TReading& reading) {
    TJson json{{"time", reading.time}, {"serial", reading.serial}};
    const TStatusReply& status = reading.status;
    // Both branches set the same keys, with null for what does not apply, so a consumer need not
    // test whether a key exists.
    if (status.isFaultReport) {
        for (const char* key : {"pins", "button", "vdd_v", "vpp_v", "cvpp_ma"})
            json[key] = nullptr;
        json["fault"] = FaultText(reading);
        json["fault_code"] = status.faultCode;
        return json;
    }
    TJson pins = TJson::object();
    for (int pin = 0; pin < kPinCount; ++pin)
        pins[std::string(1, kPinLetters[pin])] = status.PinHigh(pin) ? 1 : 0;
    json["pins"] = std::move(pins);
    json["button"] = status.buttonPressed;
    json["vdd_v"] = JsonDecimal(reading.vddVolts, kVoltDecimals);
    json["vpp_v"] = JsonDecimal(reading.vppVolts, kVoltDecimals);
    json["cvpp_ma"] = JsonDecimal(reading.cvppMilliamps, kMilliampDecimals);
    json["fault"] = nullptr;
    json["fault_code"] = nullptr;
    return json;
}

std::string ReadingJson(const TReading& reading) {
    return JsonText(ReadingJsonObject(reading));
}

namespace {

// Header and rows share one layout, so the columns line up by construction.
constexpr const char* kTableLayout = "%-30s %-9s %-8s  %-7s %7s %7s %8s  %s";

// A row without a fault would otherwise end in the layout's separating spaces.
std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

} // namespace

std::string ReadingTableHeader() {
    char header[160];
    std::snprintf(header, sizeof header, kTableLayout, "time", "serial", "DCILPRST", "button",
                  "VDD V", "VPP V", "CVPP mA", "fault");
    return TrimmedRight(header);
}

std::string ReadingTableRow(const TReading& reading) {
    const TStatusReply& status = reading.status;
    // On a fault report the pins, button and numbers become empty strings; the layout still pads
    // them, which keeps the fault under its heading.
    const bool clean = !status.isFaultReport;
    std::string pins;
    for (int pin = 0; clean && pin < kPinCount; ++pin)
        pins += status.PinHigh(pin) ? '1' : '0';
    const std::string button = clean ? (status.buttonPressed ? "pressed" : "-") : "";
    const auto number = [clean](float value, int decimals) {
        return clean ? FixedText(value, decimals) : std::string{};
    };
    char row[200];
    // Layout widths are minimums: a longer value pushes the later columns right, and snprintf cuts
    // the row at 199 characters.
    std::snprintf(row, sizeof row, kTableLayout, reading.time.c_str(), reading.serial.c_str(),
                  pins.c_str(), button.c_str(), number(reading.vddVolts, kVoltDecimals).c_str(),
                  number(reading.vppVolts, kVoltDecimals).c_str(),
                  number(reading.cvppMilliamps, kMilliampDecimals).c_str(),
                  FaultText(reading).c_str());
    return TrimmedRight(row);
}
