#include "LoadedLibraries.h"

#include <dlfcn.h>

void* LinkedSimulatorExport(const char* name) {
    return dlsym(RTLD_DEFAULT, name);
}

// The library stays loaded by whoever loaded it: the reference taken here is given back.
void* LoadedLibraryExport(const char* file, const char* name) {
    void* library = dlopen(file, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return nullptr;
    void* symbol = dlsym(library, name);
    dlclose(library);
    return symbol;
}
