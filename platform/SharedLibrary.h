#pragma once

// Run-time loading of a shared library and lookup of its exports.
// A name without a slash is found through the dynamic loader's search path.
void* LoadSharedLibrary(const char* fileName);
void* FindExport(void* library, const char* name);
void ReleaseSharedLibrary(void* library);
