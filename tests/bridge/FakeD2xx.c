/* A scripted stand-in for FTDI's D2XX library, built several times with different
 * definitions so that the binding's loading rules meet real shared objects:
 *   FAKE_ID                 a number identifying the build (fake_identity)
 *   FAKE_PREFIXED           export the entry points as "lin_FT_..."
 *   FAKE_NO_STOPINTASK      leave FT_StopInTask out (a needed entry point)
 *   FAKE_NO_DRIVERVERSION   leave FT_GetDriverVersion out
 *   FAKE_NO_SETVIDPID       leave FT_SetVIDPID out
 * The fake_* functions script the device list and read the call log; they keep
 * their names in every build. */
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Exactly 32 bits. An unsigned long has 64 on 64-bit Linux, and writing one through a caller's
   DWORD pointer would overrun the variable. */
typedef uint32_t DWORD;
typedef uint32_t FT_STATUS;
typedef void* FT_HANDLE;

#ifdef FAKE_PREFIXED
/* EP(FT_Open) becomes lin_FT_Open here. The log texts keep the bare name in both cases, so tests
   can expect the same lines from every build. */
#define EP(name) lin_##name
#else
#define EP(name) name
#endif

/* Keeps a function visible to dlsym even when the library is compiled with hidden symbols by
   default. */
#define FAKE_EXPORT __attribute__((visibility("default")))

enum { kMaxDevices = 16, kSerialSize = 64, kMaxLog = 256, kLogLine = 96 };
enum { kOk = 0, kInvalidHandle = 1, kNotFound = 2, kNotOpened = 3, kIoError = 4 };

/* Handles are small numbers well away from null, so a stray one is easy to spot. */
static const uintptr_t kHandleBase = 0xD0000;

typedef struct {
    DWORD id;
    char serial[kSerialSize];
    int openFails;
    int infoFails;
    /* Set by a successful FT_Open and cleared by FT_Close. fake_open_count adds these up, which is
       how a test notices a device left open. */
    int isOpen;
} TFakeDevice;

/* Only the first gDeviceCount entries are in use. All of this state lives as long as the library
   stays loaded, so it carries over from test to test unless fake_reset runs. */
static TFakeDevice gDevices[kMaxDevices];
static int gDeviceCount;
static int gListFails;
static DWORD gQueued;
static char gLog[kMaxLog][kLogLine];
static size_t gLogCount;
static void (*gOpenHook)(int);

/* The attribute lets the compiler check the arguments against the format. It needs a declaration
   of its own because GCC does not accept it in this place on a definition. */
static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

static void Log(const char* format, ...) {
    /* A full log drops later lines and keeps the earliest 256, so gLogCount never passes the
       array. vsnprintf cuts a long line to 95 characters and a NUL. */
    if (gLogCount >= kMaxLog)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(gLog[gLogCount++], kLogLine, format, args);
    va_end(args);
}

/* Turns a handle back into its index: 0xD0001 gives 1 when two devices exist and -1 when only one
   does. Null lies below the base and gives -1 as well. Whether the device is open is left to the
   caller to check. */
static int DeviceOf(FT_HANDLE handle) {
    const uintptr_t value = (uintptr_t)handle;
    if (value < kHandleBase || value >= kHandleBase + (uintptr_t)gDeviceCount)
        return -1;
    return (int)(value - kHandleBase);
}

/* Scripting */

FAKE_EXPORT int fake_identity(void) {
    return FAKE_ID;
}

FAKE_EXPORT void fake_reset(void) {
    memset(gDevices, 0, sizeof gDevices);
    gDeviceCount = 0;
    gListFails = 0;
    gQueued = 0;
    /* The old text can stay, since fake_log_entry returns nothing at or beyond this count. */
    gLogCount = 0;
    gOpenHook = NULL;
}

/* serialBytes < 0: the text and its NUL; otherwise exactly that many bytes (at most
 * 64), so 64 gives a buffer with no NUL. Returns the new device's index. */
