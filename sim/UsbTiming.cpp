#include "UsbTiming.h"

#include <algorithm>
#include <thread>

namespace zsim {
namespace {
constexpr std::chrono::nanoseconds kMicroframe = std::chrono::microseconds(125);
constexpr size_t kPacketsPerMicroframe = 13;
constexpr size_t kPacketSize = 512;
// The kernel wakes a sleeper some tens of microseconds late (more on a busy machine), a
// good part of a short transfer's microframe. The last stretch of a wait is therefore
// waited out on the clock, so that a call takes its modelled time and no more. Only the
// usual lateness: a longer spin on a busy machine costs the process its turn instead.
constexpr std::chrono::nanoseconds kWakeUpMargin = std::chrono::microseconds(50);

void SleepUntil(std::chrono::steady_clock::time_point deadline) {
    if (deadline - std::chrono::steady_clock::now() > kWakeUpMargin)
        std::this_thread::sleep_until(deadline - kWakeUpMargin);
    while (std::chrono::steady_clock::now() < deadline) {
    }
}
} // namespace

std::chrono::nanoseconds BusTime(size_t packets) {
    size_t microframes =
        (std::max<size_t>(packets, 1) + kPacketsPerMicroframe - 1) / kPacketsPerMicroframe;
    return kMicroframe * microframes;
}

void UsbTiming::Configure(TimingMode mode) {
    mode_ = mode;
    origin_ = std::chrono::steady_clock::now();
    countClock_ = std::chrono::nanoseconds(0);
    modelled_ = std::chrono::nanoseconds(0);
}

std::chrono::nanoseconds UsbTiming::Now() const {
    if (mode_ == TimingMode::Count)
        return countClock_;
    return std::chrono::steady_clock::now() - origin_;
}

void UsbTiming::WaitUntil(std::chrono::nanoseconds when) {
    std::chrono::nanoseconds now = Now();
    if (when <= now)
        return;
    modelled_ += when - now;
    if (mode_ == TimingMode::Count)
        countClock_ = when;
    else
        SleepUntil(origin_ + when);
}

void UsbTiming::Out(size_t count, std::chrono::nanoseconds mpsse) {
    if (!On())
        return;
    size_t packets = (count + kPacketSize - 1) / kPacketSize;
    WaitUntil(Now() + std::max(BusTime(packets), mpsse));
}

void UsbTiming::In(size_t packets, bool endsShort, std::chrono::milliseconds latency,
                   std::chrono::nanoseconds& lastInPacket) {
    if (!On())
        return;
    std::chrono::nanoseconds done = Now() + BusTime(packets);
    if (endsShort)
        done = std::max<std::chrono::nanoseconds>(done, lastInPacket + latency);
    WaitUntil(done);
    lastInPacket = done;
}

} // namespace zsim
