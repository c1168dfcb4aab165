#pragma once
// The window writes its files with the one line writer the command-line tool uses too.
#include "link/LineFile.h"
