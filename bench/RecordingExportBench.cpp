// Exporting the History's ten minutes (6000 readings at the 100 ms poll, 53 to 148 ms
// apart, with a change now and then) as a session file and as a VCD, against writing the
// same bytes with one plain write: the file the export made, written whole by write(2)
// to a fresh file (open, write, close), the median of several runs each.
#include "BenchReport.h"

#include "link/SrWriter.h"
#include "link/VcdWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kReadings = 6000;
constexpr int kRuns = 15;
constexpr int64_t kStart = 1'797'000'000'000;

using TClock = std::chrono::steady_clock;

// Builds the same readings on every run, so both formats export identical data. The step 53 + (n *
// 37) % 96 starts 53, 90, 127, 68 ms; since 37 and 96 share no factor, 96 readings in a row use
// each step from 53 to 148 once. The mean is 100.5 ms, which makes 6000 readings about ten
// minutes.
std::vector<TRecordingSample> TenMinutes() {
    std::vector<TRecordingSample> samples;
    int64_t time = kStart;
    for (int n = 0; n < kReadings; ++n) {
        TRecordingSample sample;
        sample.unixMs = time;
        // Each lane follows one bit of n, so pin 0 changes at every reading and pin 3 at every
        // eighth. Pin 4 is NotRead for the first 300 of each 600 readings: n = 5 gives High on
        // pins 0 and 2, Low on pin 1 and NotRead on pin 4.
        for (int pin = 0; pin < kPinCount; ++pin)
            sample.lanes[pin] = pin == 4 && n % 600 < 300 ? TLane::NotRead
                                : ((n >> pin) & 1)        ? TLane::High
                                                          : TLane::Low;
        // Readings with the noise of a real ADC: a count or two either way.
        sample.vddVolts = 3.3f + 0.004f * static_cast<float>(n % 3);
        // The cycles of 3, 5 and 7 readings make the three values repeat together only after 105.
        sample.vppVolts = 12.0f + 0.01f * static_cast<float>(n % 5);
        sample.cvppMilliamps = 2.0f + 0.05f * static_cast<float>(n % 7);
        samples.push_back(sample);
        time += 53 + (n * 37) % 96;
    }
    return samples;
}

template <typename TWriter> double Millis(TWriter write) {
    const auto start = TClock::now();
    write();
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

// Opening and closing count towards the time, as they do for the exports. The file is reused by
// later runs, hence O_TRUNC, and a short write counts as a failure.
double PlainWrite(const std::string& bytes, const std::string& path) {
    return Millis([&] {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            Fail("cannot write " + path);
        ::close(fd);
    });
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Alternates export and plain write within each run, so a change in the machine's load touches
// both series alike. The result is the ratio of the medians, with 3 as the highest that meets the
// goal.
bool Report(const char* name, const std::vector<TRecordingSample>& samples, const std::string& path,
            const std::function<bool()>& exportOnce) {
    std::vector<double> exports, plains;
    for (int run = 0; run < kRuns; ++run) {
        bool ok = true;
        exports.push_back(Millis([&] { ok = exportOnce(); }));
        if (!ok)
            Fail(std::string("the export to ") + path + " failed");
        // The export is read back before Millis starts its clock, so the reading is not timed.
        plains.push_back(PlainWrite(FileBytes(path), path + ".plain"));
    }
    const double exported = Median(exports);
    const double plain = Median(plains);
    (void)samples;
    return PrintResult(
        {name, Figure(exported, 2, "ms"),
         Figure(plain, 2, "ms") + " (" + std::to_string(FileBytes(path).size() / 1024) + " KiB)",
         exported / plain, TGoal::AtMost, 3});
}

} // namespace

int main() {
    const std::vector<TRecordingSample> samples = TenMinutes();
    // The process id keeps two benchmarks running at once out of each other's files.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zorva-bench-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string sr = (folder / "ten.sr").string();
    const std::string vcd = (folder / "ten.vcd").string();
    const TRecordingChannels channels = PinLetterChannels();
    bool met = Report("export ten minutes as .sr ÷ one plain write of its bytes", samples, sr, [&] {
        TSrWriter writer;
        TSrOptions options;
        // Puts the timed checkpoint out of reach, so its copying does not enter the figure.
        options.checkpointMs = INT64_MAX;
        options.exportOnce = true;
        bool ok = writer.Open(sr, channels, kStart, options);
        for (const TRecordingSample& sample : samples)
            ok = ok && writer.Add(sample);
        // Close stands first so that it runs even after a failed Open or Add.
        return writer.Close() && ok;
    });
    // Report comes before met in the condition, so VCD is measured even when .sr missed its goal.
    met = Report("export ten minutes as VCD ÷ one plain write of its bytes", samples, vcd,
                 [&] {
                     TVcdWriter writer;
                     bool ok = writer.Open(vcd, channels, kStart, true);
                     for (const TRecordingSample& sample : samples)
                         ok = ok && writer.Add(sample);
                     // No reading follows the last one, so the recording's end is set 100 ms after
                     // it.
                     return writer.Close(samples.back().unixMs + 100) && ok;
                 }) &&
          met;
    std::filesystem::remove_all(folder);
    return ExitStatus(met);
}
