/*
 * Turns the time-ordered samples into what one pixel column of the chart must show. TColumnWalk
 * hands out each column's range of samples, and SeriesExtent and LaneStates take that range and
 * also look at the samples just beside it, so an empty range must still carry its position. Joined
 * decides for both whether two neighbours are connected. The walk keeps a reference to the
 * samples, which must outlive it and stay unchanged meanwhile.
 */
#include "ui/history/HistoryColumns.h"

#include <algorithm>
#include <cmath>

// The limit is inclusive: 2000 ms apart is joined, 2001 ms is not. The arguments must be in time
// order.
bool Joined(const THistorySample& earlier, const THistorySample& later) {
    return later.timeMs - earlier.timeMs <= kHistoryJoinMs;
}

// At 100 ms per column, 250 falls in column 2 and -50 in column -1; a bare cast would put -50 in
// column 0.
int64_t TColumnScale::Column(int64_t unixMs) const {
    return static_cast<int64_t>(std::floor(static_cast<double>(unixMs) / msPerColumn));
}

TColumnWalk::TColumnWalk(const std::deque<THistorySample>& samples, const TColumnScale& scale,
                         int64_t firstColumn)
    : samples_(samples), scale_(scale), column_(firstColumn) {
    // The binary search relies on the samples' time order. With no sample at or after the first
    // column, the index is the sample count and the columns that follow come out empty.
    index_ =
        static_cast<size_t>(std::partition_point(samples.begin(), samples.end(),
                                                 [&](const THistorySample& s) {
                                                     return scale.Column(s.timeMs) < firstColumn;
                                                 }) -
                            samples.begin());
}

// An empty column returns begin == end at the next later sample, so begin - 1 is still the sample
// before it. Columns cannot be skipped, as the walk moves on only past samples of its current
// column.
TColumnSamples TColumnWalk::Next() {
    TColumnSamples column{index_, index_};
    while (column.end < samples_.size() && scale_.Column(samples_[column.end].timeMs) == column_)
        ++column.end;
    index_ = column.end;
    ++column_;
    return column;
}

std::optional<TExtent> SeriesExtent(const std::deque<THistorySample>& samples,
                                    TColumnSamples column, TSeries series, double startMs,
                                    double endMs) {
    std::optional<TExtent> extent;
    const auto include = [&extent](double value) {
        if (!extent)
            extent = TExtent{value, value};
        extent->low = std::min(extent->low, value);
        extent->high = std::max(extent->high, value);
    };
    // Counted apart from the lines, so that a lone sample with no joined neighbour still shows.
    for (size_t i = column.begin; i < column.end; ++i)
        if (std::isfinite(samples[i].*series))
            include(samples[i].*series);
    // The lines from the sample before the column, between the samples inside it, and
    // to the sample after it.
    const size_t first = column.begin > 0 ? column.begin - 1 : 0;
    // For an empty column this takes just the line that crosses it.
    for (size_t i = first; i < column.end && i + 1 < samples.size(); ++i) {
        const THistorySample& a = samples[i];
        const THistorySample& b = samples[i + 1];
        const double va = a.*series;
        const double vb = b.*series;
        if (!Joined(a, b) || !std::isfinite(va) || !std::isfinite(vb))
            continue;
        const auto ta = static_cast<double>(a.timeMs);
        const auto tb = static_cast<double>(b.timeMs);
        // Equal times would divide by zero below. Both samples lie in one column, so both values
        // belong to it.
        if (tb <= ta) {
            include(va);
            include(vb);
            continue;
        }
        const double from = std::max(ta, startMs);
        const double to = std::min(tb, endMs);
        if (from > to)
            continue;
        // The line is cut at the column's edges: from 0 V at 0 ms to 10 V at 200 ms, the column
        // 100..200 takes 5 V to 10 V.
        include(va + (vb - va) * (from - ta) / (tb - ta));
        include(va + (vb - va) * (to - ta) / (tb - ta));
    }
    return extent;
}

uint8_t LaneStates(const std::deque<THistorySample>& samples, TColumnSamples column, int pin,
                   double startMs) {
    uint8_t states = 0;
    for (size_t i = column.begin; i < column.end; ++i)
        states |= LaneBit(samples[i].Lane(pin));
    // The level before the column holds until the next sample, when that one is joined.
    const size_t next = column.begin;
    // With a column starting at 1000, High at 900 and Low at 1050 give both bits; had the Low come
    // at exactly 1000, the High would not reach in. No level is held past the last sample.
    if (next > 0 && next < samples.size() && Joined(samples[next - 1], samples[next]) &&
        static_cast<double>(samples[next].timeMs) > startMs)
        states |= LaneBit(samples[next - 1].Lane(pin));
    return states;
}
