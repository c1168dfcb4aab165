#pragma once
// Environment variables as the tests set them, seen by getenv in this program and in
// the libraries it loads.
// An empty value is kept as a set, empty variable where the system allows it (not on
// Windows, where setting one empty removes it).
void SetVariable(const char* name, const char* value);
void UnsetVariable(const char* name);

// Makes the C library read TZ again.
void ReloadTimeZone();
