// The traced D2XX wrappers, the FT_Open wrapper's search lock, and the trace hook.
#include "bridge/BridgeLibrary.h"

#include "platform/SearchLock.h"

#include <cinttypes>
#include <cstdio>
#include <string>
#include <utility>

namespace {

std::string gSearchLockName = kSearchLockName;

std::function<void(std::string_view)>& TraceObserver() {
    static std::function<void(std::string_view)> observer;
    return observer;
}

// Upper-case hex, at least eight digits; an address keeps all of its digits.
std::string Hex8(uintptr_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%08" PRIXPTR, value);
    return text;
}

std::string Hex8(const void* pointer) {
    return Hex8(reinterpret_cast<uintptr_t>(pointer));
}

// Upper-case hex with as many digits as the value needs.
std::string HexShort(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "%" PRIX32, value);
    return text;
}

const TBridgeEntryPoints& Slots() {
    return BridgeEntryPoints();
}

} // namespace

void SetSearchLockName(std::string name) {
    gSearchLockName = std::move(name);
}

const std::string& SearchLockName() {
    return gSearchLockName;
}

void TraceHook(std::string_view line) {
    if (const auto& observer = TraceObserver())
        observer(line);
}

void SetTraceObserver(std::function<void(std::string_view)> observer) {
    TraceObserver() = std::move(observer);
}

namespace bridge {

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle) {
    TSearchLock lock(SearchLockName());
    if (!lock.IsOpen())
        return FT_DEVICE_NOT_OPENED;
    // A wait that runs out does not stop the open: the lock only keeps opens out of a
    // running enumeration for a while. The search, already holding it, re-enters at once.
    const bool obtained = lock.Wait(kOpenLockWaitMs);
    TraceHook("FT_Open(" + std::to_string(deviceNumber) + ", " + Hex8(handle) + ")");
    const FT_STATUS status = Slots().FT_Open(deviceNumber, handle);
    if (obtained)
        lock.Release();
    return status;
}

FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags) {
    TraceHook("FT_ListDevices(" + Hex8(arg1) + ", " + Hex8(arg2) + ", " + Hex8(flags) + ")");
    return Slots().FT_ListDevices(arg1, arg2, flags);
}

FT_STATUS FT_CreateDeviceInfoList(DWORD* count) {
    TraceHook("FT_CreateDeviceInfoList(" + Hex8(count) + ")");
    return Slots().FT_CreateDeviceInfoList(count);
}

FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_NODE* list, DWORD* count) {
    TraceHook("FT_GetDeviceInfoList(" + Hex8(list) + ", " + Hex8(count) + ")");
    return Slots().FT_GetDeviceInfoList(list, count);
}

FT_STATUS FT_Close(FT_HANDLE handle) {
    TraceHook("FT_Close(" + Hex8(handle) + ")");
    return Slots().FT_Close(handle);
}

FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
    TraceHook("FT_Read, " + HexShort(toRead));
    return Slots().FT_Read(handle, buffer, toRead, read);
}

FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written) {
    TraceHook("FT_Write, " + HexShort(toWrite));
    // D2XX declares the buffer non-const but only reads it.
    return Slots().FT_Write(handle, const_cast<void*>(buffer), toWrite, written);
}

FT_STATUS FT_ResetDevice(FT_HANDLE handle) {
    TraceHook("FT_ResetDevice");
    return Slots().FT_ResetDevice(handle);
}

FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask) {
    TraceHook("FT_Purge");
    return Slots().FT_Purge(handle, mask);
}

FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes) {
    const FT_STATUS status = Slots().FT_GetQueueStatus(handle, rxBytes);
    TraceHook("FT_GetQueueStatus, " + HexShort(rxBytes ? *rxBytes : 0));
    return status;
}

FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs) {
    TraceHook("FT_SetLatencyTimer");
    return Slots().FT_SetLatencyTimer(handle, latencyMs);
}

FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, DWORD* type, DWORD* id, char* serial,
                           char* description, void* dummy) {
    TraceHook("FT_GetDeviceInfo");
    return Slots().FT_GetDeviceInfo(handle, type, id, serial, description, dummy);
}

FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readMs, DWORD writeMs) {
    TraceHook("FT_SetTimeouts");
    return Slots().FT_SetTimeouts(handle, readMs, writeMs);
}

FT_STATUS FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode) {
    TraceHook("FT_SetBitMode, " + HexShort(mask) + ", " + HexShort(mode));
    return Slots().FT_SetBitMode(handle, mask, mode);
}

FT_STATUS FT_GetBitMode(FT_HANDLE handle, UCHAR* mode) {
    const FT_STATUS status = Slots().FT_GetBitMode(handle, mode);
    TraceHook("FT_GetBitMode, " + HexShort(mode ? *mode : 0));
    return status;
}

FT_STATUS FT_SetVIDPID(DWORD vid, DWORD pid) {
    // Slots are stale after an unload, so the slot is trusted only while loaded.
    if (!BridgeLibraryLoaded() || !Slots().FT_SetVIDPID)
        return FT_NOT_SUPPORTED;
    TraceHook("FT_SetVIDPID(" + HexShort(vid) + ", " + HexShort(pid) + ")");
    return Slots().FT_SetVIDPID(vid, pid);
}

} // namespace bridge
