/*
 * Scans a process status file for the line labelled VmHWM and turns the number after the label
 * into a long.
 */
#include "PeakMemory.h"

#include <cstdlib>
#include <fstream>

long PeakResidentKbIn(const std::string& statusFile) {
    std::ifstream in(statusFile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

long PeakResidentKb() {
    return PeakResidentKbIn("/proc/self/status");
}
