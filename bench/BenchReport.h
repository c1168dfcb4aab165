#pragma once
// How every benchmark reports: a ratio of two figures measured in the same run, as one
// row of the results table that tools/bench.sh gathers.
#include <string>
#include <vector>

double Median(std::vector<double> values);

// None: a figure reported for comparison, with no goal of its own.
enum class TGoal { AtMost, AtLeast, None };

struct TBenchResult {
    std::string name;
    std::string numerator; // the figure and its unit, as shown in the table
    std::string denominator;
    double ratio = 0;
    TGoal goal = TGoal::AtMost;
    double limit = 0;
    bool percent = false; // ratio and limit shown as percentages
};

// Prints "| name | numerator | denominator | ratio | goal | met |" on standard output
// and returns whether the goal is met (always, when there is none).
bool PrintResult(const TBenchResult& result);

// A figure with a fixed number of decimals and its unit ("11.92 ms").
std::string Figure(double value, int decimals, const char* unit);

// Exit status of a benchmark: 0 goals met, 1 a goal missed.
int ExitStatus(bool met);
// Reports a measurement that could not be taken and ends the benchmark (status 2) at
// once: callers stop the programs they started first.
[[noreturn]] void Fail(const std::string& reason);
