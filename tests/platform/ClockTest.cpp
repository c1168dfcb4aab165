/*
 * Checks the tick count and sleep against real time, then with fakes in which sleeping is what
 * moves the clock on.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {
uint32_t gFakeNow = 0;
uint32_t gSlept = 0;
uint32_t FakeTick() { return gFakeNow; }
void FakeSleep(uint32_t ms) { gSlept += ms; gFakeNow += ms; }
} // namespace

TEST(Clock, RealTickCountAdvancesWithSleep) {
    const uint32_t before = GetTickCount();
    Sleep(20);
    const uint32_t elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 20u);
    EXPECT_LT(elapsed, 1000u);
}

TEST(Clock, HooksReplaceAndRestoreTheClock) {
    // The 32 ms sleep takes the tick to 0x10, and 0x10 - 0xFFFFFFF0 is 32 in uint32_t.
    gFakeNow = 0xFFFFFFF0u; // about to wrap
    gSlept = 0;
    const TClockHooks previous = SetClockHooks({FakeTick, FakeSleep});
    const uint32_t start = GetTickCount();
    Sleep(32);
    EXPECT_EQ(gSlept, 32u);
    EXPECT_EQ(GetTickCount() - start, 32u); // unsigned difference survives the wrap
    SetClockHooks(previous);
    EXPECT_NE(GetTickCount(), gFakeNow);
}
