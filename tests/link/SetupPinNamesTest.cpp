// A pin's words carry its name in the setup, and only that pin's words do.
#include "link/Setup.h"

#include <gtest/gtest.h>

namespace {

TEST(SetupPinNames, OnlyThePinsOwnWordsTakeItsName) {
    TSetup setup;
    setup.name = "S";
    setup.pinNames[1] = "PGC"; // C
    struct TCase {
        int pin;
        const char* words;
        const char* named;
    };
    const TCase cases[] = {
        {1, "pin C pull-down", "pin C (PGC) pull-down"},
        {1, "pin C driven to 0: setup \"S\"", "pin C (PGC) driven to 0: setup \"S\""},
        {1, "pin C: released", "pin C (PGC): released"},
        {1, "pin C", "pin C (PGC)"},
        {1, "pin D driven to 1", "pin D driven to 1"},   // another pin's words
        {1, "pin CX", "pin CX"},                         // not the pin's letter alone
        {1, "VDD on at 3300 mV", "VDD on at 3300 mV"},
        {0, "pin D driven to 1", "pin D driven to 1"},   // a pin with no name
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WithPinName(setup, c.pin, c.words), c.named) << c.words;
}

} // namespace
