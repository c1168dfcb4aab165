#include "cli/StandardStreams.h"

#include "link/QuitSignals.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <mutex>
#include <string>
#include <thread>
#include <windows.h>

// Windows cannot wait for a console or a pipe together with the quit event, so a thread
// of its own reads the input, and the session waits for what it brought in slices,
// looking at the quit flag between them.

namespace {

constexpr auto kQuitSlice = std::chrono::milliseconds(100);

struct TInput {
    std::mutex mutex;
    std::condition_variable arrived;
    std::string bytes;
    bool ended = false;
};

// Never freed: the reader may still be blocked in a read when the process ends.
TInput& Input() {
    static TInput* input = new TInput;
    return *input;
}

void ReadUntilEnd() {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        const bool read = ReadFile(in, buffer, sizeof buffer, &n, nullptr);
        const std::lock_guard lock(Input().mutex);
        if (!read || n == 0) {
            Input().ended = true;
            Input().arrived.notify_all();
            return;
        }
        Input().bytes.append(buffer, n);
        Input().arrived.notify_all();
    }
}

} // namespace

void PrepareStandardStreams() {
    (void)_setmode(0, _O_BINARY);
    (void)_setmode(1, _O_BINARY);
    (void)_setmode(2, _O_BINARY);
}

long ReadStandardInput(char* buffer, size_t size, const TQuitSignalPipe& signals) {
    static std::once_flag started;
    std::call_once(started, [] { std::thread(ReadUntilEnd).detach(); });
    std::unique_lock lock(Input().mutex);
    Input().arrived.wait_for(lock, kQuitSlice,
                             [] { return !Input().bytes.empty() || Input().ended; });
    if (signals.HasFired())
        return -1;
    if (!Input().bytes.empty()) {
        const size_t n = std::min(size, Input().bytes.size());
        std::memcpy(buffer, Input().bytes.data(), n);
        Input().bytes.erase(0, n);
        return static_cast<long>(n);
    }
    return Input().ended ? 0 : -1;
}

// A console's or a pipe's writes block until taken; a short nap covers anything else.
void WaitUntilWritable(int) {
    if (!QuitSignalCame())
        Sleep(10);
}

// Straight to the handle: the runtime's errno for a pipe whose reader went away varies,
// the system's error does not.
long WriteToStream(int fd, const char* data, size_t size) {
    DWORD written = 0;
    if (WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), data, static_cast<DWORD>(size),
                  &written, nullptr))
        return static_cast<long>(written);
    switch (GetLastError()) {
    case ERROR_NO_DATA:
    case ERROR_BROKEN_PIPE:
    case ERROR_PIPE_NOT_CONNECTED:
        errno = EPIPE;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
    }
    return -1;
}

int64_t StreamOffset(int fd) {
    if (GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) != FILE_TYPE_DISK)
        return -1;
    return _lseeki64(fd, 0, SEEK_CUR);
}

void CutStreamBack(int fd, int64_t size) {
    (void)_chsize_s(fd, size);
}
