#pragma once
// A file's whole contents replaced in one step: the text goes to a new file in the same
// folder, which then takes the file's name. Until then, and after any failure, the file
// is as it was; a reader sees the old contents or the new, never a part.
#include <string>
#include <string_view>

// Empty when done; otherwise the system's reason ("No space left on device").
std::string ReplaceFileWith(const std::string& path, std::string_view text);
