// Compiles only where the program's own folder is visible: nothing below it may depend
// on how the program starts.
#include "ui/app/CommandLine.h"
