/*
 * Creates uniquely named temporary files and folders by letting the system fill in a name pattern.
 */
#include "TemporaryPaths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {
std::string Pattern(const std::string& prefix) {
    return (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
}
} // namespace

std::string NewTemporaryFile(const std::string& prefix) {
    std::string path = Pattern(prefix);
    // Replaces the X characters inside path itself, so path then holds the real name.
    const int fd = mkstemp(path.data());
    if (fd < 0)
        return {};
    // Only the name is wanted; the file stays.
    close(fd);
    return path;
}

std::string NewTemporaryFolder(const std::string& prefix) {
    std::string path = Pattern(prefix);
    return mkdtemp(path.data()) ? path : std::string();
}
