#include "bridge/BridgeFiles.h"

// FTDI's D2XX for Linux. Names without a slash are found through the dynamic loader's
// search path only, never the working directory.
const char* const kD2xxFile = "libftd2xx.so";
const char* const kD2xxPrefixedFile = "liblin_ftd2xx.so";
