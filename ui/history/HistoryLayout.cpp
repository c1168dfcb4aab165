/*
 * Stacks the chart's strips downwards for one widget size and font, all with the same left edge
 * and width, and turns values into rows. The supplies strip takes whatever height the other parts
 * leave. FixedHeight adds up the same pieces the constructor places, so a change to one needs the
 * same change in the other.
 */
#include "ui/history/HistoryLayout.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTop = 8;
constexpr int kGap = 8;
constexpr int kRightMargin = 12;
constexpr int kCurrentHeight = 64;
constexpr int kMinimumSupplyHeight = 120;

int LaneHeight(const QFontMetrics& metrics) {
    return std::max(20, metrics.height() + 6);
}
int AxisHeight(const QFontMetrics& metrics) {
    return metrics.height() + 8;
}
int MarkerLaneHeight(const QFontMetrics& metrics) {
    return metrics.height() + 6;
}
int FixedHeight(const QFontMetrics& metrics) {
    return kTop + MarkerLaneHeight(metrics) + 2 + kGap + kCurrentHeight + kGap +
           8 * LaneHeight(metrics) + AxisHeight(metrics);
}
} // namespace

THistoryLayout::THistoryLayout(QSize size, const QFontMetrics& metrics) {
    margin = std::max(64, metrics.horizontalAdvance(QStringLiteral("CVPP mA")) + 16);
    timeLabelWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 8;
    lineHeight = metrics.height();
    const int width = std::max(1, size.width() - margin - kRightMargin);
    // Below the minimum height the strip keeps its 120 rows and the plot runs past the widget's
    // bottom.
    const int supplyHeight = std::max(kMinimumSupplyHeight, size.height() - FixedHeight(metrics));
    int y = kTop;
    markerLane = QRect(margin, y, width, MarkerLaneHeight(metrics));
    y += markerLane.height() + 2;
    supplies = QRect(margin, y, width, supplyHeight);
    y += supplyHeight + kGap;
    current = QRect(margin, y, width, kCurrentHeight);
    y += kCurrentHeight + kGap;
    const int laneHeight = LaneHeight(metrics);
    for (QRect& lane : lanes) {
        lane = QRect(margin, y, width, laneHeight);
        y += laneHeight;
    }
    timeAxis = QRect(margin, y, width, AxisHeight(metrics));
    plot = QRect(margin, 0, width, timeAxis.bottom() + 1);
}

// In a strip 102 rows high, half of top lies 50 rows above the bottom row, and top itself one row
// under the strip's first. NaN must be sorted out by the caller.
int THistoryLayout::ValueY(const QRect& strip, double value, double top) {
    const double fraction = std::clamp(value / top, 0.0, 1.0);
    return strip.bottom() - static_cast<int>(std::lround(fraction * (strip.height() - 2)));
}

// Leaves two clear rows to each line: in a lane 20 high the lines take rows 4-5 and 14-15, the
// band 8-11.
QRect THistoryLayout::NotReadBand(const QRect& lane, int x, int width) {
    return QRect(x, HighY(lane) + 4, width, LowY(lane) - HighY(lane) - 6);
}

int THistoryLayout::MinimumHeight(const QFontMetrics& metrics) {
    return FixedHeight(metrics) + kMinimumSupplyHeight;
}
