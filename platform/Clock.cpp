/*
 * Sends tick and sleep calls through a pair of replaceable function pointers, which start out on
 * the real clock.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {

uint32_t RealTickCount() {
    using namespace std::chrono;
    // The steady clock does not jump when the wall clock is set. Only the low 32 bits are kept, so
    // the count wraps after about 49.7 days; unsigned differences stay right across one wrap.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

void RealSleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

TClockHooks gHooks{RealTickCount, RealSleep};

} // namespace

uint32_t GetTickCount() { return gHooks.tickCount(); }

void Sleep(uint32_t milliseconds) { gHooks.sleep(milliseconds); }

TClockHooks SetClockHooks(TClockHooks hooks) {
    const TClockHooks previous = gHooks;
    // Each member falls back by itself, so one can be replaced alone.
    gHooks.tickCount = hooks.tickCount ? hooks.tickCount : RealTickCount;
    gHooks.sleep = hooks.sleep ? hooks.sleep : RealSleep;
    return previous;
}
