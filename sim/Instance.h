#pragma once
// The one simulator of the process and the lock every entry point takes.
#include "Simulator.h"

#include <mutex>

namespace zsim {

Simulator& Instance();
std::mutex& InstanceLock();

} // namespace zsim
