// Waits up to WAIT_MS for a search lock, says "held" on standard output when it has it, and
// keeps it until its standard input ends: the other process of the lock tests on Windows.
// Exit code 1: the wait ran out.
#include "platform/SearchLock.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    TSearchLock lock(argv[1]);
    if (!lock.Wait(static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10))))
        return 1;
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    lock.Release();
    return 0;
}
