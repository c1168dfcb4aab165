#pragma once
// A text file written a whole line at a time, straight to the file (no buffer that a
// crash would lose). A line the file cannot take whole (a full disk, a size limit) is
// cut off again, so the file always ends with a complete line and keeps every line
// written before it.
#include <cstdint>
#include <string>
#include <string_view>

class TLineFile {
public:
    enum class TMode { Append, Replace };

    TLineFile() = default;
    ~TLineFile();
    TLineFile(const TLineFile&) = delete;
    TLineFile& operator=(const TLineFile&) = delete;

    // Creates the file when it is missing. False when it cannot be opened or is not a
    // regular file (Error says why).
    bool Open(const std::string& path, TMode mode);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // The line and a newline, in one piece or not at all. False when it could not be
    // written (Error says why); the file is then as it was before.
    bool WriteLine(std::string_view line);

    // Whether the file written is no longer the one at its path: deleted (no name left),
    // or moved away or replaced (the path names another file, or none). Empty while it
    // is still there; else the words for it ("the file was deleted").
    std::string Vanished() const;

    // The file's size as it is on disk now, with what other programs appended; -1 when
    // it cannot be told.
    int64_t SizeOnDisk() const;

    // The file's size in bytes while it is open.
    int64_t Size() const { return size_; }
    // "path: reason" of the last failure.
    const std::string& Error() const { return error_; }

private:
    bool Fail(int error);
    bool NotRegular();

    int fd_ = -1;
    // The file as opened, to know it again at its path.
    uint64_t device_ = 0;
    uint64_t inode_ = 0;
    int64_t size_ = 0;
    std::string path_;
    std::string error_;
};
