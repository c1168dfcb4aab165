// What waiting for a programmer that went away costs: zorva-cli monitor --reconnect after
// the simulator has unplugged the programmer for good, its CPU time against the wall
// time, and the device searches it makes per second, counted in the simulator's trace.
// Usage: bench_reconnect_wait [seconds]
#include "BenchReport.h"
#include "ChildProcess.h"
#include "IdleRun.h"
#include "TesterRun.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kSettleMs = 2000;

// Each search starts with the bridge library's device list.
int CountSearches(const std::string& traceFile, int64_t from) {
    std::ifstream in(traceFile);
    in.seekg(from);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.rfind("FT_CreateDeviceInfoList ", 0) == 0;
    return count;
}

} // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds < 1)
        Fail("seconds must be at least 1");
    const std::string trace = NewTraceFile("reconnect");
    const std::string recording = trace + ".vcd";
    TEnvironment environment = TesterEnvironment(trace);
    environment.emplace_back("ZORVA_SIM_UNPLUG_AFTER", "5");
    // The recording keeps standard output free for the results table.
    TChildProcess child(ZORVA_BENCH_CLI,
                        {"monitor", "--format", "vcd", "--output", recording, "--reconnect"},
                        environment);
    child.Idle(kSettleMs);
    if (child.Output().find("waiting for the programmer to come back") == std::string::npos) {
        child.Stop();
        Fail("the monitor is not waiting:\n" + child.Output());
    }
    const TIdleStretch stretch = MeasureIdleStretch(child, trace, seconds * 1000);
    const int searches = CountSearches(trace, stretch.traceMark);
    const bool ended = child.Stop();
    std::remove(trace.c_str());
    std::remove(recording.c_str());
    if (stretch.cpuMs < 0)
        Fail("no CPU time");
    if (!ended)
        Fail("did not end cleanly:\n" + child.Output());
    if (searches < 1)
        Fail("no search while waiting: the wait is not measured");
    const double cpuMs = stretch.cpuMs;
    const double wallS = stretch.wallMs / 1000;
    bool met = PrintResult({"Waiting for a programmer (monitor --reconnect): CPU time / wall time",
                            Figure(cpuMs, 1, "ms CPU"), Figure(wallS, 2, "s wall"),
                            cpuMs / (wallS * 1000), TGoal::AtMost, 0.01, true});
    met = PrintResult({"Waiting for a programmer: device searches / seconds waited",
                       Figure(searches, 0, "searches"), Figure(wallS, 2, "s"), searches / wallS,
                       TGoal::AtMost, 1.0, false}) &&
          met;
    return ExitStatus(met);
}
