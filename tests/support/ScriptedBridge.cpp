/*
 * Stands in for the bridge library: the constructor puts these functions into the entry-point
 * table and the clock hooks, and the destructor restores what it saved. Each entry point goes
 * through Record, which logs the call, decides whether it fails and, for a scripted write,
 * schedules the answer. Scheduled bytes wait until the simulated clock reaches their due time;
 * queue queries and reads first call Deliver to move them into the readable queue.
 */
#include "ScriptedBridge.h"

#include <algorithm>
#include <cstdio>

namespace {

// The entry points and clock hooks are plain functions with no context argument, so they find
// their object here. It is set only between constructor and destructor, which allows one live
// bridge at a time.
TScriptedBridge* gBridge = nullptr;

std::string Hex2(unsigned value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
    return text;
}

extern "C" {

FT_STATUS ScriptedResetDevice(FT_HANDLE handle) {
    return gBridge->Record(ResetCall(), handle);
}

FT_STATUS ScriptedSetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
    return gBridge->Record({"FT_SetBitMode", Hex2(mask) + " " + Hex2(mode), {}, FT_OK}, handle);
}

FT_STATUS ScriptedGetBitMode(FT_HANDLE handle, UCHAR* mode) {
    const FT_STATUS status = gBridge->Record(GetBitModeCall(), handle);
    if (status == FT_OK)
        *mode = gBridge->pins;
    return status;
}

FT_STATUS ScriptedGetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
    gBridge->Deliver();
    // Only a query that succeeds shows its answer.
    const FT_STATUS status = gBridge->Record({"FT_GetQueueStatus", "", {}, FT_OK}, handle);
    if (status == FT_OK) {
        *rxBytes = static_cast<DWORD>(gBridge->queue.size());
        // Going in front keeps a foreign-handle mark behind the number; without a mark, the entry
        // equals QueueCall of the same count.
        gBridge->calls.back().args.insert(0, std::to_string(*rxBytes));
    }
    return status;
}

FT_STATUS ScriptedRead(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
    gBridge->Deliver();
    const FT_STATUS status = gBridge->Record(ReadCall(toRead), handle);
    if (status != FT_OK)
        return status;
    auto& queue = gBridge->queue;
    DWORD count = std::min<DWORD>(toRead, static_cast<DWORD>(queue.size()));
    // ShortRead looks at the count that Record has just raised, so it must come after Record. The
    // byte is taken off what is available: 10 asked with 4 queued delivers 3, and the fourth stays
    // queued.
    if (gBridge->ShortRead() && count > 0)
        --count;
    std::copy_n(queue.begin(), count, static_cast<uint8_t*>(buffer));
    queue.erase(queue.begin(), queue.begin() + count);
    *read = count;
    return FT_OK;
}

FT_STATUS ScriptedWrite(FT_HANDLE handle, void* buffer, DWORD toWrite, DWORD* written) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const FT_STATUS status =
        gBridge->Record(WriteCall(TByteVector(bytes, bytes + toWrite)), handle);
    if (status == FT_OK)
        *written = toWrite;
    return status;
}

} // extern "C"

uint32_t ScriptedTickCount() {
    return gBridge->now;
}

void ScriptedSleep(uint32_t milliseconds) {
    gBridge->sleeps.push_back(milliseconds);
    // No real time passes; bytes that fall due here become readable at the next Deliver.
    gBridge->now += milliseconds;
}

} // namespace

void PrintTo(const TBridgeCall& call, std::ostream* out) {
    *out << call.name;
    if (!call.args.empty())
        *out << ' ' << call.args;
    if (!call.bytes.empty()) {
        *out << " [" << call.bytes.size() << " bytes:";
        // Long writes are cut to 16 bytes to keep failure messages readable; the count printed
        // before them is the full one.
        const size_t shown = std::min<size_t>(call.bytes.size(), 16);
        for (size_t i = 0; i < shown; ++i)
            *out << ' ' << Hex2(call.bytes[i]);
        *out << (shown < call.bytes.size() ? " ...]" : "]");
    }
    if (call.status != FT_OK)
        *out << " -> status " << call.status;
}

TBridgeCall ResetCall() {
    return {"FT_ResetDevice", "", {}, FT_OK};
}
TBridgeCall SetBitModeCall(UCHAR mode) {
    // The mask is fixed at 00, so a call logged with another mask compares unequal.
    return {"FT_SetBitMode", "00 " + Hex2(mode), {}, FT_OK};
}
TBridgeCall GetBitModeCall() {
    return {"FT_GetBitMode", "", {}, FT_OK};
}
TBridgeCall QueueCall(DWORD queued) {
    return {"FT_GetQueueStatus", std::to_string(queued), {}, FT_OK};
}
TBridgeCall ReadCall(DWORD toRead) {
    return {"FT_Read", std::to_string(toRead), {}, FT_OK};
}
TBridgeCall WriteCall(TByteVector bytes) {
    return {"FT_Write", "", std::move(bytes), FT_OK};
}

TScriptedBridge::TScriptedBridge(uint32_t startTick) : now(startTick) {
    gBridge = this;
    // The old table must be copied before it is cleared below.
    savedSlots_ = BridgeEntryPoints();
    TBridgeEntryPoints& slots = BridgeEntryPoints();
    slots = TBridgeEntryPoints{};
    slots.FT_ResetDevice = ScriptedResetDevice;
    slots.FT_SetBitMode = ScriptedSetBitMode;
    slots.FT_GetBitMode = ScriptedGetBitMode;
    slots.FT_GetQueueStatus = ScriptedGetQueueStatus;
    slots.FT_Read = ScriptedRead;
    slots.FT_Write = ScriptedWrite;
    savedClock_ = SetClockHooks({ScriptedTickCount, ScriptedSleep});
}

TScriptedBridge::~TScriptedBridge() {
    BridgeEntryPoints() = savedSlots_;
    SetClockHooks(savedClock_);
    gBridge = nullptr;
}

FT_STATUS TScriptedBridge::Record(TBridgeCall call, FT_HANDLE callHandle) {
    // The call still proceeds; the mark only makes it differ from the expected entry.
    if (callHandle != handle)
        call.args += " (foreign handle)";
    // Counted per name, failed calls included, so FailCall numbers refer to attempts.
    const int nth = ++counts_[call.name];
    if (failing_.count({call.name, nth}))
        call.status = kIoError;
    calls.push_back(call);
    // A failed write gets no answer. Entries stay in the map, so repeating the same bytes is
    // answered again.
    if (call.status == FT_OK && call.name == "FT_Write") {
        const auto answer = answers.find(call.bytes);
        if (answer != answers.end())
            Answer(answer->second);
    }
    return call.status;
}

void TScriptedBridge::Deliver() {
    // The signed difference survives wraparound: due at 0x10 with now at 0xFFFFFFF0 gives -32, not
    // yet due. Only the front is tested, so a slow answer holds back later ones and bytes keep
    // their order.
    while (!pending_.empty() && static_cast<int32_t>(now - pending_.front().first) >= 0) {
        const TByteVector& bytes = pending_.front().second;
        queue.insert(queue.end(), bytes.begin(), bytes.end());
        pending_.erase(pending_.begin());
    }
}
