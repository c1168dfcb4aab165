#include "TemporaryPaths.h"

#include <filesystem>
#include <string>

#include <windows.h>

// Names from the process id and a counter; creating the folder or the file fails when the
// name is taken, so the one made is this caller's alone.
namespace {
template <typename Create> std::string NewPath(const std::string& prefix, Create create) {
    static unsigned counter = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string path =
            (folder / (prefix + "-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(++counter)))
                .string();
        if (create(path))
            return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
            return {};
    }
    return {};
}
} // namespace

std::string NewTemporaryFile(const std::string& prefix) {
    return NewPath(prefix, [](const std::string& path) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(file);
        return true;
    });
}

std::string NewTemporaryFolder(const std::string& prefix) {
    return NewPath(prefix,
                   [](const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; });
}
