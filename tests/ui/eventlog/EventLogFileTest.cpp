// The event log's file: where it lives, and its rotation.
#include "RotatedLogCheck.h"
#include "link/EventLogFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TEnvironment {
  public:
    explicit TEnvironment(const char* name) : name_(name) {
        if (const char* value = std::getenv(name))
            saved_ = value;
    }
    ~TEnvironment() {
        if (saved_)
            setenv(name_, saved_->c_str(), 1);
        else
            unsetenv(name_);
    }
    void Set(const char* value) const {
        if (value)
            setenv(name_, value, 1);
        else
            unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> saved_;
};

TEST(UiEventLogFile, PathFollowsTheXdgStateHome) {
    const TEnvironment state("XDG_STATE_HOME");
    const TEnvironment home("HOME");
    home.Set("/home/bench");
    state.Set("/var/state");
    EXPECT_EQ(EventLogPath(), "/var/state/zorva-tester/events.log");
    state.Set(nullptr);
    EXPECT_EQ(EventLogPath(), "/home/bench/.local/state/zorva-tester/events.log");
    state.Set("");
    EXPECT_EQ(EventLogPath(), "/home/bench/.local/state/zorva-tester/events.log");
    state.Set("relative/state");
    EXPECT_EQ(EventLogPath(), "/home/bench/.local/state/zorva-tester/events.log")
        << "a relative path is ignored";
    home.Set(nullptr);
    EXPECT_EQ(EventLogPath(), "");
}

TEST(UiEventLogFile, CreatesItsFolderAndAppends) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/a/b/events.log";
    {
        TEventLogFile file(path);
        EXPECT_TRUE(file.Append("one"));
        EXPECT_TRUE(file.Append("two"));
    }
    TEventLogFile again(path);
    EXPECT_TRUE(again.Append("three"));
    EXPECT_EQ(Read(path), "one\ntwo\nthree\n") << "a later run appends";
}

// Lines of 10 bytes with their newline; the file turns over before the fourth.
TEST(UiEventLogFile, RotatesBeforeALineWouldPassTheSizeAndKeepsFive) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/events.log";
    TEventLogFile file(path, 30, 5);
    for (int i = 0; i < 20; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "line %04d", i);
        ASSERT_TRUE(file.Append(line)) << file.Error();
    }
    // 20 lines, three a file: 18..19 in events.log, 15..17 in .1, ... 3..5 in .5;
    // 0..2 went with the sixth rotation.
    EXPECT_EQ(Read(path), "line 0018\nline 0019\n");
    EXPECT_EQ(Read(path + ".1"), "line 0015\nline 0016\nline 0017\n");
    EXPECT_EQ(Read(path + ".2"), "line 0012\nline 0013\nline 0014\n");
    EXPECT_EQ(Read(path + ".5"), "line 0003\nline 0004\nline 0005\n");
    EXPECT_FALSE(std::filesystem::exists(path + ".6"));
}

TEST(UiEventLogFile, TurnsOverAtOneMebibyte) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/events.log";
    TEventLogFile file(path);
    const std::string line(1023, 'x'); // 1 KiB with its newline
    for (int i = 0; i < 1024; ++i)
        ASSERT_TRUE(file.Append(line));
    EXPECT_EQ(std::filesystem::file_size(path), 1u << 20);
    EXPECT_FALSE(std::filesystem::exists(path + ".1"));
    ASSERT_TRUE(file.Append("next"));
    EXPECT_EQ(std::filesystem::file_size(path + ".1"), 1u << 20);
    EXPECT_EQ(Read(path), "next\n");
}

// Testers side by side share the file: two writers (two processes, each with its own
// opening of the file) cross the size limit many times. Each crossing rotates once: no
// line is lost, and every rotated file was full, none a sliver left by a second rotation.
TEST(UiEventLogFile, TwoWritersRotateOncePerCrossing) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/events.log";
    constexpr int kLinesEach = 400;
    constexpr int kLimit = 200;    // 20 lines of 10 bytes a file
    constexpr int kKept = 1000;    // none dropped, so every line can be counted
    const auto write = [&](char writer) {
        TEventLogFile file(path, kLimit, kKept);
        for (int i = 0; i < kLinesEach; ++i) {
            char line[16];
            std::snprintf(line, sizeof line, "%c line %03d", writer, i);
            if (!file.Append(std::string(line, 9)))
                return false;
        }
        return true;
    };
    std::vector<pid_t> children;
    for (const char writer : {'a', 'b'}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            _exit(write(writer) ? 0 : 1);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectEveryLineOnceRotated(path, kLinesEach, kLimit, 10);
}

TEST(UiEventLogFile, AnUnusablePlaceIsAnErrorNotACrash) {
    TEventLogFile nowhere("");
    EXPECT_FALSE(nowhere.Append("line"));
    EXPECT_EQ(nowhere.Error(), "no folder for it: neither XDG_STATE_HOME nor HOME is set");
    TEventLogFile full("/dev/full/events.log");
    EXPECT_FALSE(full.Append("line"));
    EXPECT_EQ(full.Error(), "/dev/full: Not a directory");
}

} // namespace
