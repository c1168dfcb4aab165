/*
 * Finds the path of the event log and appends lines to it, opening the file at the first line and
 * moving it aside when a line would take it past the size limit. Append drives OpenFile and
 * Rotate; a failure returns false with its reason in error_, and a later call tries again.
 */
#include "ui/EventLogFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

std::string EventLogPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    std::string folder;
    // The base directory rules: a relative path is to be ignored.
    if (state && state[0] == '/') {
        folder = state;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !home[0])
            return {};
        folder = std::string(home) + "/.local/state";
    }
    return folder + "/zorva-tester/events.log";
}

TEventLogFile::TEventLogFile(std::string path, int64_t rotateBytes, int keptFiles)
    : path_(std::move(path)), rotateBytes_(rotateBytes), keptFiles_(keptFiles) {}

bool TEventLogFile::Append(const std::string& line) {
    if (!file_.IsOpen() && !OpenFile())
        return false;
    const int64_t needed = static_cast<int64_t>(line.size()) + 1;
    // An empty file is not rotated, so a line longer than the limit is still written. With a limit
    // of 1000 and a size of 990, a line of 9 characters makes 1000 and stays; one of 10 makes 1001
    // and rotates.
    if (file_.Size() > 0 && file_.Size() + needed > rotateBytes_) {
        Rotate();
        if (!OpenFile())
            return false;
    }
    if (!file_.WriteLine(line)) {
        error_ = file_.Error();
        // Opened again at the next line: the disk may have room by then.
        file_.Close();
        return false;
    }
    return true;
}

bool TEventLogFile::OpenFile() {
    if (path_.empty()) {
        error_ = "no folder for it: neither XDG_STATE_HOME nor HOME is set";
        return false;
    }
    std::error_code made;
    // A folder that already exists is no error here.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), made);
    if (made) {
        error_ = std::filesystem::path(path_).parent_path().string() + ": " + made.message();
        return false;
    }
    if (!file_.Open(path_, TLineFile::TMode::Append)) {
        error_ = file_.Error();
        return false;
    }
    return true;
}

// events.log.4 -> .5, ..., events.log -> .1; what was .5 is replaced.
void TEventLogFile::Rotate() {
    file_.Close();
    const auto numbered = [this](int n) { return path_ + "." + std::to_string(n); };
    // Counts down so that each file moves to a name already vacated; counting up would carry the
    // newest over all the older ones. A number not yet in use just makes its rename fail, which is
    // ignored.
    for (int n = keptFiles_ - 1; n >= 1; --n)
        std::rename(numbered(n).c_str(), numbered(n + 1).c_str());
    std::rename(path_.c_str(), numbered(1).c_str());
}
