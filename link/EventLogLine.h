#pragma once
// One line of the event log, as every front end writes it: the local time with
// milliseconds, the programmer's serial (or "no programmer"), and what happened.
// "2026-12-15T14:02:03.123+01:00  A6041234  VPP switched off: pin P driven to 1". The
// serial stands on every line, so that the lines of testers sharing one log tell which
// programmer each is about.
#include <chrono>
#include <optional>
#include <string>

struct TBenchEvent;

// What a line says in place of a serial when no programmer is open.
inline constexpr const char* kNoProgrammer = "no programmer";

std::string EventLogLine(std::chrono::system_clock::time_point time, const std::string& serial,
                         const std::string& text);
// A bench event as its line; nothing for a reading, which the log leaves to a recorder.
std::optional<std::string> BenchEventLogLine(const TBenchEvent& event);
// Said once, where the operator looks, when the log's file cannot take a line.
std::string EventLogUnwritableWords(const std::string& error);
