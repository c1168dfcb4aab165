// File > Record... as a session file for a day: each checkpoint copies the whole archive,
// so with a fixed 10 s checkpoint the copying grows with the square of the recording's
// length. Each run is a child process writing made-up readings as fast as it can (the
// writer's checkpoints go by the readings' clock), reporting its peak memory, what its
// checkpoints wrote and the file's size.
// Rows: peak memory of 24 h ÷ 1 h (it must stay flat); bytes the checkpoints of 24 h
// wrote ÷ the file's size, with the checkpoints File > Record... uses and with a fixed 10 s.
// Usage: bench_long_recording [hours (2)]: every checkpoint deflates the chunk being written
// again, which makes a simulated day take most of an hour here.
#include "BenchReport.h"
#include "PeakMemory.h"
#include "RecordingSamples.h"

#include "link/SrWriter.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct TRun {
    long peakKb = 0;
    double checkpointBytes = 0;
    double fileBytes = 0;
};

int Child(int64_t hours, bool growing, const std::string& path) {
    TSrWriter writer;
    const TSrOptions options = growing ? LongRecordingSrOptions() : TSrOptions{};
    if (!writer.Open(path, PinLetterChannels(), kRecordingStartMs, options))
        Fail(writer.Error());
    double checkpointBytes = 0;
    int64_t checkpointed = writer.CheckpointedSlots();
    for (int64_t n = 0; n < hours * kReadingsPerHour; ++n) {
        bool ok = true;
        if (const auto event = MadeUpEvent(n))
            ok = writer.AddEvent(*event);
        ok = ok && writer.Add(MadeUpSample(n));
        if (!ok)
            Fail(writer.Error());
        if (writer.CheckpointedSlots() != checkpointed) {
            checkpointed = writer.CheckpointedSlots();
            checkpointBytes += static_cast<double>(std::filesystem::file_size(path));
        }
    }
    if (!writer.Close())
        Fail(writer.Error());
    const double fileBytes = static_cast<double>(std::filesystem::file_size(path));
    std::printf("%ld %.0f %.0f\n", PeakResidentKb(), checkpointBytes + fileBytes, fileBytes);
    return 0;
}

TRun Run(const char* self, int64_t hours, bool growing, const std::string& path) {
    const std::string command = std::string(self) + " --child " + std::to_string(hours) +
                                (growing ? " growing " : " fixed ") + path;
    FILE* child = ::popen(command.c_str(), "r");
    TRun run;
    if (!child || std::fscanf(child, "%ld %lf %lf", &run.peakKb, &run.checkpointBytes,
                              &run.fileBytes) != 3)
        Fail("the child run failed: " + command);
    ::pclose(child);
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc == 5 && std::string(argv[1]) == "--child")
        return Child(std::atoll(argv[2]), std::string(argv[3]) == "growing", argv[4]);
    const int64_t hours = argc > 1 ? std::atoll(argv[1]) : 2;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("zorva-bench-long-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "day.sr").string();
    const TRun hour = Run(argv[0], 1, true, path);
    const TRun day = Run(argv[0], hours, true, path);
    const TRun fixed = Run(argv[0], hours, false, path);
    std::filesystem::remove_all(folder);
    const std::string length = std::to_string(hours) + " h";
    bool met = PrintResult({"Record... as .sr: peak memory, " + length + " ÷ 1 h",
                            Figure(static_cast<double>(day.peakKb) / 1024, 1, "MiB"),
                            Figure(static_cast<double>(hour.peakKb) / 1024, 1, "MiB"),
                            static_cast<double>(day.peakKb) / static_cast<double>(hour.peakKb),
                            TGoal::AtMost, 1.05});
    const auto mib = [](double bytes) { return Figure(bytes / (1 << 20), 1, "MiB"); };
    met = PrintResult({"Record... as .sr, " + length + ": bytes its checkpoints wrote ÷ the file's",
                       mib(day.checkpointBytes), mib(day.fileBytes),
                       day.checkpointBytes / day.fileBytes, TGoal::None, 0}) &&
          met;
    PrintResult({"the same with a fixed 10 s checkpoint (not used; for comparison)",
                 mib(fixed.checkpointBytes), mib(fixed.fileBytes),
                 fixed.checkpointBytes / fixed.fileBytes, TGoal::None, 0});
    return ExitStatus(met);
}
