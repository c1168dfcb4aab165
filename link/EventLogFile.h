#pragma once
// The event log on disk, kept after the program has closed: events.log in
// $XDG_STATE_HOME/zorva-tester (~/.local/state/zorva-tester when unset; on Windows
// %LOCALAPPDATA%\zorva-tester), rotated before
// a line would take it past its size (events.log becomes events.log.1, .1 becomes .2,
// and so on; the oldest goes). Testers running side by side share it: each append, and
// the rotation it may need, holds a lock (events.log.lock beside it), and a tester whose
// file was rotated by another reopens events.log, so one crossing rotates once.
#include "link/LineFile.h"

#include <cstdint>
#include <string>

inline constexpr int64_t kEventLogRotateBytes = 1 << 20;
inline constexpr int kEventLogKeptFiles = 5;

// The path the environment gives; empty when it gives no state folder.
std::string EventLogPath();

class TEventLogFile {
public:
    explicit TEventLogFile(std::string path, int64_t rotateBytes = kEventLogRotateBytes,
                           int keptFiles = kEventLogKeptFiles);
    ~TEventLogFile();
    TEventLogFile(const TEventLogFile&) = delete;
    TEventLogFile& operator=(const TEventLogFile&) = delete;

    // Creates the folder and opens the file at the first line. False when the line
    // could not be written; Error says why.
    bool Append(const std::string& line);
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

private:
    bool OpenLock();
    bool MakeFolder();
    bool OpenFile();
    void Rotate();

    std::string path_;
    int64_t rotateBytes_;
    int keptFiles_;
    TLineFile file_;
    int lockFd_ = -1;
    std::string error_;
};
