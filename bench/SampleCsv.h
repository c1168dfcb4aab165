#pragma once
// Made-up readings written as File > Record... writes a CSV record (ReadingCsvRow's
// columns), for benchmarks and tests that open one.
#include "link/RecordingSample.h"

#include <cstdint>
#include <string>

// The record's time column for milliseconds since 1970, in local time.
std::string RecordLocalTime(int64_t unixMs);
// The row of one reading from the programmer with that serial number.
std::string SampleCsvRow(const TRecordingSample& sample, const std::string& serial);
