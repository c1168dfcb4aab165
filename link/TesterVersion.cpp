// In a file of its own: a program links it only when it asks for the version.
#include "link/OperatorTexts.h"

const char* TesterVersion() {
    return ZORVA_VERSION;
}

const char* TesterBuildDate() {
    return ZORVA_BUILD_DATE;
}
