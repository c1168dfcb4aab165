// A file of its own: the front ends that still define these themselves link no second copy.
#include "link/OperatorTexts.h"

const char* TesterVersion() {
    return ZORVA_VERSION;
}

const char* TesterBuildDate() {
    return ZORVA_BUILD_DATE;
}
