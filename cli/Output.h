#pragma once
// Lines to standard output, written whole and at once: a script on the other end of a
// pipe reads each reply as soon as it is written. A write waits for a slow reader, but
// never past a quit signal: from then on nothing waits, so the shutdown comes first.
#include <string>
#include <string_view>

// False when the line could not be written: the reader went away, the write failed (see
// OutputFailure), or the reader had stopped reading when a quit signal came. A file
// keeps only whole lines.
bool WriteLine(std::string_view line);
// Why a write to standard output failed ("standard output: No space left on device");
// empty while none has, and for a reader that went away, which is no failure.
const std::string& OutputFailure();
// To standard error, for people.
void Tell(std::string_view line);
// "interrupted by SIGTERM": a quit signal ended the command.
std::string InterruptedText();
