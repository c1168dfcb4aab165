/*
 * Hands out the version and build date fixed at compile time.
 */
#include "ui/Version.h"

const char* TesterVersion() {
    return ZORVA_VERSION;
}

const char* TesterBuildDate() {
    return ZORVA_BUILD_DATE;
}
