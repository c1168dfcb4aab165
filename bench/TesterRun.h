#pragma once
// Starting the real tester against the simulator, and the minimal window program the
// same way, for the benchmarks that measure whole processes.
#include "ChildProcess.h"

#include <cstdint>
#include <string>

std::string TesterProgram();
std::string MinimalWindowProgram();

// The variables both programs start with: the simulator on the library path, and the
// off-screen platform when there is no display.
TEnvironment CommonEnvironment();
// The same, and the simulator's call trace written to this file.
TEnvironment TesterEnvironment(const std::string& traceFile);

// A fresh, empty file for a simulator trace.
std::string NewTraceFile(const char* label);
// The file's current length: a position to count from.
int64_t TraceLength(const std::string& traceFile);
// The status requests the tester wrote after that position.
int CountStatusRequests(const std::string& traceFile, int64_t from);
