/*
 * Writes the text to a temporary file beside the target, gives it the right mode, forces it to
 * disk and renames it over the target. Any failure before the rename removes the temporary file
 * and returns the system's reason, with errno saved before cleanup can change it.
 */
#include "platform/ReplaceFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The file creation mask, read without changing it (umask(2) can only set it).
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    return 022;
}

// The file a name stands for: a link is followed, so the file it points to is replaced.
std::string Target(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        // When the link cannot be resolved, path itself is returned, and the rename then replaces
        // the link.
        if (realpath(path.c_str(), resolved))
            return resolved;
    }
    return path;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so a reason is supplied for the caller's message.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        // A write may take only part of the text; the loop goes on with what is left.
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

std::string ReplaceFileWith(const std::string& path, std::string_view text) {
    const std::string target = Target(path);
    const size_t slash = target.rfind('/');
    // The slash stays with the folder: "/a/b.txt" gives "/a/" and "b.txt", so the temporary name
    // starts as "/a/.b.txt.". Staying in the same folder keeps the rename within one file system,
    // where it can be a single step.
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + name + ".XXXXXX";
    // Replaces the X's in temporary itself, so the string holds the real name afterwards.
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    // The mode a new file would get, or the one the file has.
    struct stat existing {};
    // mkostemp creates the file as 0600, so the mode must be set: a new file gets 0644 with a mask
    // of 022.
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                              : (0666 & ~CreationMask());
    // fsync comes before the rename; otherwise a power loss could leave the name on a file whose
    // contents never reached the disk.
    const bool written = fchmod(fd, mode) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int writeError = errno;
    // close can report a late write error, so it counts as a failure too.
    const bool closed = close(fd) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        unlink(temporary.c_str());
        return std::strerror(!written ? writeError : closeError);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int renameError = errno;
        unlink(temporary.c_str());
        return std::strerror(renameError);
    }
    return {};
}
