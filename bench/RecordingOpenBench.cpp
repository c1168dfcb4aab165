// Opening a 24-hour recording (864,000 readings, written by the program's writers) in the
// History window against a one-minute one, for each format: the time from the open to the
// first paint with readings and the peak memory once the whole file is read, each in a
// child process of its own (bench_history_recording_open), the median of several runs.
// Usage: bench_recording_open [hours (24)] | --write FILE HOURS
#include "BenchReport.h"
#include "RecordingSamples.h"
#include "SampleCsv.h"

#include "link/ReadingRecord.h"
#include "link/RecordingFile.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kRuns = 5;

void WriteCsv(const std::string& path, int64_t readings) {
    std::ofstream out(path);
    out << ReadingCsvHeader() << "\n";
    for (int64_t n = 0; n < readings; ++n)
        out << SampleCsvRow(MadeUpSample(n), "A6041234") << "\n";
    if (!out)
        Fail("cannot write " + path);
}

void Write(const std::string& path, TRecordingFormat format, int64_t readings) {
    TRecordingFile file;
    // The chunks File > Record... writes; no checkpoints before the close, for speed.
    TSrOptions options = LongRecordingSrOptions();
    options.checkpointMs = std::numeric_limits<int64_t>::max();
    options.checkpointBytesPerSecond = 0;
    bool ok = file.Open(path, format, PinLetterChannels(), kRecordingStartMs, options, true);
    for (int64_t n = 0; ok && n < readings; ++n) {
        if (const auto event = MadeUpEvent(n))
            ok = file.AddEvent(*event);
        ok = ok && file.Add(MadeUpSample(n));
    }
    if (!file.Close(MadeUpSample(readings - 1).unixMs + 100) || !ok)
        Fail(file.Error());
}

struct TOpen {
    double firstPaintMs = 0;
    double peakKb = 0;
};

TOpen Open(const std::string& path, int64_t readings) {
    std::vector<double> paints, peaks;
    for (int run = 0; run < kRuns; ++run) {
        FILE* child = ::popen((std::string(ZORVA_BENCH_RECORDING_OPEN) + " " + path).c_str(), "r");
        double paint = -1;
        long peak = -1;
        long long read = -1;
        if (!child || std::fscanf(child, "%lf %ld %lld", &paint, &peak, &read) != 3 || paint < 0 ||
            ::pclose(child) != 0)
            Fail("opening " + path + " failed");
        // A session file gives one reading per run of equal slots: at most as many.
        if (read <= 0 || read > readings * 11)
            Fail(path + ": " + std::to_string(read) + " readings read");
        paints.push_back(paint);
        peaks.push_back(static_cast<double>(peak));
    }
    return {Median(paints), Median(peaks)};
}

} // namespace

int main(int argc, char* argv[]) {
    // --write FILE HOURS: only writes the recording (for the picture of one).
    if (argc == 4 && std::string(argv[1]) == "--write") {
        const std::string path = argv[2];
        const int64_t readings = std::atoll(argv[3]) * kReadingsPerHour;
        const auto kind = path.substr(path.rfind('.') + 1);
        if (kind == "csv")
            WriteCsv(path, readings);
        else
            Write(path, kind == "sr" ? TRecordingFormat::Sr : TRecordingFormat::Vcd, readings);
        return 0;
    }
    const int64_t hours = argc > 1 ? std::atoll(argv[1]) : 24;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zorva-bench-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const int64_t minute = kReadingsPerHour / 60;
    const int64_t day = hours * kReadingsPerHour;
    bool met = true;
    for (const char* ending : {"sr", "vcd", "csv"}) {
        const std::string shortFile = (folder / (std::string("minute.") + ending)).string();
        const std::string longFile = (folder / (std::string("day.") + ending)).string();
        const std::string kind = ending;
        if (kind == "csv") {
            WriteCsv(shortFile, minute);
            WriteCsv(longFile, day);
        } else {
            const auto format = kind == "sr" ? TRecordingFormat::Sr : TRecordingFormat::Vcd;
            Write(shortFile, format, minute);
            Write(longFile, format, day);
        }
        const TOpen small = Open(shortFile, minute);
        const TOpen large = Open(longFile, day);
        const std::string name = "open " + std::to_string(hours) + " h of ." + kind + " (" +
                                 std::to_string(std::filesystem::file_size(longFile) >> 20) +
                                 " MiB) ÷ 1 min: ";
        met = PrintResult({name + "time to first paint", Figure(large.firstPaintMs, 1, "ms"),
                           Figure(small.firstPaintMs, 1, "ms"),
                           large.firstPaintMs / small.firstPaintMs, TGoal::AtMost, 1.5}) &&
              met;
        met = PrintResult({name + "peak memory", Figure(large.peakKb / 1024, 1, "MiB"),
                           Figure(small.peakKb / 1024, 1, "MiB"), large.peakKb / small.peakKb,
                           TGoal::AtMost, 1.5}) &&
              met;
    }
    std::filesystem::remove_all(folder);
    return ExitStatus(met);
}
