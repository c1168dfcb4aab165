#pragma once
// Peak resident memory (KiB) as the kernel counts it (VmHWM); -1 when it cannot be read.
#include <string>

// From a process's status file (/proc/PID/status).
long PeakResidentKbIn(const std::string& statusFile);
// This process's.
long PeakResidentKb();
