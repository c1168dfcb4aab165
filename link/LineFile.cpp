#include "link/LineFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TLineFile::~TLineFile() {
    Close();
}

bool TLineFile::Open(const std::string& path, TMode mode) {
    Close();
    path_ = path;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == TMode::Append ? O_APPEND : O_TRUNC);
    fd_ = ::open(path.c_str(), flags, 0644);
    if (fd_ < 0)
        return Fail(errno);
    struct stat status {};
    if (::fstat(fd_, &status) != 0) {
        const int error = errno;
        Close();
        return Fail(error);
    }
    size_ = status.st_size;
    device_ = status.st_dev;
    inode_ = status.st_ino;
    return true;
}

int64_t TLineFile::SizeOnDisk() const {
    struct stat status {};
    if (fd_ < 0 || ::fstat(fd_, &status) != 0)
        return -1;
    return status.st_size;
}

std::string TLineFile::Vanished() const {
    if (fd_ < 0)
        return {};
    struct stat opened {};
    if (::fstat(fd_, &opened) == 0 && opened.st_nlink == 0)
        return "the file was deleted";
    struct stat named {};
    if (::stat(path_.c_str(), &named) != 0 || named.st_dev != device_ || named.st_ino != inode_)
        return "the file was moved away or replaced";
    return {};
}

void TLineFile::Close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

bool TLineFile::WriteLine(std::string_view line) {
    if (fd_ < 0)
        return Fail(EBADF);
    // Where this line starts, also when another program appends to the same file.
    struct stat status {};
    if (::fstat(fd_, &status) != 0)
        return Fail(errno);
    const off_t start = status.st_size;
    std::string text(line);
    text += '\n';
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            Fail(written < 0 ? errno : ENOSPC);
            // A part of a line would read as a row of its own, or spoil the next one.
            if (done > 0 && ::ftruncate(fd_, start) != 0)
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
