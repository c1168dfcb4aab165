#pragma once
// One status reading on demand: the request, then polls until the whole reply is
// queued, with a wait between polls that the caller supplies (and may cut short).
#include "link/Programmer.h"

#include <cstdint>
#include <functional>

// Long enough for a reply held back by the bridge's latency timer (16 ms by default)
// several times over.
inline constexpr uint32_t kStatusReadDeadlineMs = 500;
// Between polls: ten of them (the programmer object's patience before it gives a
// request up) outlast the latency timer.
inline constexpr uint32_t kStatusPollGapMs = 5;

struct TStatusRead {
    enum class TResult { Reply, NotOpen, Failed, TimedOut, Interrupted };
    TResult result = TResult::NotOpen;
    TStatusReply reply;
};

// wait(ms) sleeps and returns true, or returns false when the caller wants to stop.
using TWaitFunction = std::function<bool(uint32_t milliseconds)>;

TStatusRead ReadStatus(TProgrammer& programmer, const TWaitFunction& wait);
