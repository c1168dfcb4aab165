#include "bridge/FtdiBackend.h"

// libftdi serves only on Linux: on Windows FTDI's own driver and ftd2xx.dll are the way
// to the bridge, so nothing stands in when that library is missing.

bool InstallFtdiBackend(TBridgeEntryPoints&) {
    return false;
}

void ReleaseFtdiBackend() {}

std::string FtdiBackendName() {
    return "nothing (libftdi1 is not used on Windows)";
}
