// Two testers at once: each process has its own simulated programmers, and all they
// share is the cross-process search lock.
#include "Processes.h"

#include "Backend.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kDriver = ZORVA_SEARCH_DRIVER;
const std::string kTester = ZORVA_TESTER;
// The processes run on the simulator of this program's backend, and find no other.
const std::vector<std::string> kEnvironment{"QT_QPA_PLATFORM=offscreen",
                                            "LD_LIBRARY_PATH=" + SimLibraryDir()};
constexpr int kDriverRounds = 25;
constexpr int kTesterPairs = 10;
constexpr const char* kStatusRequestBytes = "24 2C 16 29 80 29 81 29 83";

struct TWindow {
    pid_t pid;
    int64_t begin;
    int64_t end;
};

std::vector<TWindow> SearchWindows(const std::vector<TLogLine>& log) {
    std::map<pid_t, int64_t> open;
    std::vector<TWindow> windows;
    for (const TLogLine& line : log) {
        if (line.event == "begin")
            open[line.pid] = line.ns;
        else if (line.event == "end" && open.count(line.pid))
            windows.push_back({line.pid, open[line.pid], line.ns});
    }
    std::sort(windows.begin(), windows.end(),
              [](const TWindow& a, const TWindow& b) { return a.begin < b.begin; });
    return windows;
}

class ReliabilityTwoTesters : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("zorva-two-testers-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = (dir_ / "search.log").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    pid_t StartDriver(int rounds, bool hold = false, const std::string& lockName = {}) {
        std::vector<std::string> arguments{kDriver, log_, std::to_string(rounds)};
        if (hold)
            arguments.push_back("hold");
        std::vector<std::string> environment = kEnvironment;
        // Apart, each search is held 50 ms: two drivers overlap even when one gets far ahead.
        if (!lockName.empty()) {
            environment.push_back("ZORVA_SEARCH_LOCK_NAME=" + lockName);
            environment.push_back("ZORVA_SEARCH_WINDOW_MS=50");
        }
        return StartProcess(arguments, environment);
    }
    // Two drivers run their rounds side by side; their search windows in order.
    std::vector<TWindow> RunTwoDrivers(const std::string& firstLock = {},
                                       const std::string& secondLock = {}) {
        const pid_t first = StartDriver(kDriverRounds, false, firstLock);
        const pid_t second = StartDriver(kDriverRounds, false, secondLock);
        EXPECT_GT(first, 0);
        EXPECT_GT(second, 0);
        // Both ready before either searches.
        EXPECT_TRUE(WaitForLogEvent(log_, first, "ready", 20s));
        EXPECT_TRUE(WaitForLogEvent(log_, second, "ready", 20s));
        Go();
        EXPECT_TRUE(ExitedCleanly(WaitForExit(first, 60s))) << "every round found the programmer";
        EXPECT_TRUE(ExitedCleanly(WaitForExit(second, 60s))) << "every round found the programmer";
        return SearchWindows(ReadLog(log_));
    }
    void Go() { std::ofstream(log_ + ".go") << "go\n"; }

    static bool ExitedCleanly(const std::optional<int>& status) {
        return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
    }

    // True once the trace shows a status request to the device, within 20 s.
    static bool WaitUntilPolling(const std::string& trace, int device = 0) {
        const std::string request = SimTraceLineOfWrite(kStatusRequestBytes, device);
        return WaitForFile(
            trace,
            [&] {
                std::ifstream in(trace);
                for (std::string line; std::getline(in, line);)
                    if (line == request)
                        return true;
                return false;
            },
            20s);
    }
    // Sends each tester SIGTERM; each must exit cleanly with the shutdown as its last writes
    // to its device (the first of the table unless told).
    static void EndWithTheShutdown(const std::vector<pid_t>& testers,
                                   const std::vector<std::string>& traces,
                                   const std::vector<int>& devices = {0, 0}) {
        for (pid_t tester : testers)
            kill(tester, SIGTERM);
        for (size_t i = 0; i < testers.size(); ++i) {
            EXPECT_TRUE(ExitedCleanly(WaitForExit(testers[i], 20s))) << "tester " << i;
            std::vector<std::string> writes;
            std::ifstream in(traces[i]);
            for (std::string line; std::getline(in, line);)
                if (SimTraceLineIsWrite(line, devices[i]))
                    writes.push_back(line);
            const std::vector<std::string> shutdown{
                SimTraceLineOfWrite("20 80 90 A0 F0", devices[i]),
                SimTraceLineOfWrite("21 80 80 8B 94", devices[i]),
                SimTraceLineOfWrite("21 80 80 81 90", devices[i])};
            ASSERT_GE(writes.size(), shutdown.size());
            EXPECT_EQ(std::vector<std::string>(writes.end() - 3, writes.end()), shutdown)
                << "tester " << i << " ended with the shutdown";
        }
    }

    fs::path dir_;
    std::string log_;
};

TEST_F(ReliabilityTwoTesters, SearchesTakeTurns) {
    const std::vector<TWindow> windows = RunTwoDrivers();
    ASSERT_EQ(windows.size(), 2u * kDriverRounds);
    int turns = 0;
    for (size_t i = 1; i < windows.size(); ++i) {
        EXPECT_LT(windows[i - 1].end, windows[i].begin)
            << "searches of " << windows[i - 1].pid << " and " << windows[i].pid << " overlap";
        turns += windows[i - 1].pid != windows[i].pid ? 1 : 0;
    }
    std::printf("two drivers: %zu searches, the lock changed hands %d times\n", windows.size(),
                turns);
    // Otherwise they ran one after the other and the lock was never put to the test.
    EXPECT_GE(turns, 2);
}

