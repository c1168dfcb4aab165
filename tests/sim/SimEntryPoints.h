#pragma once
// The simulator's D2XX entry points as the tests call them, declared here from the
// documented calling contracts (the tester's own declarations are not used, so
// these tests stand on their own).
#include <cstdint>

extern "C" {
uint32_t FT_Open(int index, void** handle);
uint32_t FT_ListDevices(void* arg1, void* arg2, uint32_t flags);
uint32_t FT_SetVIDPID(uint32_t vid, uint32_t pid);
uint32_t FT_Close(void* handle);
uint32_t FT_Read(void* handle, void* buffer, uint32_t count, uint32_t* read);
uint32_t FT_Write(void* handle, void* buffer, uint32_t count, uint32_t* written);
uint32_t FT_ResetDevice(void* handle);
uint32_t FT_Purge(void* handle, uint32_t mask);
uint32_t FT_GetQueueStatus(void* handle, uint32_t* queued);
uint32_t FT_SetLatencyTimer(void* handle, uint8_t milliseconds);
uint32_t FT_SetBitMode(void* handle, uint8_t mask, uint8_t mode);
uint32_t FT_GetBitMode(void* handle, uint8_t* pins);
uint32_t FT_SetUSBParameters(void* handle, uint32_t inSize, uint32_t outSize);
uint32_t FT_GetDeviceInfo(void* handle, uint32_t* type, uint32_t* id, char* serial,
                          char* description, void* dummy);
uint32_t FT_SetTimeouts(void* handle, uint32_t readMs, uint32_t writeMs);
uint32_t FT_CreateDeviceInfoList(uint32_t* count);
uint32_t FT_GetDeviceInfoList(void* list, uint32_t* count);
uint32_t FT_SetBaudRate(void* handle, uint32_t baud);
uint32_t FT_GetDriverVersion(void* handle, uint32_t* version);
uint32_t FT_StopInTask(void* handle);
uint32_t FT_RestartInTask(void* handle);
}
