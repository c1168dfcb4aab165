#include "TestEnvironment.h"

#include <cstdlib>
#include <ctime>

// Through the C runtime, whose copy getenv reads (the simulator DLL shares it).
void SetVariable(const char* name, const char* value) {
    _putenv_s(name, value);
}

void UnsetVariable(const char* name) {
    _putenv_s(name, "");
}

void ReloadTimeZone() {
    _tzset();
}
