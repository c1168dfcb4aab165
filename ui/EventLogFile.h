#pragma once
// The window's event log goes to the file zorva-cli appends to, through the same writer.
#include "link/EventLogFile.h"
