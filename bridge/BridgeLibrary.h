#pragma once
// Run-time binding of the bridge's D2XX library: loading, the entry-point table,
// and the traced wrappers every other layer calls.
#include "bridge/D2xx.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One slot per entry point, in lookup order. A slot is null when the library does
// not export the name.
struct TBridgeEntryPoints {
    PFT_Open FT_Open = nullptr;
    PFT_ListDevices FT_ListDevices = nullptr;
    PFT_SetVIDPID FT_SetVIDPID = nullptr;
    PFT_Close FT_Close = nullptr;
    PFT_Read FT_Read = nullptr;
    PFT_Write FT_Write = nullptr;
    PFT_ResetDevice FT_ResetDevice = nullptr;
    PFT_Purge FT_Purge = nullptr;
    PFT_GetQueueStatus FT_GetQueueStatus = nullptr;
    PFT_SetLatencyTimer FT_SetLatencyTimer = nullptr;
    PFT_SetBitMode FT_SetBitMode = nullptr;
    PFT_GetBitMode FT_GetBitMode = nullptr;
    PFT_SetUSBParameters FT_SetUSBParameters = nullptr;
    PFT_GetDeviceInfo FT_GetDeviceInfo = nullptr;
    PFT_SetTimeouts FT_SetTimeouts = nullptr;
    PFT_CreateDeviceInfoList FT_CreateDeviceInfoList = nullptr;
    PFT_GetDeviceInfoList FT_GetDeviceInfoList = nullptr;
    PFT_SetBaudRate FT_SetBaudRate = nullptr;
    PFT_GetDriverVersion FT_GetDriverVersion = nullptr;
    PFT_StopInTask FT_StopInTask = nullptr;
    PFT_RestartInTask FT_RestartInTask = nullptr;
};

// The table of the loaded library; every caller goes through the wrappers below.
// Tests may fill it with a scripted bridge of their own.
TBridgeEntryPoints& BridgeEntryPoints();

// Loads libftd2xx.so, or liblin_ftd2xx.so only when the first cannot be loaded at all;
// where neither can, libftdi1 serves the same entry points (false when it cannot start).
bool LoadBridgeLibrary();
// The D2XX part of that with other file names, for tests that build their own libraries.
bool LoadBridgeLibraryFrom(const char* primaryFile, const char* secondaryFile);
bool BridgeLibraryLoaded();
// Which library serves the bridge, for reports and the About box; empty while none.
std::string BridgeBackendName();
// The backends LoadBridgeLibrary tries, in order, with libftdi's version.
std::string BridgeBackendSearchOrder();
// Releases the library and empties every slot.
void UnloadBridgeLibrary();
DWORD BridgeDeviceCount();

// How long the FT_Open wrapper waits for the search lock before it opens anyway.
inline constexpr uint32_t kOpenLockWaitMs = 1000;

// The name of the cross-process search lock that the FT_Open wrapper and the device
// search take: kSearchLockName ("FTDI_TULM_SEARCH") unless changed. Only tests change
// it, so that test processes running in parallel do not contend for the real lock.
void SetSearchLockName(std::string name);
const std::string& SearchLockName();

// Each wrapper hands its trace line to TraceHook, then calls the slot.
// FT_Open also takes the search lock around the call.
namespace bridge {
FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* handle);
FT_STATUS FT_ListDevices(void* arg1, void* arg2, DWORD flags);
FT_STATUS FT_CreateDeviceInfoList(DWORD* count);
// list holds as many nodes as FT_CreateDeviceInfoList counted.
FT_STATUS FT_GetDeviceInfoList(FT_DEVICE_LIST_NODE* list, DWORD* count);
FT_STATUS FT_Close(FT_HANDLE handle);
FT_STATUS FT_Read(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read);
FT_STATUS FT_Write(FT_HANDLE handle, const void* buffer, DWORD toWrite, DWORD* written);
FT_STATUS FT_ResetDevice(FT_HANDLE handle);
FT_STATUS FT_Purge(FT_HANDLE handle, DWORD mask);
FT_STATUS FT_GetQueueStatus(FT_HANDLE handle, DWORD* rxBytes);
FT_STATUS FT_SetLatencyTimer(FT_HANDLE handle, UCHAR latencyMs);
FT_STATUS FT_GetDeviceInfo(FT_HANDLE handle, DWORD* type, DWORD* id, char* serial,
                           char* description, void* dummy);
FT_STATUS FT_SetTimeouts(FT_HANDLE handle, DWORD readMs, DWORD writeMs);
FT_STATUS FT_SetBitMode(FT_HANDLE handle, UCHAR mask, UCHAR mode);
FT_STATUS FT_GetBitMode(FT_HANDLE handle, UCHAR* mode);
// Optional in the library: FT_NOT_SUPPORTED when its slot is empty or no library is loaded.
FT_STATUS FT_SetVIDPID(DWORD vid, DWORD pid);
} // namespace bridge

// The trace hook: receives one line per wrapper call and drops it. Tests may
// observe the lines through SetTraceObserver (an empty function stops that).
void TraceHook(std::string_view line);
void SetTraceObserver(std::function<void(std::string_view)> observer);
