#pragma once
// One timestamped reading of a programmer, as every recorder writes it: CSV (a header
// line and one row per reading), a JSON object, or a fixed-width table row. Numbers
// use '.' whatever the locale.
#include "link/Calibration.h"
#include "link/Json.h"
#include "link/StatusReply.h"

#include <chrono>
#include <cstdint>
#include <string>

struct TReading {
    std::string time;   // IsoTimestamp
    std::string serial; // SerialText
    TStatusReply status;
    // Through the calibration; NaN when it cannot convert. Not used for a fault report.
    float vddVolts = 0;
    float vppVolts = 0;
    float cvppMilliamps = 0;
};

TReading MakeReading(const TStatusReply& status, const TCalibration& calibration,
                     std::string serial, std::string time);

// "2026-12-15T10:50:39.123+01:00": the local time with milliseconds and its UTC offset.
std::string IsoTimestamp(int64_t unixMilliseconds, int32_t utcOffsetSeconds);
std::string LocalIsoTimestamp(std::chrono::system_clock::time_point when);

// Columns: time, serial, the eight pin levels, button, VDD V, VPP V, CVPP mA, fault. A
// fault report leaves the pins, button and readings empty and names the fault.
std::string ReadingCsvHeader();
std::string ReadingCsvRow(const TReading& reading);
// A fault report's row, by the names of its faults.
std::string FaultCsvRow(const std::string& time, const std::string& serial, const std::string& fault);
TJson ReadingJsonObject(const TReading& reading);
std::string ReadingJson(const TReading& reading);
std::string ReadingTableHeader();
std::string ReadingTableRow(const TReading& reading);
