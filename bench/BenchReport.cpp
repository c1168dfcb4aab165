/*
 * Turns a benchmark's samples into a table row, a verdict and an exit status. Callers reduce
 * samples with Median, format them with Figure and hand the verdict of PrintResult to ExitStatus,
 * while Fail ends the process without a row.
 */
#include "BenchReport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

double Median(std::vector<double> values) {
    if (values.empty())
        throw std::invalid_argument("median of nothing");
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    // Four values sorted to 1, 2, 3, 4 give middle 2, so the result is (2 + 3) / 2 = 2.5.
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string Figure(double value, int decimals, const char* unit) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f %s", decimals, value, unit);
    return text;
}

bool PrintResult(const TBenchResult& r) {
    if (r.goal == TGoal::None) {
        std::printf("| %s | %s | %s | %.3g | (none) | |\n", r.name.c_str(), r.numerator.c_str(),
                    r.denominator.c_str(), r.ratio);
        std::fflush(stdout);
        return true;
    }
    // The unrounded ratio decides, though the row shows three significant digits: 1.302 against a
    // limit of 1.3 prints as 1.3 and is still MISSED.
    const bool met = r.goal == TGoal::AtMost ? r.ratio <= r.limit : r.ratio >= r.limit;
    const double scale = r.percent ? 100 : 1;
    const char* unit = r.percent ? " %" : "";
    std::printf("| %s | %s | %s | %.3g%s | %s %.3g%s | %s |\n", r.name.c_str(), r.numerator.c_str(),
                r.denominator.c_str(), r.ratio * scale, unit,
                r.goal == TGoal::AtMost ? "<=" : ">=", r.limit * scale, unit,
                met ? "met" : "MISSED");
    std::fflush(stdout);
    return met;
}

int ExitStatus(bool met) {
    return met ? 0 : 1;
}

void Fail(const std::string& reason) {
    std::fprintf(stderr, "benchmark failed: %s\n", reason.c_str());
    std::exit(2);
}
