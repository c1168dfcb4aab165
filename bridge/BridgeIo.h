#pragma once
// The waits, drains and writes every exchange with an open bridge device is built
// from, so each rule (what a short write is, when a wait gives up) exists once.
#include "bridge/D2xx.h"

#include <cstdint>

// A write succeeded only when the library accepted it and wrote every byte: a short
// count means the rest never reached the device.
bool WriteAll(FT_HANDLE handle, const void* buffer, DWORD count);
// A read succeeded only when the library accepted it and delivered every byte asked for.
bool ReadAll(FT_HANDLE handle, void* buffer, DWORD count);

struct TQueueWait {
    uint32_t timeoutMs;
    uint32_t pollMs;
    // Whether a failed queue query ends the wait, or only counts as an empty queue.
    bool failedQueryEnds;
};

// Queries the receive queue until it holds at least count bytes (true) or the time
// runs out (false). The clock is the wrapping millisecond counter.
bool WaitForQueuedBytes(FT_HANDLE handle, DWORD count, const TQueueWait& wait);

// Reads and drops the queued bytes (queued: what the caller last saw queued), at most
// kDrainChunk per read, until a query finds the queue empty. False when a call fails.
inline constexpr DWORD kDrainChunk = 4096;
bool DrainQueue(FT_HANDLE handle, DWORD queued);
