#pragma once
// The program's command line, read before anything else starts: no display, no bridge
// library, no device. --help and --version print and end the program; an option it does
// not know, or any other argument, is a usage error. Qt's own options (-platform, -style,
// -display, ...) pass through to the application object.
#include "ui/window/TForm1.h"

#include <QStringList>

#include <cstdio>
#include <optional>

struct TCommandLine {
    // Set when the program is to end at once, with this status.
    std::optional<int> exitStatus;
    TTesterOptions options;
};

inline constexpr int kUsageErrorStatus = 2;

// Help and version go to out, usage errors to err.
TCommandLine ReadCommandLine(const QStringList& arguments, std::FILE* out, std::FILE* err);
QStringList ArgumentsOf(int argc, char* argv[]);
