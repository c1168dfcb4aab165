/*
 * Changes the process environment through POSIX calls; setting a variable overwrites its old
 * value.
 */
#include "TestEnvironment.h"

#include <cstdlib>
#include <ctime>

void SetVariable(const char* name, const char* value) {
    setenv(name, value, 1);
}

void UnsetVariable(const char* name) {
    unsetenv(name);
}

void ReloadTimeZone() {
    tzset();
}
