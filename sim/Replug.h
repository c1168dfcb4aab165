#pragma once
// When the programmer leaves the bus and when it comes back: after so many status
// requests or writes, or so long after the start; back so long after it left. One
// departure per reset; whatever comes back stays.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace zsim {

struct ReplugSettings {
    std::optional<uint64_t> unplugAfterPolls;
    std::optional<uint64_t> unplugAfterWrites;
    std::optional<std::chrono::milliseconds> unplugAfter;
    std::optional<std::chrono::milliseconds> replugAfter;
    std::optional<std::string> replugSerial; // unset: the serial it left with
};

class ReplugPlan {
  public:
    using Clock = std::chrono::steady_clock;

    void Arm(const ReplugSettings& settings, Clock::time_point now);
    // Counts a write the device took; true when the device is due to leave after it.
    bool LeavesAfterWrite(uint64_t statusRequests);
    // True when the plan leaves or returns on the clock, so calls need to read it.
    bool Timed() const;
    bool LeavesNow(Clock::time_point now) const;
    bool ReturnsNow(Clock::time_point now) const;
    // Whatever made the device leave; starts the wait for its return.
    void NoteLeft(Clock::time_point now);
    void NoteReturned() { returned_ = true; }
    const std::optional<std::string>& ReturnSerial() const { return settings_.replugSerial; }

  private:
    ReplugSettings settings_;
    Clock::time_point start_{};
    std::optional<Clock::time_point> leftAt_;
    uint64_t writes_ = 0;
    bool returned_ = false;
};

} // namespace zsim
