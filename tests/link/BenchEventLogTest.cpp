// The event log's lines as both programs write them, and a bench followed into the file.
#include "link/BenchEventLog.h"
#include "link/EventLogLine.h"

#include "FixedTimeZone.h"
#include "TemporaryPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Owns one temporary folder for the life of a test and removes it with everything in it, so the
// log and its lock file do not outlive the test.
class TScratchFolder {
  public:
    TScratchFolder() {
        path_ = NewTemporaryFolder("zorva-log");
    }
    ~TScratchFolder() {
        // An empty path means there is no folder to remove; the test that uses one asserts on it
        // first.
        if (!path_.empty())
            std::filesystem::remove_all(path_);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

// A file that cannot be opened gives no lines, so a missing log shows as a mismatch in the
// comparison. A last line without a line end still counts.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Milliseconds since the epoch: 10:50:39.123 UTC, which the expected lines show as
// 12:50:39.123+02:00.
const auto kWhen = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765795839123));

TEST(EventLogLine, TimeSerialAndWordsTwoBlanksApart) {
    // Must live while lines are made: they carry local time and its offset, which would otherwise
    // depend on the machine.
    const TFixedTimeZone zone;
    struct TCase {
        std::string serial;
        std::string text;
        std::string line;
    };
    const TCase cases[] = {
        {"A6041234", "VDD 3300 mV", "2025-12-15T12:50:39.123+02:00  A6041234  VDD 3300 mV"},
        {"", "connection closed: window closed",
         "2025-12-15T12:50:39.123+02:00  no programmer  connection closed: window closed"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EventLogLine(kWhen, c.serial, c.text), c.line);
}

TEST(EventLogLine, EveryEventButAReadingIsALine) {
    const TFixedTimeZone zone;
    TBenchEvent event;
    event.time = kWhen;
    event.serial = "A6041234";
    // A reading gives no line at all, not an empty one, although time and serial are filled in.
    event.kind = TBenchEventKind::Reading;
    EXPECT_EQ(BenchEventLogLine(event), std::nullopt);
    event.kind = TBenchEventKind::Fault;
    event.text = "fault report 0x86: VDD overcurrent, VPP overcurrent";
    EXPECT_EQ(BenchEventLogLine(event), "2025-12-15T12:50:39.123+02:00  A6041234  "
                                        "fault report 0x86: VDD overcurrent, VPP overcurrent");
}

// No programmer open: the level is told as the command is tried, then the failure; a
// level out of range is refused with nothing tried. Each is a line, in that order.
TEST(BenchEventLog, FollowsTheBenchIntoTheFile) {
    const TFixedTimeZone zone;
    const TScratchFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string path = folder.Path() + "/zorva-tester/events.log";
    std::vector<std::string> notices;
    TBench bench;
    bench.SetClock([] { return kWhen; });
    {
        const TBenchEventLog log(
            bench, path, [&notices](const std::string& words) { notices.push_back(words); });
        // In range, so the level is told and the attempt then fails for want of an open
        // programmer: two lines. The 9000 mV after it is refused up front: one line.
        bench.SetSupplyLevel(TSupply::Vdd, 3300);
        bench.SetSupplyLevel(TSupply::Vdd, 9000);
    }
    bench.SetLed(2); // after the log has gone: not in the file
    const std::string at = "2025-12-15T12:50:39.123+02:00  no programmer  ";
    EXPECT_EQ(Lines(path), (std::vector<std::string>{
                               at + "VDD 3300 mV",
                               at + "Programmer not opened (configured)!",
                               at + "refused: VDD level 9000 mV is outside 1800 to 5500 mV",
                           }));
    // The lock file stays beside the log after the log object has gone.
    EXPECT_TRUE(std::filesystem::exists(path + ".lock"));
    EXPECT_TRUE(notices.empty());
}

TEST(BenchEventLog, AFileThatCannotBeWrittenIsToldOnce) {
    std::vector<std::string> notices;
    TBench bench;
    // /dev/full is a device, not a folder, so no path below it can be created, whatever rights the
    // test runs with.
    const TBenchEventLog log(bench, "/dev/full/zorva-tester/events.log",
                             [&notices](const std::string& words) { notices.push_back(words); });
    bench.SetLed(1);
    bench.SetLed(2);
    ASSERT_EQ(notices.size(), 1u);
    // rfind from position 0 can match only at the very start; the rest of the notice is left open.
    EXPECT_EQ(notices[0].rfind("the event log file cannot be written (/dev/full", 0), 0u)
        << notices[0];
}

} // namespace
