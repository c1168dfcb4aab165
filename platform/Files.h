#pragma once
// Files by descriptor where systems differ: opening (never inherited by a child, bytes
// as they are), what a file is, which file a descriptor or a path names, an exclusive
// lock between processes. Failures leave errno set, for strerror.
#include <cstdint>
#include <string>

// -1 on failure. Created (rw for the user, readable by others) when missing.
int OpenFileToWrite(const std::string& path, bool append);
// Non-blocking where that exists: opening a FIFO or a device must not wait for a writer
// before its type is checked. -1 on failure.
int OpenFileToRead(const std::string& path);
// Read and written by this process only, created when missing; for a lock. -1 on failure.
int OpenLockFileOf(const std::string& path);
void CloseFile(int fd);

// The bytes written (>= 0), -1 on failure.
long WriteToFile(int fd, const char* data, size_t size);
// The bytes read, 0 at the end, -1 on failure.
long ReadFromFile(int fd, char* buffer, size_t size);
bool TruncateFile(int fd, int64_t size);

// Which file: the same two numbers for the same file, while it exists.
struct TFileIdentity {
    uint64_t volume = 0;
    uint64_t index = 0;
    bool operator==(const TFileIdentity&) const = default;
};
struct TFileFacts {
    int64_t size = 0;
    bool regular = false;
    bool deleted = false; // no name left
    TFileIdentity identity;
};
bool FileFacts(int fd, TFileFacts& facts);
// False when nothing is at path.
bool PathIdentity(const std::string& path, TFileIdentity& identity);
// Whether anything is at path (a dangling link counts).
bool PathExists(const std::string& path);

// from takes the name to, replacing what was there, also while another process has either
// open. False on failure.
bool RenameReplacing(const std::string& from, const std::string& to);

// Blocks until this process holds the lock; the system gives it back when the holder dies.
void LockFileExclusively(int fd);
void UnlockFileExclusively(int fd);
