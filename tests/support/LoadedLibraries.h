#pragma once
// Exports looked up in libraries the program has loaded already, to compare with what the
// bridge binding found.

// An export of the D2XX simulator this program is linked with.
void* LinkedSimulatorExport(const char* name);
// An export of the library loaded from this file; null when no such library is loaded.
void* LoadedLibraryExport(const char* file, const char* name);
