/*
 * Passes each call to the dynamic loader; RTLD_NOW makes unresolved functions fail the load, not a
 * later call.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

void* LoadSharedLibrary(const char* fileName) { return dlopen(fileName, RTLD_NOW | RTLD_LOCAL); }

void* FindExport(void* library, const char* name) { return dlsym(library, name); }

void ReleaseSharedLibrary(void* library) { dlclose(library); }
