/*
 * The D2XX names for Windows, where the libraries are DLLs.
 */
#include "bridge/BridgeFiles.h"

const char* const kD2xxFile = "ftd2xx.dll";
const char* const kD2xxPrefixedFile = "lin_ftd2xx.dll";
