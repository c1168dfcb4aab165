#include "platform/SearchLock.h"

#include "platform/UserFolders.h"

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct THeldLock {
    int lockedFd = -1;
    int depth = 0;
    pid_t owner = 0; // a forked child inherits the map, not the holding
};

// Locks this process holds, by name.
std::map<std::string, THeldLock>& HeldLocks() {
    static std::map<std::string, THeldLock> held;
    return held;
}

// The system's part, in functions of its own: where the lock file is, opening it, and
// flock(2).

// Made by the package for the programmers' group; opened, never created, here.
constexpr const char* kSharedLockDir = "/run/zorva-tester/";

// A folder of this user's that no other user can write to: the runtime directory, else
// the cache directory, else one of its own in /tmp.
std::string UserLockDir() {
    std::string dir;
    if (const std::string runtime = UserFolder(TUserFolder::Runtime); !runtime.empty())
        dir = runtime + "/zorva-tester";
    else if (const std::string cache = UserFolder(TUserFolder::Cache); !cache.empty())
        dir = cache + "/zorva-tester";
    else
        dir = "/tmp/zorva-tester-" + std::to_string(geteuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno == ENOENT) {
        // The cache directory itself may not exist yet.
        const std::string parent = dir.substr(0, dir.rfind('/'));
        (void)mkdir(parent.c_str(), 0700);
        (void)mkdir(dir.c_str(), 0700);
    }
    struct stat info {};
    if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
        (info.st_mode & 0022) != 0)
        return {};
    return dir + "/";
}

// A file name for any lock name: '/' and '%' written as %2F and %25.
std::string LockFileName(const std::string& name) {
    std::string file;
    for (const char c : name)
        file += c == '/' ? "%2F" : c == '%' ? "%25" : std::string(1, c);
    return file + ".lock";
}

// The descriptor of the lock file and its path; -1 when neither can be opened.
int OpenLockFile(const std::string& name, std::string& path) {
    path = kSharedLockDir + LockFileName(name);
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0)
        return fd;
    const std::string dir = UserLockDir();
    if (dir.empty())
        return -1;
    path = dir + LockFileName(name);
    fd = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    return fd;
}

// Another descriptor of a lock file already opened: another holder, as far as flock goes.
int OpenLockFileAgain(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

void CloseLockFile(int fd) {
    close(fd);
}

bool TryLockFile(int fd) {
    return flock(fd, LOCK_EX | LOCK_NB) == 0;
}

void UnlockFile(int fd) {
    (void)flock(fd, LOCK_UN);
    CloseLockFile(fd);
}

} // namespace

TSearchLock::TSearchLock(std::string name) : name_(std::move(name)) {
    fd_ = OpenLockFile(name_, path_);
}

TSearchLock::~TSearchLock() {
    while (takes_ > 0)
        Release();
    if (fd_ >= 0)
        CloseLockFile(static_cast<int>(fd_));
}

bool TSearchLock::TryTake() {
    THeldLock& held = HeldLocks()[name_];
    if (held.depth > 0 && held.owner != getpid())
        held = THeldLock{};
    if (held.depth > 0) {
        ++held.depth;
        return true;
    }
    if (!TryLockFile(static_cast<int>(fd_)))
        return false;
    // The locked descriptor now is the lock; it outlives this reference until the last
    // release.
    held.lockedFd = static_cast<int>(fd_);
    held.depth = 1;
    held.owner = getpid();
    fd_ = OpenLockFileAgain(path_);
    return true;
}

void TSearchLock::Release() {
    if (takes_ == 0)
        return;
    --takes_;
    auto it = HeldLocks().find(name_);
    if (it == HeldLocks().end() || it->second.depth == 0)
        return;
    if (--it->second.depth == 0) {
        UnlockFile(it->second.lockedFd);
        HeldLocks().erase(it);
    }
}
