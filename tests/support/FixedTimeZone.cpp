/*
 * Swaps TZ on construction and restores it on destruction, telling an unset variable from an empty
 * one.
 */
#include "FixedTimeZone.h"

#include "TestEnvironment.h"

#include <cstdlib>

TFixedTimeZone::TFixedTimeZone() {
    const char* saved = std::getenv("TZ");
    hadZone_ = saved != nullptr;
    saved_ = saved ? saved : "";
    // POSIX counts offsets westward, so -2 lies east of UTC.
    SetVariable("TZ", "XYZ-2");
    ReloadTimeZone();
}

TFixedTimeZone::~TFixedTimeZone() {
    if (hadZone_)
        SetVariable("TZ", saved_.c_str());
    else
        UnsetVariable("TZ");
    ReloadTimeZone();
}
