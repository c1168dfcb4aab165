/*
 * Looks exports up through GetModuleHandleA, which finds only modules already loaded and takes no
 * reference, so there is nothing to free.
 */
#include "LoadedLibraries.h"

#include <windows.h>

namespace {
void* ExportOf(HMODULE library, const char* name) {
    return library ? reinterpret_cast<void*>(GetProcAddress(library, name)) : nullptr;
}
} // namespace

void* LinkedSimulatorExport(const char* name) {
    return ExportOf(GetModuleHandleA("ftd2xx.dll"), name);
}

void* LoadedLibraryExport(const char* file, const char* name) {
    return ExportOf(GetModuleHandleA(file), name);
}
