#pragma once
// After a communication error the bench waits for its programmer to come back: it
// searches at most once a second, takes back only the programmer with the serial it had
// (without a serial asked for: the one programmer attached, and only when it has that
// serial), brings it up as a reopen does and leaves everything released and off. What was
// set when the link was lost is kept, for a front end to offer to restore; nothing is
// restored unless asked. Any other programmer is reported once and left alone.
#include "link/Bench.h"
#include "link/BenchSequence.h"
#include "link/ProgrammerList.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The least time between two searches for the programmer.
inline constexpr std::chrono::milliseconds kReconnectSearchInterval{1000};

class TReconnectWatch {
  public:
    using TSteadyClock = std::function<std::chrono::steady_clock::time_point()>;
    using TLister = std::function<TProgrammerListing()>;

    struct TOptions {
        std::vector<uint8_t> image;
        std::string imageWords;
        // What the front end was asked for: a serial, or kAnySerial.
        int32_t serialFilter = kAnySerial;
        // How long to wait at most; for ever when empty.
        std::optional<std::chrono::milliseconds> patience;
    };

    // Follows the bench from now on: a failed link starts the wait.
    TReconnectWatch(TBench& bench, TOptions options);
    ~TReconnectWatch();
    TReconnectWatch(const TReconnectWatch&) = delete;
    TReconnectWatch& operator=(const TReconnectWatch&) = delete;

    // Tests pin these down; by default the steady clock and ListProgrammers.
    void SetClock(TSteadyClock clock) { clock_ = std::move(clock); }
    void SetLister(TLister lister) { lister_ = std::move(lister); }

    enum class TStep {
        Idle,            // not waiting
        Waiting,         // still waiting (searched, or not yet time to)
        Back,            // it came back and is open, everything released and off
        OtherProgrammer, // another programmer is attached (told once per serial)
        GaveUp,          // out of patience: not waiting any more
    };
    // Call as often as liked: searches only when a second has passed since the last search.
    TStep Poll();
    bool Waiting() const { return waiting_; }
    // Ends the wait, telling so; the bench stays closed.
    void StopWaiting(const std::string& why);
    // The programmer Poll last reported as another one, brought up as the awaited one would
    // be; only when a front end asked the operator first. False when it could not be opened.
    bool TakeOtherProgrammer();
    std::optional<int32_t> OtherSerial() const { return otherSerial_; }

    // The serial awaited (the one the bench had), and the operator's line while waiting:
    // "waiting for A6041234 to come back…", or without a serial asked for, "waiting for
    // the programmer to come back…".
    int32_t AwaitedSerial() const { return awaited_; }
    std::string WaitingText() const;
    // How many searches the wait has made.
    uint64_t Searches() const { return searches_; }

    // The settings as they stood when the link was lost, and what of them a restore would
    // set again (supplies, pins, LED): empty when everything was off.
    const TBenchState& SettingsBefore() const { return before_; }
    std::vector<std::string> SettingsToRestore() const;
    // Sets them again, told as a sequence named "restore" (supplies first, then pins, then
    // the LED); with a setup open a front end runs the setup's power-up instead.
    TSequenceOutcome Restore(const TWaitFunction& wait);

  private:
    void LinkLost();
    bool BringBack(int32_t serial);
    void Tell(TReconnectNews news, int32_t serial, std::string text);

    TBench& bench_;
    TOptions options_;
    int subscription_ = 0;
    TSteadyClock clock_;
    TLister lister_;
    bool waiting_ = false;
    int32_t awaited_ = kAnySerial;
    std::chrono::steady_clock::time_point lostAt_{};
    std::chrono::steady_clock::time_point lastSearch_{};
    uint64_t searches_ = 0;
    std::optional<int32_t> otherSerial_;
    TBenchState before_;
};

// The restore as bench steps: each supply that was on at its level, then each pin's
// level and pull that was set. The LED is no step; Restore sets it after them.
TBenchSequence RestoreSequence(const TBenchState& state);
