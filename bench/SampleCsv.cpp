/*
 * Copies a made-up sample into a TReading and lets ReadingCsvRow format it, so that no column
 * layout is repeated here.
 */
#include "SampleCsv.h"

#include "link/ReadingRecord.h"

#include <chrono>

std::string RecordLocalTime(int64_t unixMs) {
    return LocalIsoTimestamp(std::chrono::system_clock::time_point(std::chrono::milliseconds(unixMs)));
}

std::string SampleCsvRow(const TRecordingSample& sample, const std::string& serial) {
    TReading reading;
    reading.time = RecordLocalTime(sample.unixMs);
    reading.serial = serial;
    // Only High sets a bit: Low and NotRead leave it alone, so the row cannot tell them apart.
    for (int pin = 0; pin < kPinCount; ++pin)
        if (sample.lanes[pin] == TLane::High)
            reading.status.pinLevels = static_cast<uint8_t>(reading.status.pinLevels | 1 << pin);
    reading.vddVolts = sample.vddVolts;
    reading.vppVolts = sample.vppVolts;
    reading.cvppMilliamps = sample.cvppMilliamps;
    return ReadingCsvRow(reading);
}
