/*
 * Prepares the programs' paths and environments, and reads the simulator's trace afterwards. The
 * trace file is made first and its path handed to TesterEnvironment. A caller takes TraceLength
 * before a run and passes it to CountStatusRequests, so that earlier runs in the same file are not
 * counted.
 */
#include "TesterRun.h"

#include "link/Protocol.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

std::string TesterProgram() {
    return ZORVA_BENCH_TESTER;
}
std::string MinimalWindowProgram() {
    return ZORVA_BENCH_MINIMAL_WINDOW;
}

TEnvironment CommonEnvironment() {
    TEnvironment env;
    std::string path = ZORVA_BENCH_SIM_DIR;
    // The simulator's directory goes first so that its libraries win over installed ones. An empty
    // variable is skipped, as a trailing colon would add the working directory to the search.
    if (const char* existing = std::getenv("LD_LIBRARY_PATH"); existing && *existing)
        path += std::string(":") + existing;
    env.emplace_back("LD_LIBRARY_PATH", path);
    if (!std::getenv("DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        env.emplace_back("QT_QPA_PLATFORM", "offscreen");
    return env;
}

TEnvironment TesterEnvironment(const std::string& traceFile) {
    TEnvironment env = CommonEnvironment();
    env.emplace_back("ZORVA_SIM_TRACE", traceFile);
    return env;
}

std::string NewTraceFile(const char* label) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/zorva-bench-" + label + "-" +
                       std::to_string(getpid()) + ".trace";
    std::ofstream(path, std::ios::trunc);
    return path;
}

int64_t TraceLength(const std::string& traceFile) {
    std::ifstream in(traceFile, std::ios::ate | std::ios::binary);
    return in ? static_cast<int64_t>(in.tellg()) : 0;
}

int CountStatusRequests(const std::string& traceFile, int64_t from) {
    // Builds the whole trace line of a successful write, each byte as a space and two hex digits
    // (10 gives " 0A"). Lines must match it exactly, so longer writes that contain the request do
    // not count.
    std::string request = "FT_Write";
    for (uint8_t b : kStatusRequest) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", b);
        request += hex;
    }
    request += " -> 0";
    std::ifstream in(traceFile);
    in.seekg(from);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line == request;
    return count;
}
