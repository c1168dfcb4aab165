#pragma once
#include <cstdint>

// A wrapping 32-bit millisecond counter and a sleep, the only time sources the
// bounded waits use. Tests may replace both to run waits without real time.
uint32_t GetTickCount();
void Sleep(uint32_t milliseconds);

struct TClockHooks {
    uint32_t (*tickCount)();
    void (*sleep)(uint32_t milliseconds);
};
// Passing nullptr members restores the real clock. Returns the previous hooks.
TClockHooks SetClockHooks(TClockHooks hooks);
