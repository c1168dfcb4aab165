// Compiles only where the main window's folder is visible: the feature folders are built
// below the window and must not reach up into it.
#include "ui/window/TForm1.h"
