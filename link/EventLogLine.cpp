/*
 * Puts together the event log's lines, with two spaces between the fields, and the message for a
 * log that cannot be written.
 */
#include "link/EventLogLine.h"

#include "link/BenchEvent.h"
#include "link/ReadingRecord.h"

std::string EventLogLine(std::chrono::system_clock::time_point time, const std::string& serial,
                         const std::string& text) {
    return LocalIsoTimestamp(time) + "  " + (serial.empty() ? kNoProgrammer : serial) + "  " + text;
}

std::optional<std::string> BenchEventLogLine(const TBenchEvent& event) {
    // Callers must expect an empty result here and write no line for it.
    if (event.kind == TBenchEventKind::Reading)
        return std::nullopt;
    return EventLogLine(event.time, event.serial, event.text);
}

std::string EventLogUnwritableWords(const std::string& error) {
    return "the event log file cannot be written (" + error + ")";
}
