#pragma once
// What the programmer simulator saw, read from its in-process event trace, on whichever
// backend the test program runs (Backend.h).
#include "ExpectedBytes.h"

#include <cstddef>
#include <string>
#include <vector>

// A position in the trace: the number of events so far.
size_t SimTraceMark();
// The bytes an event carries (for a write, all the bytes it was given).
TWrite SimEventBytes(size_t event);
// The bytes of every write to the programmer since the mark, one entry per write.
TWrites SimWritesSince(size_t mark);
// The names of every bridge call since the mark (SimEventIsBridgeCall).
std::vector<std::string> SimCallsSince(size_t mark);