// The control case: drivers that do not share a lock search at the same time, which
// shows that the log would catch searches that are not kept apart.
TEST_F(ReliabilityTwoTesters, SearchesUnderSeparateLocksOverlap) {
    const std::string prefix = "zorva-reliability-control-" + std::to_string(getpid());
    const std::vector<TWindow> windows = RunTwoDrivers(prefix + "-a", prefix + "-b");
    ASSERT_EQ(windows.size(), 2u * kDriverRounds);
    int overlaps = 0;
    for (size_t i = 1; i < windows.size(); ++i)
        overlaps += windows[i - 1].end > windows[i].begin ? 1 : 0;
    EXPECT_GT(overlaps, 0);
}

TEST_F(ReliabilityTwoTesters, KilledLockHolderDoesNotBlockTheOther) {
    const pid_t holder = StartDriver(1, true);
    ASSERT_GT(holder, 0);
    ASSERT_TRUE(WaitForLogEvent(log_, holder, "holding", 20s));
    Go();
    const pid_t waiter = StartDriver(1);
    ASSERT_GT(waiter, 0);
    // The waiter says so once it has waited a while for the held lock.
    ASSERT_TRUE(WaitForLogEvent(log_, waiter, "waiting", 20s));
    EXPECT_FALSE(WaitForLogEvent(log_, waiter, "begin", 0ms)) << "searched while the lock was held";

    const int64_t killedAt = MonotonicNs();
    kill(holder, SIGKILL);
    const std::optional<int> holderStatus = WaitForExit(holder, 5s);
    ASSERT_TRUE(holderStatus && WIFSIGNALED(*holderStatus) && WTERMSIG(*holderStatus) == SIGKILL);
    EXPECT_TRUE(ExitedCleanly(WaitForExit(waiter, 30s))) << "the waiter found the programmer";

    int64_t begin = 0;
    for (const TLogLine& line : ReadLog(log_))
        if (line.pid == waiter && line.event == "begin")
            begin = line.ns;
    EXPECT_GT(begin, killedAt) << "the waiter searched only once the holder was gone";
    // Well inside the search's own 10 s wait for the lock.
    EXPECT_LT(begin - killedAt, 5'000'000'000) << "the lock was freed with its holder";
}

// The real program, two at a time: each comes up, polls, and shuts its programmer
// down when told to end.
TEST_F(ReliabilityTwoTesters, RealTestersStartedInPairs) {
    for (int pair = 0; pair < kTesterPairs; ++pair) {
        SCOPED_TRACE("pair " + std::to_string(pair));
        std::vector<std::string> traces;
        std::vector<pid_t> testers;
        for (int i = 0; i < 2; ++i) {
            traces.push_back(
                (dir_ / ("trace-" + std::to_string(pair) + "-" + std::to_string(i))).string());
            std::vector<std::string> environment = kEnvironment;
            environment.push_back("ZORVA_SIM_TRACE=" + traces.back());
            environment.push_back("XDG_STATE_HOME=" + (dir_ / "state").string());
            testers.push_back(StartProcess({kTester}, environment));
            ASSERT_GT(testers.back(), 0);
        }
        for (size_t i = 0; i < testers.size(); ++i)
            EXPECT_TRUE(WaitUntilPolling(traces[i])) << "tester " << i << " polls its programmer";
        EndWithTheShutdown(testers, traces);
    }
}

// Two programmers on the bench, a tester for each: --serial makes each open its own and
// leave the other alone, where without it both would say "Connect only one ZORVA
// programmer!".
TEST_F(ReliabilityTwoTesters, TwoProgrammersEachTesterWithItsSerial) {
    // In the order of the simulator's device table.
    const std::vector<std::string> serials{"A6041234", "A6045678"};
    const std::vector<int> devices{0, 1};
    std::vector<std::string> traces;
    std::vector<std::string> logs;
    std::vector<pid_t> testers;
    for (const std::string& serial : serials) {
        traces.push_back((dir_ / ("trace-" + serial)).string());
        const fs::path state = dir_ / ("state-" + serial);
        logs.push_back((state / "zorva-tester" / "events.log").string());
        std::vector<std::string> environment = kEnvironment;
        environment.push_back("ZORVA_SIM_TRACE=" + traces.back());
        environment.push_back("ZORVA_SIM_DEVICES=A600:A003:A6041234,A600:A003:A6045678");
        environment.push_back("XDG_STATE_HOME=" + state.string());
        testers.push_back(StartProcess({kTester, "--serial", serial}, environment));
        ASSERT_GT(testers.back(), 0);
    }
    for (size_t i = 0; i < testers.size(); ++i) {
        EXPECT_TRUE(WaitUntilPolling(traces[i], devices[i])) << serials[i] << " is polled";
        std::ifstream in(logs[i]);
        std::vector<std::string> connected;
        for (std::string line; std::getline(in, line);) {
            EXPECT_EQ(line.find("message: "), std::string::npos) << serials[i] << ": " << line;
            if (const size_t at = line.find("connected: "); at != std::string::npos)
                connected.push_back(line.substr(at + 11, 8));
        }
        EXPECT_EQ(connected, std::vector<std::string>{serials[i]}) << logs[i];
    }
    EndWithTheShutdown(testers, traces, devices);
}

} // namespace
