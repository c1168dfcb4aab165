#pragma once
// The D2XX entry points this program binds, declared from their documented
// calling contracts: plain C calls, 32-bit unsigned statuses, counts and flags,
// and a pointer-sized opaque device handle (null = no device).
#include <cstdint>

using FT_STATUS = uint32_t;
using FT_HANDLE = void*;
using DWORD = uint32_t;
using UCHAR = uint8_t;

inline constexpr FT_STATUS FT_OK = 0;
inline constexpr FT_STATUS FT_DEVICE_NOT_OPENED = 3;
inline constexpr FT_STATUS FT_IO_ERROR = 4;
inline constexpr FT_STATUS FT_INVALID_PARAMETER = 6;
inline constexpr FT_STATUS FT_NOT_SUPPORTED = 17;
inline constexpr DWORD FT_LIST_NUMBER_ONLY = 0x80000000u;

// One device of FT_GetDeviceInfoList's array, laid out as the library fills it.
inline constexpr DWORD FT_FLAGS_OPENED = 1; // another handle (or program) has it open
struct FT_DEVICE_LIST_NODE {
    DWORD Flags;
    DWORD Type;
    DWORD ID; // vendor ID << 16 | product ID
    DWORD LocId;
    char SerialNumber[16];
    char Description[64];
    FT_HANDLE ftHandle;
};

extern "C" {
using PFT_Open = FT_STATUS (*)(int deviceNumber, FT_HANDLE* handle);
using PFT_ListDevices = FT_STATUS (*)(void* arg1, void* arg2, DWORD flags);
using PFT_SetVIDPID = FT_STATUS (*)(DWORD vid, DWORD pid);
using PFT_Close = FT_STATUS (*)(FT_HANDLE handle);
using PFT_Read = FT_STATUS (*)(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read);
using PFT_Write = FT_STATUS (*)(FT_HANDLE handle, void* buffer, DWORD toWrite, DWORD* written);
using PFT_ResetDevice = FT_STATUS (*)(FT_HANDLE handle);
using PFT_Purge = FT_STATUS (*)(FT_HANDLE handle, DWORD mask);
using PFT_GetQueueStatus = FT_STATUS (*)(FT_HANDLE handle, DWORD* rxBytes);
using PFT_SetLatencyTimer = FT_STATUS (*)(FT_HANDLE handle, UCHAR latencyMs);
using PFT_SetBitMode = FT_STATUS (*)(FT_HANDLE handle, UCHAR mask, UCHAR mode);
using PFT_GetBitMode = FT_STATUS (*)(FT_HANDLE handle, UCHAR* mode);
using PFT_SetUSBParameters = FT_STATUS (*)(FT_HANDLE handle, DWORD inSize, DWORD outSize);
using PFT_GetDeviceInfo = FT_STATUS (*)(FT_HANDLE handle, DWORD* type, DWORD* id, char* serial,
                                         char* description, void* dummy);
using PFT_SetTimeouts = FT_STATUS (*)(FT_HANDLE handle, DWORD readMs, DWORD writeMs);
using PFT_CreateDeviceInfoList = FT_STATUS (*)(DWORD* count);
using PFT_GetDeviceInfoList = FT_STATUS (*)(void* list, DWORD* count);
using PFT_SetBaudRate = FT_STATUS (*)(FT_HANDLE handle, DWORD baud);
using PFT_GetDriverVersion = FT_STATUS (*)(FT_HANDLE handle, DWORD* version);
using PFT_StopInTask = FT_STATUS (*)(FT_HANDLE handle);
using PFT_RestartInTask = FT_STATUS (*)(FT_HANDLE handle);
}
