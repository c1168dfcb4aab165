#include "platform/SearchLockSystem.h"

#include "platform/UserFolders.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock is flock(2) on a lock file.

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

} // namespace

intptr_t OpenSystemLock(const std::string& name, std::string& path) {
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

intptr_t OpenSystemLockAgain(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
}

void CloseSystemLock(intptr_t handle) {
    close(static_cast<int>(handle));
}

bool TryTakeSystemLock(intptr_t handle) {
    return flock(static_cast<int>(handle), LOCK_EX | LOCK_NB) == 0;
}

void GiveBackSystemLock(intptr_t handle) {
    (void)flock(static_cast<int>(handle), LOCK_UN);
    CloseSystemLock(handle);
}

long SystemLockProcess() {
    return static_cast<long>(getpid());
}
