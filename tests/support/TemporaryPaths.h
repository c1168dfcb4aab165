#pragma once
// Files and folders of a test's own in the system's temporary folder, each under a name
// no other process has; the caller removes them. Empty when none could be made.
#include <string>

// An empty file, created.
std::string NewTemporaryFile(const std::string& prefix);
// An empty folder, created.
std::string NewTemporaryFolder(const std::string& prefix);