FAKE_EXPORT int fake_add_device(DWORD id, const char* serial, int serialBytes, int openFails,
                                int infoFails) {
    if (gDeviceCount >= kMaxDevices)
        return -1;
    TFakeDevice* device = &gDevices[gDeviceCount];
    /* Bytes after a short serial are zero, and FT_GetDeviceInfo hands out all 64 of them. */
    memset(device, 0, sizeof *device);
    device->id = id;
    /* With -1, A6041234 takes 9 bytes including its NUL. A given count is copied as it stands, so
       the caller's text must really have that many bytes, up to 64. */
    size_t length = serialBytes < 0 ? strlen(serial) + 1 : (size_t)serialBytes;
    if (length > kSerialSize)
        length = kSerialSize;
    memcpy(device->serial, serial, length);
    device->openFails = openFails;
    device->infoFails = infoFails;
    return gDeviceCount++;
}

FAKE_EXPORT void fake_set_list_fails(int fails) {
    gListFails = fails;
}
FAKE_EXPORT void fake_set_queued(DWORD count) {
    gQueued = count;
}
FAKE_EXPORT void fake_set_open_hook(void (*hook)(int)) {
    gOpenHook = hook;
}
FAKE_EXPORT size_t fake_log_count(void) {
    return gLogCount;
}
FAKE_EXPORT const char* fake_log_entry(size_t index) {
    /* The pointer leads into the log array itself, and a reset followed by new calls overwrites
       it. TFakeControl::Log therefore copies each line. */
    return index < gLogCount ? gLog[index] : "";
}
FAKE_EXPORT int fake_open_count(void) {
    int open = 0;
    for (int i = 0; i < gDeviceCount; ++i)
        open += gDevices[i].isOpen;
    return open;
}

/* The D2XX entry points */

FAKE_EXPORT FT_STATUS EP(FT_Open)(int deviceNumber, FT_HANDLE* handle) {
    Log("FT_Open %d", deviceNumber);
    /* The hook runs after the call is logged but before the checks, so devices it adds through the
       scripting functions already count for this same open. */
    if (gOpenHook)
        gOpenHook(deviceNumber);
    if (deviceNumber < 0 || deviceNumber >= gDeviceCount)
        return kNotFound;
    TFakeDevice* device = &gDevices[deviceNumber];
    /* A device that is already open is refused like one scripted to fail, and the caller's handle
       stays untouched. */
    if (device->openFails || device->isOpen)
        return kNotOpened;
    device->isOpen = 1;
    *handle = (FT_HANDLE)(kHandleBase + (uintptr_t)deviceNumber);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_ListDevices)(void* arg1, void* arg2, DWORD flags) {
    Log("FT_ListDevices %08X", flags);
    (void)arg2;
    if (gListFails)
        return kIoError;
    /* This flag asks for the number of devices, written through arg1. Other flags succeed without
       writing anything. */
    if (flags == 0x80000000u)
        *(DWORD*)arg1 = (DWORD)gDeviceCount;
    return kOk;
}

#ifndef FAKE_NO_SETVIDPID
FAKE_EXPORT FT_STATUS EP(FT_SetVIDPID)(DWORD vid, DWORD pid) {
    Log("FT_SetVIDPID %04X %04X", vid, pid);
    return kOk;
}
#endif

