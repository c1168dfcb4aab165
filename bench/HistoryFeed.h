#pragma once
// A busy, made-up stream of status replies for the History window, one per 100 ms
// poll: supplies that step and ripple, VPP switched on and off (with the operator's
// markers), pins that toggle at different rates, a driven pin, the button, and a fault
// now and then. Each reading is a function of its poll number alone, so a window can
// be filled with ten minutes of them at once and then fed on at the poll rate.
#include "link/StatusReply.h"

#include <QString>

#include <cstdint>
#include <optional>

class THistoryWindow;

inline constexpr int64_t kFeedPollMs = 100;

struct TFeedReading {
    TStatusReply status;
    float vddVolts = 0;
    float vppVolts = 0;
    float cvppMilliamps = 0;
    uint8_t shownPinsMask = 0;
    std::optional<QString> operatorChange; // made just before this poll
};

TFeedReading FeedReading(int64_t poll);

// Gives the window the reading (and its marker) of the poll at the time.
void Feed(THistoryWindow& window, int64_t poll, int64_t unixMs);
// The ten minutes of polls that end just before endMs.
void FeedTenMinutes(THistoryWindow& window, int64_t endMs);
