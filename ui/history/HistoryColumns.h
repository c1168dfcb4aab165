#pragma once
// The history drawn one pixel column at a time. A column's picture depends only on the
// samples inside it and on its two neighbours in time, so a column can be drawn alone
// and looks the same as when the whole chart is drawn: the chart scrolls what it has
// drawn and draws only the columns that are new.
#include "ui/history/History.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

// Samples further apart than this are not joined: a gap in the readings stays a gap.
inline constexpr int64_t kHistoryJoinMs = 2000;

bool Joined(const THistorySample& earlier, const THistorySample& later);

// Columns are counted from the epoch, so a column keeps its number while the view moves.
struct TColumnScale {
    double msPerColumn = 1;

    int64_t Column(int64_t unixMs) const;
    double StartMs(int64_t column) const { return static_cast<double>(column) * msPerColumn; }
};

// The samples of one column: [begin, end) of the history's samples.
struct TColumnSamples {
    size_t begin = 0;
    size_t end = 0;
};

// Walks the columns left to right, each call to Next giving the following column.
class TColumnWalk {
  public:
    TColumnWalk(const std::deque<THistorySample>& samples, const TColumnScale& scale,
                int64_t firstColumn);
    TColumnSamples Next();

  private:
    const std::deque<THistorySample>& samples_;
    TColumnScale scale_;
    int64_t column_;
    size_t index_;
};

using TSeries = float THistorySample::*;

struct TExtent {
    double low = 0;
    double high = 0;
};

// The values the joined line of one series takes within the column's time span: the
// samples inside it and the lines to its neighbours, cut at the column's edges. Nothing
// where the series is NaN or not joined.
std::optional<TExtent> SeriesExtent(const std::deque<THistorySample>& samples,
                                    TColumnSamples column, TSeries series, double startMs,
                                    double endMs);

// The lane's levels within the column, as bits (1 << TLaneLevel): the samples inside
// it, and the level of the sample before it while that level holds into the column.
uint8_t LaneStates(const std::deque<THistorySample>& samples, TColumnSamples column, int pin,
                   double startMs);
inline constexpr uint8_t LaneBit(TLaneLevel level) {
    return static_cast<uint8_t>(1u << static_cast<unsigned>(level));
}
