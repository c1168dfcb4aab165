// Loading the D2XX library and binding its entry points.
#include "bridge/BridgeLibrary.h"

#include "bridge/BridgeFiles.h"
#include "bridge/FtdiBackend.h"
#include "platform/SharedLibrary.h"

#include <string>

namespace {

// The loaded library; null while none is loaded (dlopen's own "no handle" value).
void* gLibrary = nullptr;
std::string gLibraryFile;
// Set while libftdi serves the bridge instead of a loaded library.
bool gFtdiInstalled = false;

TBridgeEntryPoints gEntryPoints;

// Stand-ins for a library that does not export FT_GetDriverVersion: they report the
// version of the variant that was bound, and success.
FT_STATUS DriverVersionPlain(FT_HANDLE, DWORD* version) {
    *version = 3;
    return FT_OK;
}

FT_STATUS DriverVersionPrefixed(FT_HANDLE, DWORD* version) {
    *version = 4;
    return FT_OK;
}

template <typename Slot>
void Bind(void* library, const std::string& prefix, const char* name, Slot& slot) {
    slot = reinterpret_cast<Slot>(FindExport(library, (prefix + name).c_str()));
}

// Refills every slot from the library, in table order.
void BindAll(void* library, bool prefixed) {
    const std::string prefix = prefixed ? "lin_" : "";
    TBridgeEntryPoints& t = gEntryPoints;
    Bind(library, prefix, "FT_Open", t.FT_Open);
    Bind(library, prefix, "FT_ListDevices", t.FT_ListDevices);
    // FTDI's Linux library lists a foreign vendor/product ID only after FT_SetVIDPID,
    // and it exports the plain name; so both variants look it up. It stays optional.
    Bind(library, prefix, "FT_SetVIDPID", t.FT_SetVIDPID);
    Bind(library, prefix, "FT_Close", t.FT_Close);
    Bind(library, prefix, "FT_Read", t.FT_Read);
    Bind(library, prefix, "FT_Write", t.FT_Write);
    Bind(library, prefix, "FT_ResetDevice", t.FT_ResetDevice);
    Bind(library, prefix, "FT_Purge", t.FT_Purge);
    Bind(library, prefix, "FT_GetQueueStatus", t.FT_GetQueueStatus);
    Bind(library, prefix, "FT_SetLatencyTimer", t.FT_SetLatencyTimer);
    Bind(library, prefix, "FT_SetBitMode", t.FT_SetBitMode);
    Bind(library, prefix, "FT_GetBitMode", t.FT_GetBitMode);
    Bind(library, prefix, "FT_SetUSBParameters", t.FT_SetUSBParameters);
    Bind(library, prefix, "FT_GetDeviceInfo", t.FT_GetDeviceInfo);
    Bind(library, prefix, "FT_SetTimeouts", t.FT_SetTimeouts);
    Bind(library, prefix, "FT_CreateDeviceInfoList", t.FT_CreateDeviceInfoList);
    Bind(library, prefix, "FT_GetDeviceInfoList", t.FT_GetDeviceInfoList);
    Bind(library, prefix, "FT_SetBaudRate", t.FT_SetBaudRate);
    Bind(library, prefix, "FT_GetDriverVersion", t.FT_GetDriverVersion);
    Bind(library, prefix, "FT_StopInTask", t.FT_StopInTask);
    Bind(library, prefix, "FT_RestartInTask", t.FT_RestartInTask);
}

// The 19 entry points a usable library must export (all but FT_SetVIDPID and
// FT_GetDriverVersion).
bool HasNeededEntryPoints(const TBridgeEntryPoints& t) {
    return t.FT_Open && t.FT_ListDevices && t.FT_Close && t.FT_Read && t.FT_Write &&
           t.FT_ResetDevice && t.FT_Purge && t.FT_GetQueueStatus && t.FT_SetLatencyTimer &&
           t.FT_SetBitMode && t.FT_GetBitMode && t.FT_SetUSBParameters && t.FT_GetDeviceInfo &&
           t.FT_SetTimeouts && t.FT_CreateDeviceInfoList && t.FT_GetDeviceInfoList &&
           t.FT_SetBaudRate && t.FT_StopInTask && t.FT_RestartInTask;
}

} // namespace

TBridgeEntryPoints& BridgeEntryPoints() {
    return gEntryPoints;
}

// Where neither D2XX file is installed, libftdi1 serves (on Linux).
bool LoadBridgeLibrary() {
    if (BridgeLibraryLoaded())
        return true;
    if (LoadBridgeLibraryFrom(kD2xxFile, kD2xxPrefixedFile))
        return true;
    gFtdiInstalled = InstallFtdiBackend(gEntryPoints);
    return gFtdiInstalled;
}

bool LoadBridgeLibraryFrom(const char* primaryFile, const char* secondaryFile) {
    if (BridgeLibraryLoaded())
        return true;
    // The second file is a fallback for a first that cannot be loaded at all, not for
    // one that loads but lacks an entry point.
    const char* file = primaryFile;
    void* library = LoadSharedLibrary(file);
    if (!library && secondaryFile)
        library = LoadSharedLibrary(file = secondaryFile);
    if (!library)
        return false;
    gLibrary = library;
    gLibraryFile = file;

    // The variant follows from the exports alone, whichever file was loaded.
    const bool prefixed = FindExport(library, "lin_FT_Open") != nullptr;
    BindAll(library, prefixed);
    if (!HasNeededEntryPoints(gEntryPoints)) {
        UnloadBridgeLibrary();
        return false;
    }
    if (!gEntryPoints.FT_GetDriverVersion)
        gEntryPoints.FT_GetDriverVersion = prefixed ? DriverVersionPrefixed : DriverVersionPlain;
    return true;
}

bool BridgeLibraryLoaded() {
    return gLibrary != nullptr || gFtdiInstalled;
}

std::string BridgeBackendSearchOrder() {
    return std::string("D2XX (") + kD2xxFile + ", " + kD2xxPrefixedFile + "), else " +
           FtdiBackendName();
}

std::string BridgeBackendName() {
    if (gFtdiInstalled)
        return FtdiBackendName();
    return gLibrary ? "D2XX (" + gLibraryFile + ")" : "";
}

// A slot must never outlive the code it points into. A table that tests filled
// without loading a library is theirs to restore.
void UnloadBridgeLibrary() {
    if (gFtdiInstalled) {
        ReleaseFtdiBackend();
        gFtdiInstalled = false;
        gEntryPoints = {};
    }
    if (!gLibrary)
        return;
    ReleaseSharedLibrary(gLibrary);
    gLibrary = nullptr;
    gEntryPoints = {};
}

DWORD BridgeDeviceCount() {
    if (!BridgeLibraryLoaded())
        return 0;
    DWORD count = 0;
    if (bridge::FT_ListDevices(&count, nullptr, FT_LIST_NUMBER_ONLY) != FT_OK)
        return 0;
    return count;
}
