#pragma once
// Samples for the recording writers' tests, written the short way: lanes as "1x000000"
// (D high, C not read, the rest low), in a temporary folder of the test's own.
#include "link/RecordingSample.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include <unistd.h>

inline constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

inline TRecordingSample Sample(int64_t unixMs, const char* lanes, float vdd, float vpp = kNoValue,
                               float cvpp = kNoValue) {
    TRecordingSample sample;
    sample.unixMs = unixMs;
    for (int pin = 0; pin < kPinCount; ++pin)
        sample.lanes[pin] = lanes[pin] == '1'   ? TLane::High
                            : lanes[pin] == 'x' ? TLane::NotRead
                                                : TLane::Low;
    sample.vddVolts = vdd;
    sample.vppVolts = vpp;
    sample.cvppMilliamps = cvpp;
    return sample;
}

// A fresh folder under the temporary directory, removed with its files at the end.
struct TTestFolder {
    explicit TTestFolder(const std::string& name)
        : path((std::filesystem::temp_directory_path() /
                ("zorva-recording-" + std::to_string(::getpid()) + "-" + name))
                   .string()) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TTestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The same value, NaN alike.
inline bool SameFloat(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::abs(a - b) <= 1e-5 * std::max(1.0, std::abs(b));
}
