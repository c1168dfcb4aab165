#include "link/LineFile.h"

#include "platform/Files.h"

#include <cerrno>
#include <cstring>

TLineFile::~TLineFile() {
    Close();
}

bool TLineFile::Open(const std::string& path, TMode mode) {
    Close();
    path_ = path;
    fd_ = OpenFileToWrite(path, mode == TMode::Append);
    // Only a regular file can be cut back to its last whole line (and a pipe or device
    // could hold the writer up).
    if (fd_ < 0)
        return errno == ENXIO ? NotRegular() : Fail(errno);
    TFileFacts facts;
    if (!FileFacts(fd_, facts)) {
        const int error = errno;
        Close();
        return Fail(error);
    }
    if (!facts.regular) {
        Close();
        return NotRegular();
    }
    size_ = facts.size;
    device_ = facts.identity.volume;
    inode_ = facts.identity.index;
    return true;
}

int64_t TLineFile::SizeOnDisk() const {
    TFileFacts facts;
    if (fd_ < 0 || !FileFacts(fd_, facts))
        return -1;
    return facts.size;
}

std::string TLineFile::Vanished() const {
    if (fd_ < 0)
        return {};
    TFileFacts opened;
    if (FileFacts(fd_, opened) && opened.deleted)
        return "the file was deleted";
    TFileIdentity named;
    if (!PathIdentity(path_, named) || !(named == TFileIdentity{device_, inode_}))
        return "the file was moved away or replaced";
    return {};
}

void TLineFile::Close() {
    CloseFile(fd_);
    fd_ = -1;
    size_ = 0;
}

bool TLineFile::WriteLine(std::string_view line) {
    if (fd_ < 0)
        return Fail(EBADF);
    // Where this line starts, also when another program appends to the same file.
    TFileFacts facts;
    if (!FileFacts(fd_, facts))
        return Fail(errno);
    const int64_t start = facts.size;
    std::string text(line);
    text += '\n';
    size_t done = 0;
    while (done < text.size()) {
        const long written = WriteToFile(fd_, text.data() + done, text.size() - done);
        if (written <= 0) {
            Fail(written < 0 ? errno : ENOSPC);
            // A part of a line would read as a row of its own, or spoil the next one.
            if (done > 0 && !TruncateFile(fd_, start))
                error_ += " (the part of the line written stays in the file)";
            return false;
        }
        done += static_cast<size_t>(written);
    }
    size_ = start + static_cast<int64_t>(text.size());
    return true;
}

bool TLineFile::Fail(int error) {
    error_ = path_ + ": " + std::strerror(error);
    return false;
}

bool TLineFile::NotRegular() {
    error_ = path_ + ": not a regular file";
    return false;
}
