/*
 * Computes made-up readings from a poll number and hands them to a History window. FeedReading
 * derives every value from the poll by remainders and sines, Feed passes on one reading with its
 * marker, and FeedTenMinutes calls Feed in time order for a whole stretch. VppOn is shared by the
 * supply values and the pin mask, so the two change together.
 */
#include "HistoryFeed.h"

#include "ui/history/History.h"
#include "ui/history/HistoryWindow.h"

#include <cmath>
#include <limits>

namespace {
constexpr int64_t kPollsPerMinute = 600;
constexpr float kOff = std::numeric_limits<float>::quiet_NaN();

bool VppOn(int64_t poll) {
    // On from 10 s to 45 s of each minute, at 600 polls a minute.
    return poll % kPollsPerMinute >= 100 && poll % kPollsPerMinute < 450;
}

bool Bit(int64_t poll, int64_t halfPeriod) {
    // With a half period of 10, poll 25 gives 2 and is low, while poll 37 gives 3 and is high.
    return (poll / halfPeriod) % 2 == 1;
}
} // namespace

TFeedReading FeedReading(int64_t poll) {
    TFeedReading r;
    const auto phase = static_cast<double>(poll);
    // A VPP overcurrent every two and a half minutes.
    if (poll % 1500 == 1499) {
        // The supplies and the pin mask stay 0 in a fault reading. Fault polls fall on 299 or 599
        // within their minute, so this return skips no operator change.
        r.status.isFaultReport = true;
        r.status.faultCode = 0x84;
        return r;
    }
    const bool highVdd = (poll / kPollsPerMinute) % 2 == 1;
    r.vddVolts = static_cast<float>((highVdd ? 5.0 : 3.3) + 0.03 * std::sin(phase / 7));
    if (VppOn(poll)) {
        r.vppVolts = static_cast<float>(12.0 + 0.05 * std::sin(phase / 3));
        r.cvppMilliamps = static_cast<float>(20 + 15 * std::sin(phase / 40));
    } else {
        r.vppVolts = kOff;
        r.cvppMilliamps = kOff;
    }
    // The index is the pin's bit number. The multiplication makes bit 6 look irregular while still
    // repeatable.
    const bool levels[8] = {Bit(poll, 10),
                            Bit(poll, 37),
                            Bit(poll, 3),
                            true,
                            false,
                            Bit(poll, 5),
                            ((poll * 2654435761) >> 7) % 3 == 0,
                            Bit(poll, 120)};
    for (int pin = 0; pin < 8; ++pin)
        r.status.pinLevels = static_cast<uint8_t>(r.status.pinLevels | (levels[pin] << pin));
    // P is driven while VPP is off; T is driven for the first 30 s of each two minutes.
    r.shownPinsMask = 0xFF;
    // A cleared bit hides a driven pin; at poll 0 both are cleared, leaving 0x6F.
    if (!VppOn(poll))
        r.shownPinsMask &= static_cast<uint8_t>(~(1u << 4));
    if (poll % (2 * kPollsPerMinute) < 300)
        r.shownPinsMask &= static_cast<uint8_t>(~(1u << 7));
    r.status.buttonPressed = poll % 450 < 10;
    // 100 and 450 are the edges of VppOn and must move with them, or the markers would part from
    // the supply steps.
    if (poll % kPollsPerMinute == 100)
        r.operatorChange = QStringLiteral("VPP 12 V on");
    else if (poll % kPollsPerMinute == 450)
        r.operatorChange = QStringLiteral("VPP off");
    else if (poll % kPollsPerMinute == 0)
        r.operatorChange = highVdd ? QStringLiteral("VDD 5.0 V") : QStringLiteral("VDD 3.3 V");
    return r;
}

void Feed(THistoryWindow& window, int64_t poll, int64_t unixMs) {
    const TFeedReading r = FeedReading(poll);
    // 40 ms earlier puts the marker between the previous reading and this one; adding it first
    // keeps the times ascending.
    if (r.operatorChange)
        window.AddMarker(unixMs - 40, THistoryMarkerKind::OperatorChange, *r.operatorChange);
    window.AddReading(unixMs, r.status, r.vddVolts, r.vppVolts, r.cvppMilliamps, r.shownPinsMask);
}

void FeedTenMinutes(THistoryWindow& window, int64_t endMs) {
    const int64_t polls = kHistoryKeptMs / kFeedPollMs;
    // The last poll lands one poll interval before endMs, which leaves endMs itself free for the
    // next reading.
    for (int64_t poll = 0; poll < polls; ++poll)
        Feed(window, poll, endMs - (polls - poll) * kFeedPollMs);
}
