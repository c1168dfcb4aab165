/*
 * Wraps the bridge's transfer calls so that callers get one yes or no. A transfer that moves fewer
 * bytes than asked counts as failed, even when the library reports FT_OK.
 */
#include "bridge/BridgeIo.h"

#include "bridge/BridgeLibrary.h"
#include "platform/Clock.h"

#include <algorithm>
#include <array>

bool WriteAll(FT_HANDLE handle, const void* buffer, DWORD count) {
    DWORD written = 0;
    return bridge::FT_Write(handle, buffer, count, &written) == FT_OK && written == count;
}

bool ReadAll(FT_HANDLE handle, void* buffer, DWORD count) {
    DWORD read = 0;
    return bridge::FT_Read(handle, buffer, count, &read) == FT_OK && read == count;
}

bool WaitForQueuedBytes(FT_HANDLE handle, DWORD count, const TQueueWait& wait) {
    const uint32_t start = GetTickCount();
    // The queue is asked before the clock, so even a timeout of 0 gets one look. Without
    // failedQueryEnds, a failed query counts as an empty queue and polling goes on until the
    // timeout.
    for (;;) {
        DWORD queued = 0;
        if (bridge::FT_GetQueueStatus(handle, &queued) != FT_OK) {
            if (wait.failedQueryEnds)
                return false;
            queued = 0;
        }
        if (queued >= count)
            return true;
        // Unsigned difference: the counter may wrap during the wait.
        if (GetTickCount() - start >= wait.timeoutMs)
            return false;
        Sleep(wait.pollMs);
    }
}

bool DrainQueue(FT_HANDLE handle, DWORD queued) {
    std::array<uint8_t, kDrainChunk> buffer;
    while (queued > 0) {
        DWORD read = 0;
        if (bridge::FT_Read(handle, buffer.data(), std::min(queued, kDrainChunk), &read) != FT_OK)
            return false;
        // Asking again after each read also catches bytes that arrived meanwhile; the drain ends
        // only when the queue reports empty or a call fails.
        queued = 0;
        if (bridge::FT_GetQueueStatus(handle, &queued) != FT_OK)
            return false;
    }
    return true;
}
