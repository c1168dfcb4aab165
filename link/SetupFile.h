#pragma once
// A setup file: TOML, hand-editable, with comments (docs/setups.md). The whole file is
// read and checked before anything can be applied: its syntax, every key, the pins, the
// levels against the programmer's ranges, the limits, and the setup's own settings and
// sequences against its limits, as the bench would run them. Each fault is told as
// "FILE:LINE:COLUMN: what".
#include "link/Setup.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TSetupLoad {
    std::optional<TSetup> setup; // only when the file has no fault
    std::vector<std::string> errors; // in the order of the file
};

// The text of a file named fileName (for the messages, and the folder an image's path
// is taken from).
TSetupLoad ParseSetup(std::string_view text, const std::string& fileName);
// The file itself: a regular file of at most kLargestSetupFile bytes.
TSetupLoad LoadSetupFile(const std::string& path);

inline constexpr size_t kLargestSetupFile = 1 << 20;
