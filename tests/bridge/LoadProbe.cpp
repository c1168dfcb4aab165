// Loads the bridge library by its real file names, through the dynamic loader's
// search path, and prints what happened on one line for BridgeLoadByName tests:
//   result=<LoadBridgeLibrary> loaded=<BridgeLibraryLoaded> first=<id> second=<id>
//   prefixed=<0|1> backend=<BridgeBackendName>
// where first/second are the fake identities of libftd2xx.so and liblin_ftd2xx.so
// if the loader holds them afterwards (0: not loaded), and prefixed tells whether
// the FT_Open slot is the library's "lin_FT_Open".
#include "bridge/BridgeLibrary.h"

#include <cstdio>

#include <dlfcn.h>

namespace {

int IdentityOfLoaded(const char* name, void** handleOut) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    *handleOut = handle;
    if (!handle)
        return 0;
    auto identity = reinterpret_cast<int (*)()>(dlsym(handle, "fake_identity"));
    return identity ? identity() : -1;
}

} // namespace

int main() {
    const bool result = LoadBridgeLibrary();
    void* first = nullptr;
    void* second = nullptr;
    const int firstId = IdentityOfLoaded("libftd2xx.so", &first);
    const int secondId = IdentityOfLoaded("liblin_ftd2xx.so", &second);
    void* loaded = first ? first : second;
    const bool prefixed = loaded && reinterpret_cast<void*>(BridgeEntryPoints().FT_Open) ==
                                        dlsym(loaded, "lin_FT_Open");
    std::printf("result=%d loaded=%d first=%d second=%d prefixed=%d backend=%s\n", result ? 1 : 0,
                BridgeLibraryLoaded() ? 1 : 0, firstId, secondId, prefixed ? 1 : 0,
                BridgeBackendName().c_str());
    return 0;
}
