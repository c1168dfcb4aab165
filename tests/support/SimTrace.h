#pragma once
// What the programmer simulator saw, read from its in-process event trace.
#include "ExpectedBytes.h"

#include <cstddef>
#include <string>
#include <vector>

// A position in the trace: the number of events so far.
size_t SimTraceMark();
// The bytes of every write since the mark, one entry per write.
TWrites SimWritesSince(size_t mark);
// The names of every call since the mark.
std::vector<std::string> SimCallsSince(size_t mark);
