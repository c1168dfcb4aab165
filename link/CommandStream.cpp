#include "link/CommandStream.h"

#include "link/Protocol.h"

#include <bit>

namespace {

// The longest pause one opLongPause carries, in ns and in us.
constexpr int64_t kLongestPauseNs = 32'774'553;
constexpr int32_t kLongestPauseUs = 32'774;
// Every duration up to this many ns comes to 32 ticks or fewer, the shortest code.
constexpr int64_t kShortestPauseNs = 549;
// opShortPause covers up to kShortPauseNs, its shortest form everything up to
// kMinimalPauseNs; up to twice kShortPauseNs the longest short pause is split off first.
constexpr int64_t kMinimalPauseNs = 16;
constexpr int64_t kShortPauseNs = 266;

constexpr int64_t DeviceTicks(int64_t ns) {
    return ns * 3 / 50;
}
static_assert(DeviceTicks(kShortestPauseNs) == 32 && DeviceTicks(kShortestPauseNs + 1) == 33);

uint8_t PauseCode(int64_t ns) {
    // Bounds first, so no duration can overflow the tick product.
    if (ns > kLongestPauseNs)
        return kPauseCodeLongest;
    if (ns <= kShortestPauseNs)
        return kPauseCodeShortest;
    const int64_t ticks = DeviceTicks(ns);
    int64_t step = int64_t{1} << 17;
    while (ticks / step < 8)
        step /= 2;
    const int64_t quotient = ticks / step;
    // A quotient of 15 stays short rather than moving to the next exponent.
    const int64_t mantissa = (ticks % step != 0 && quotient != 15) ? quotient - 7 : quotient - 8;
    const int exponent = std::countr_zero(static_cast<uint64_t>(step)) - 2;
    return static_cast<uint8_t>(kPauseCodeShortest + exponent * 8 + mantissa);
}

bool SendLongPause(TCommandSink& sink, int64_t ns) {
    uint8_t bytes[3];
    EncodeLongPause(bytes, ns);
    return sink.SendBytes(bytes, 3);
}

} // namespace

void EncodeLongPause(uint8_t out[3], int64_t ns) {
    out[0] = opLongPause;
    out[1] = kLongPauseOperand;
    out[2] = PauseCode(ns);
}

void PauseNs(TCommandSink& sink, int64_t ns) {
    if (ns > kShortPauseNs && ns <= 2 * kShortPauseNs) {
        if (!sink.SendByte(kShortPauseLongest))
            return;
        ns -= kShortPauseNs;
    }
    if (ns <= kMinimalPauseNs) {
        sink.SendByte(opShortPause);
        return;
    }
    if (ns <= kShortPauseNs) {
        sink.SendByte(static_cast<uint8_t>(opShortPause + (DeviceTicks(ns) & 0x0F)));
        return;
    }
    while (ns > kLongestPauseNs) {
        if (!SendLongPause(sink, kLongestPauseNs))
            return;
        ns -= kLongestPauseNs;
    }
    if (ns > 0)
        SendLongPause(sink, ns);
}

void PauseUs(TCommandSink& sink, int32_t us) {
    // Widened before multiplying: a 32-bit product of a large negative count would
    // wrap into a long positive pause.
    if (us < kLongestPauseUs) {
        SendLongPause(sink, int64_t{us} * 1000);
        return;
    }
    while (us > kLongestPauseUs) {
        us -= kLongestPauseUs;
        if (!SendLongPause(sink, int64_t{kLongestPauseUs} * 1000))
            return;
    }
    if (us > 0)
        SendLongPause(sink, int64_t{us} * 1000);
}
