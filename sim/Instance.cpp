#include "Instance.h"

namespace zsim {

// Never destroyed: a host may still call in from its own exit handlers, after
// this library's static objects would be gone. Trace lines are flushed as written.
Simulator& Instance() {
    static Simulator* simulator = new Simulator;
    return *simulator;
}

std::mutex& InstanceLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

namespace {
// The environment is read when the library is loaded, not at the first call.
[[maybe_unused]] const bool kCreatedAtLoad = (Instance(), true);
} // namespace

} // namespace zsim