FAKE_EXPORT FT_STATUS EP(FT_Close)(FT_HANDLE handle) {
    const int index = DeviceOf(handle);
    /* The index is logged, not the handle, so a handle outside the device range shows as -1. */
    Log("FT_Close %d", index);
    /* A second close of the same device ends here too, because the first one cleared isOpen. */
    if (index < 0 || !gDevices[index].isOpen)
        return kInvalidHandle;
    gDevices[index].isOpen = 0;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_Read)(FT_HANDLE handle, void* buffer, DWORD toRead, DWORD* read) {
    (void)handle;
    Log("FT_Read %u", toRead);
    /* The read is always complete, so the caller's buffer must hold toRead bytes. */
    memset(buffer, 0x5A, toRead);
    *read = toRead;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_Write)(FT_HANDLE handle, void* buffer, DWORD toWrite, DWORD* written) {
    (void)handle;
    (void)buffer;
    Log("FT_Write %u", toWrite);
    *written = toWrite;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_ResetDevice)(FT_HANDLE handle) {
    (void)handle;
    Log("FT_ResetDevice");
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_Purge)(FT_HANDLE handle, DWORD mask) {
    (void)handle;
    Log("FT_Purge %u", mask);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_GetQueueStatus)(FT_HANDLE handle, DWORD* rxBytes) {
    (void)handle;
    /* The count stays as scripted: neither FT_Read nor FT_Purge lowers it. */
    Log("FT_GetQueueStatus");
    *rxBytes = gQueued;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_SetLatencyTimer)(FT_HANDLE handle, uint8_t latencyMs) {
    (void)handle;
    Log("FT_SetLatencyTimer %u", (unsigned)latencyMs);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_SetBitMode)(FT_HANDLE handle, uint8_t mask, uint8_t mode) {
    (void)handle;
    Log("FT_SetBitMode %u %u", (unsigned)mask, (unsigned)mode);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_GetBitMode)(FT_HANDLE handle, uint8_t* mode) {
    (void)handle;
    Log("FT_GetBitMode");
    *mode = 0x08;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_SetUSBParameters)(FT_HANDLE handle, DWORD inSize, DWORD outSize) {
    (void)handle;
    Log("FT_SetUSBParameters %u %u", inSize, outSize);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_GetDeviceInfo)(FT_HANDLE handle, DWORD* type, DWORD* id, char* serial,
                                           char* description, void* dummy) {
    (void)dummy;
    const int index = DeviceOf(handle);
    Log("FT_GetDeviceInfo %d", index);
    if (index < 0 || !gDevices[index].isOpen)
        return kInvalidHandle;
    /* The device stays open after this failure, so the caller still has to close it. */
    if (gDevices[index].infoFails)
        return kIoError;
    *type = 8; /* FT_DEVICE_232H */
    *id = gDevices[index].id;
    /* The whole field goes out, so a serial of 64 characters arrives without a NUL and the reader
       has to stop at 64 by itself. */
    memcpy(serial, gDevices[index].serial, kSerialSize);
    /* The real library fills the description too; all 64 bytes, no NUL. */
    memset(description, 'D', kSerialSize);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_SetTimeouts)(FT_HANDLE handle, DWORD readMs, DWORD writeMs) {
    (void)handle;
    Log("FT_SetTimeouts %u %u", readMs, writeMs);
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_CreateDeviceInfoList)(DWORD* count) {
    /* The failure set by fake_set_list_fails affects FT_ListDevices only, not this count. */
    Log("FT_CreateDeviceInfoList");
    *count = (DWORD)gDeviceCount;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_GetDeviceInfoList)(void* list, DWORD* count) {
    (void)list;
    /* Only the count is written; the caller's list keeps what it held. */
    Log("FT_GetDeviceInfoList");
    *count = (DWORD)gDeviceCount;
    return kOk;
}

FAKE_EXPORT FT_STATUS EP(FT_SetBaudRate)(FT_HANDLE handle, DWORD baud) {
    (void)handle;
    Log("FT_SetBaudRate %u", baud);
    return kOk;
}

#ifndef FAKE_NO_DRIVERVERSION
FAKE_EXPORT FT_STATUS EP(FT_GetDriverVersion)(FT_HANDLE handle, DWORD* version) {
    (void)handle;
    Log("FT_GetDriverVersion");
    *version = 0x00011204;
    return kOk;
}
#endif

#ifndef FAKE_NO_STOPINTASK
FAKE_EXPORT FT_STATUS EP(FT_StopInTask)(FT_HANDLE handle) {
    (void)handle;
    Log("FT_StopInTask");
    return kOk;
}
#endif

/* No build switch removes this one, so it is exported even where FT_StopInTask is left out. */
FAKE_EXPORT FT_STATUS EP(FT_RestartInTask)(FT_HANDLE handle) {
    (void)handle;
    Log("FT_RestartInTask");
    return kOk;
}
