#include "platform/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

// The C runtime's descriptors, in binary mode (no newline translation) and not inherited;
// what the runtime does not tell (which file, the lock) comes from the file's handle.

namespace {

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

TFileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber,
            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace

int OpenFileToWrite(const std::string& path, bool append) {
    const int flags = _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (append ? _O_APPEND : _O_TRUNC);
    return _open(path.c_str(), flags, _S_IREAD | _S_IWRITE);
}

int OpenFileToRead(const std::string& path) {
    return _open(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenLockFileOf(const std::string& path) {
    return _open(path.c_str(), _O_RDWR | _O_CREAT | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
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
    return _chsize_s(fd, size) == 0;
}

bool FileFacts(int fd, TFileFacts& facts) {
    struct _stat64 status {};
    if (_fstat64(fd, &status) != 0)
        return false;
    facts.size = status.st_size;
    facts.regular = (status.st_mode & _S_IFMT) == _S_IFREG;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(HandleOf(fd), &info)) {
        errno = EIO;
        return false;
    }
    facts.deleted = info.nNumberOfLinks == 0;
    facts.identity = IdentityOf(info);
    return true;
}

bool PathIdentity(const std::string& path, TFileIdentity& identity) {
    const HANDLE file = CreateFileA(path.c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (known)
        identity = IdentityOf(info);
    return known;
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void LockFileExclusively(int fd) {
    if (fd < 0)
        return;
    OVERLAPPED at{};
    LockFileEx(HandleOf(fd), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

void UnlockFileExclusively(int fd) {
    if (fd < 0)
        return;
    OVERLAPPED at{};
    UnlockFileEx(HandleOf(fd), 0, 1, 0, &at);
}
