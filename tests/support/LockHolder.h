#pragma once
// Other processes contending for a search lock, for the tests of the lock and of its
// users.
#include <sys/types.h>

#include <cstdint>
#include <string>

// A child process that takes the lock and holds it for holdMs (or, when negative, until
// stopped); returns its pid once it holds the lock, -1 when it could not take it.
pid_t StartLockHolder(const std::string& name, int holdMs);
// Kills and reaps a process started here; nothing for pid <= 0.
void StopProcess(pid_t pid);
// Whether another process obtains the lock with a wait of waitMs.
bool OtherProcessObtainsLock(const std::string& name, uint32_t waitMs);
