#include "cli/Output.h"

#include <cerrno>
#include <string>
#include <unistd.h>

namespace {

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

} // namespace

bool WriteLine(std::string_view line) {
    return WriteAll(STDOUT_FILENO, std::string(line) + "\n");
}

void Tell(std::string_view line) {
    (void)WriteAll(STDERR_FILENO, "zorva-cli: " + std::string(line) + "\n");
}
