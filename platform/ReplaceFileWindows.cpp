/*
 * Writes the text to a temporary file beside the target, flushes it, then moves it over the
 * target, so the old content stays in place until the new one is complete. The result is empty on
 * success, else the system's words for the error.
 */
#include "platform/ReplaceFile.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

namespace {

std::string SystemReason(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}

bool WriteAll(HANDLE file, std::string_view text) {
    while (!text.empty()) {
        // WriteFile counts in a DWORD, so a long text goes in parts of at most 1 GiB: 2.5 GiB as
        // 1, 1 and 0.5.
        const DWORD part = static_cast<DWORD>(std::min<size_t>(text.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, text.data(), part, &written, nullptr) || written == 0)
            return false;
        text.remove_prefix(written);
    }
    return true;
}

} // namespace

std::string ReplaceFileWith(const std::string& path, std::string_view text) {
    // A name next to the file, so the move below stays within one volume.
    const std::string temporary = path + ".new" + std::to_string(GetCurrentProcessId());
    const HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return SystemReason(GetLastError());
    const bool written = WriteAll(file, text) && FlushFileBuffers(file);
    // Read before CloseHandle and DeleteFileA, which can change the last error.
    const DWORD writeError = GetLastError();
    // The file was opened without sharing, so it must be closed before it can be deleted or moved.
    CloseHandle(file);
    if (!written) {
        DeleteFileA(temporary.c_str());
        return SystemReason(writeError);
    }
    if (!MoveFileExA(temporary.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = GetLastError();
        DeleteFileA(temporary.c_str());
        return SystemReason(moveError);
    }
    return {};
}
