/*
 * Implements the file operations directly on POSIX calls, whose errno is left for the caller.
 * Reads and writes hide interruption by signals, and a file is identified by its device and inode,
 * whether reached by descriptor or by path.
 */
#include "platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenFileToWrite(const std::string& path, bool append) {
    // Without a reader a pipe's open would wait for one; it fails at once instead (ENXIO).
    const int flags =
        O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : O_TRUNC);
    // The process's umask still takes bits away from 0644.
    return ::open(path.c_str(), flags, 0644);
}

int OpenFileToRead(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

int OpenLockFileOf(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

void CloseFile(int fd) {
    if (fd >= 0)
        ::close(fd);
}

long WriteToFile(int fd, const char* data, size_t size) {
    for (;;) {
        const ssize_t n = ::write(fd, data, size);
        // Only an interrupted call is repeated. A short count is returned as it is, so a caller
        // with more to write must go on from there.
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

long ReadFromFile(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return static_cast<long>(n);
    }
}

bool TruncateFile(int fd, int64_t size) {
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool FileFacts(int fd, TFileFacts& facts) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return false;
    facts.size = status.st_size;
    facts.regular = S_ISREG(status.st_mode);
    // A file unlinked while open lives on without a name until its last descriptor closes; that
    // shows as a link count of 0.
    facts.deleted = status.st_nlink == 0;
    facts.identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    return true;
}

bool PathIdentity(const std::string& path, TFileIdentity& identity) {
    struct stat status {};
    // stat follows links, so this names the same file that opening the path would reach.
    if (::stat(path.c_str(), &status) != 0)
        return false;
    identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
    return true;
}

bool PathExists(const std::string& path) {
    struct stat status {};
    // lstat looks at the link itself, which is why a dangling one counts.
    return ::lstat(path.c_str(), &status) == 0;
}

void LockFileExclusively(int fd) {
    // flock waits in the kernel; a signal can end the wait without the lock, so it is asked for
    // again.
    while (fd >= 0 && ::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

void UnlockFileExclusively(int fd) {
    if (fd >= 0)
        ::flock(fd, LOCK_UN);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    // rename swaps the name in one step; descriptors already open on the old file keep it.
    return std::rename(from.c_str(), to.c_str()) == 0;
}
