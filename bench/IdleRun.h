#pragma once
// A whole program measured while it only polls the simulator: the CPU time of all its
// threads against the wall time, over a stretch after its window is up.
#include <cstdint>
#include <string>
#include <vector>

class TChildProcess;

struct TIdleRun {
    double cpuMs = 0;
    double wallMs = 0;
    int polls = 0;      // status requests in the measured stretch
    std::string output; // what it wrote to standard error
};

// Starts the program against the simulator, waits for its first window and a settling
// time, then measures for the given seconds. Ends the benchmark when the program
// shows no window, has no CPU time, or polled fewer than 8 in 10 of the expected times
// (a program that stopped polling would look idle for the wrong reason).
TIdleRun MeasureIdle(const std::string& program, const std::vector<std::string>& arguments,
                     int seconds, const char* label);

// A running program left alone for the given milliseconds: its CPU time against the wall
// time, and where its simulator trace stood when the stretch began.
struct TIdleStretch {
    int64_t traceMark = 0;
    double cpuMs = -1; // negative when the program's CPU time could not be read
    double wallMs = 0;
};
TIdleStretch MeasureIdleStretch(TChildProcess& child, const std::string& trace, int milliseconds);
