#include "link/EventLogFile.h"

#include "link/TesterFolders.h"
#include "platform/Files.h"
#include "platform/UserFolders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

std::string EventLogPath() {
    const std::string folder = TesterStateFolder();
    return folder.empty() ? "" : folder + "/events.log";
}

namespace {

// Held around one append and the rotation it may need, so that testers sharing the file
// rotate it once per crossing. Released when it goes out of scope, and by the system
// when the holder dies.
class TFileLock {
public:
    explicit TFileLock(int fd) : fd_(fd) { LockFileExclusively(fd_); }
    ~TFileLock() { UnlockFileExclusively(fd_); }
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

private:
    int fd_;
};

} // namespace

TEventLogFile::TEventLogFile(std::string path, int64_t rotateBytes, int keptFiles)
    : path_(std::move(path)), rotateBytes_(rotateBytes), keptFiles_(keptFiles) {}

TEventLogFile::~TEventLogFile() {
    CloseFile(lockFd_);
}

bool TEventLogFile::Append(const std::string& line) {
    if (!OpenLock())
        return false;
    const TFileLock lock(lockFd_);
    // Another tester may have rotated the file since this one last wrote.
    if (file_.IsOpen() && !file_.Vanished().empty())
        file_.Close();
    if (!file_.IsOpen() && !OpenFile())
        return false;
    const int64_t needed = static_cast<int64_t>(line.size()) + 1;
    const int64_t size = file_.SizeOnDisk();
    if (size > 0 && size + needed > rotateBytes_) {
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

// The lock is a file of its own beside the log: the log itself is renamed by a rotation.
bool TEventLogFile::OpenLock() {
    if (lockFd_ >= 0)
        return true;
    if (!MakeFolder())
        return false;
    const std::string lockPath = path_ + ".lock";
    lockFd_ = OpenLockFileOf(lockPath);
    if (lockFd_ < 0) {
        error_ = lockPath + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool TEventLogFile::MakeFolder() {
    if (path_.empty()) {
        error_ = "no folder for it: " + UserFolderMissing(TUserFolder::State);
        return false;
    }
    std::error_code made;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), made);
    if (made) {
        error_ = std::filesystem::path(path_).parent_path().string() + ": " + made.message();
        return false;
    }
    return true;
}

bool TEventLogFile::OpenFile() {
    if (!MakeFolder())
        return false;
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
    for (int n = keptFiles_ - 1; n >= 1; --n)
        RenameReplacing(numbered(n), numbered(n + 1));
    RenameReplacing(path_, numbered(1));
}
