/*
 * Maps loading, lookup and release to the Win32 module calls, carrying the HMODULE as a void
 * pointer; a failed load or lookup gives null.
 */
#include "platform/SharedLibrary.h"

#include <windows.h>

void* LoadSharedLibrary(const char* fileName) {
    return reinterpret_cast<void*>(LoadLibraryA(fileName));
}

void* FindExport(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void ReleaseSharedLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
