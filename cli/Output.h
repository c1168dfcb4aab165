#pragma once
// Lines to standard output, written whole and at once: a script on the other end of a
// pipe reads each reply as soon as it is written. False when the reader went away.
#include <string_view>

bool WriteLine(std::string_view line);
// To standard error, for people.
void Tell(std::string_view line);
