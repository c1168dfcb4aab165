// The event log's file on Windows: its folder from %LOCALAPPDATA%, the message when there
// is none, and its rotation while another tester holds it open.
#include "RotatedLogCheck.h"
#include "link/EventLogFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <windows.h>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A variable of the environment set for one test, put back afterwards.
class TEnvironment {
  public:
    explicit TEnvironment(const char* name) : name_(name) {
        if (const char* value = std::getenv(name))
            saved_ = value;
    }
    ~TEnvironment() { Set(saved_ ? saved_->c_str() : ""); }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;
    // "" removes it.
    void Set(const char* value) const { _putenv_s(name_, value); }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

// A folder of its own under the system's temporary folder, removed afterwards.
class TTemporaryFolder {
  public:
    TTemporaryFolder() {
        char base[MAX_PATH];
        GetTempPathA(sizeof base, base);
        path_ = std::string(base) + "zorva-eventlog-" + std::to_string(GetCurrentProcessId());
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TTemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

} // namespace

TEST(EventLogWindows, PathFollowsTheLocalAppData) {
    const TEnvironment local("LOCALAPPDATA");
    local.Set("C:\\Users\\bench\\AppData\\Local");
    EXPECT_EQ(EventLogPath(), "C:\\Users\\bench\\AppData\\Local/zorva-tester/events.log");
}

TEST(EventLogWindows, WithoutTheLocalAppDataTheMessageNamesIt) {
    const TEnvironment local("LOCALAPPDATA");
    local.Set("");
    EXPECT_EQ(EventLogPath(), "");
    TEventLogFile nowhere(EventLogPath());
    EXPECT_FALSE(nowhere.Append("line"));
    EXPECT_EQ(nowhere.Error(), "no folder for it: %LOCALAPPDATA% is not set");
}

// Two testers, each with the file open, taking turns line by line: the one that crosses
// the size rotates while the other holds the file open, and the other then writes to the
// new file. Every rotated file is exactly full, every line is in some file, and each
// crossing rotates once.
TEST(EventLogWindows, RotatesWhileAnotherTesterHoldsItOpen) {
    const TTemporaryFolder folder;
    const std::string path = folder.Path() + "/events.log";
    constexpr int kLinesEach = 60; // each append costs milliseconds under Wine
    constexpr int kLimit = 200; // 20 lines of 10 bytes a file
    constexpr int kKept = 1000; // none dropped, so every line can be counted
    TEventLogFile a(path, kLimit, kKept);
    TEventLogFile b(path, kLimit, kKept);
    for (int i = 0; i < kLinesEach; ++i)
        for (auto [file, writer] : {std::pair{&a, 'a'}, std::pair{&b, 'b'}}) {
            char line[16];
            std::snprintf(line, sizeof line, "%c line %03d", writer, i);
            ASSERT_TRUE(file->Append(std::string(line, 9))) << writer << i << ": " << file->Error();
        }
    ExpectEveryLineOnceRotated(path, kLinesEach, kLimit, 10);
}

// Past the files kept, the oldest goes: the renames replace what is there.
TEST(EventLogWindows, RotatesPastTheFilesKept) {
    const TTemporaryFolder folder;
    const std::string path = folder.Path() + "/events.log";
    TEventLogFile file(path, 20, 2); // two lines of 10 bytes a file, two files kept
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(file.Append("line 00" + std::to_string(i))) << i << ": " << file.Error();
    EXPECT_EQ(Read(path), "line 008\nline 009\n");
    EXPECT_EQ(Read(path + ".1"), "line 006\nline 007\n");
    EXPECT_EQ(Read(path + ".2"), "line 004\nline 005\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".3"));
}
