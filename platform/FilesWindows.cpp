/*
 * Provides the same file operations on Windows by opening files through the system and wrapping
 * each handle in a C runtime descriptor. Reading, writing and truncating then use the runtime,
 * while identity and locks go back to the handle. Where a system call fails without touching
 * errno, most paths that report a reason set it themselves.
 */
#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// The C runtime's descriptors, in binary mode (no newline translation) and not inherited;
// what the runtime does not tell (which file, the lock) comes from the file's handle.
// Files are opened sharing deletion, as POSIX systems do, so that another tester can
// rotate the event log while this one holds it open.

namespace {

// System calls report through GetLastError, not errno. This must run straight after the failed
// call, before another one can replace the code; codes not listed become EIO.
void SetErrnoFromLastError() {
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
    }
}

// A descriptor on a handle opened by the system itself; -1 on failure.
int OpenShared(const std::string& path, DWORD access, DWORD disposition, int flags) {
    // With no security attributes given, the handle is not inherited by child processes.
    const HANDLE file = CreateFileA(path.c_str(), access,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return -1;
    }
    // From here the descriptor owns the handle, and closing the descriptor closes both. If no
    // descriptor could be made, the handle still has to be closed here.
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), flags);
    if (fd < 0) {
        CloseHandle(file);
        // Set after CloseHandle, so that the reason is the last thing written to errno.
        errno = EMFILE;
    }
    return fd;
}

HANDLE HandleOf(int fd) {
    // The handle still belongs to the descriptor: use it, but do not close it.
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

TFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    // The index comes in two 32-bit halves; the high one is widened before the shift so no bits
    // are lost: high 1 and low 2 give 0x100000002.
    return {info.dwVolumeSerialNumber,
            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

int OpenFileToWrite(const std::string& path, bool append) {
    // CREATE_ALWAYS empties an existing file, OPEN_ALWAYS keeps its contents. _O_APPEND makes the
    // runtime move to the end before each write.
    return OpenShared(path, GENERIC_WRITE, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                      _O_WRONLY | _O_BINARY | (append ? _O_APPEND : 0));
}

int OpenFileToRead(const std::string& path) {
    return OpenShared(path, GENERIC_READ, OPEN_EXISTING, _O_RDONLY | _O_BINARY);
}

int OpenLockFileOf(const std::string& path) {
    return OpenShared(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, _O_RDWR | _O_BINARY);
}

void CloseFile(int fd) {
    if (fd >= 0)
        _close(fd);
}

long WriteToFile(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size));
}

long ReadFromFile(int fd, char* buffer, size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}

bool TruncateFile(int fd, int64_t size) {
    // Returns an error number rather than -1, so success is exactly 0.
    return _chsize_s(fd, size) == 0;
}

bool FileFacts(int fd, TFileFacts& facts) {
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0)
        return false;
    facts.size = status.st_size;
    facts.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    BY_HANDLE_FILE_INFORMATION info{};
    // The runtime's status gives size and type; the link count and identity need this second
    // query, which does not set errno itself.
    if (!GetFileInformationByHandle(HandleOf(fd), &info)) {
        errno = EIO;
        return false;
    }
    facts.deleted = info.nNumberOfLinks == 0;
    facts.identity = IdentityOf(info);
    return true;
}

bool PathIdentity(const std::string& path, TFileIdentity& identity) {
    // Access 0 asks for no right to the contents, only enough to query the file, and
    // FILE_FLAG_BACKUP_SEMANTICS is what lets a directory be opened too.
    const HANDLE file = CreateFileA(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    // identity is left untouched when the query fails.
    if (known)
        identity = IdentityOf(info);
    return known;
}

bool PathExists(const std::string& path) {
    // For a symbolic link these are the attributes of the link itself, so a dangling one is found.
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void LockFileExclusively(int fd) {
    if (fd < 0)
        return;
    OVERLAPPED at{};
    // Locks one byte at offset 0, which works on an empty file too, since a locked range may lie
    // past the end. Without LOCKFILE_FAIL_IMMEDIATELY the call waits for its turn.
    LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

void UnlockFileExclusively(int fd) {
    if (fd < 0)
        return;
    // Must name the same range as the lock, one byte at offset 0, or nothing is released.
    OVERLAPPED at{};
    UnlockFileEx(HandleOf(fd), 0, 1, 0, &at);
}

bool RenameReplacing(const std::string& from, const std::string& to) {
    // Without this flag the move fails as soon as the target name exists.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    SetErrnoFromLastError();
    return false;
}
