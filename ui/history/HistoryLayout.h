#pragma once
// Where the History chart puts things: from top to bottom the marker lane (the markers'
// short labels, clear of every trace), the supplies strip (VDD and VPP in volts), the
// CVPP strip (milliamperes, a scale of its own), the eight logic lanes D C I L P R S T
// and the time axis; names and scales in the margin on the left.
// Everything right of the margin scrolls with time.
#include <QRect>
#include <QSize>

#include <array>

class QFontMetrics;

inline constexpr double kSupplyVoltsTop = 21;
inline constexpr double kCurrentMilliampsTop = 100;

struct THistoryLayout {
    THistoryLayout(QSize size, const QFontMetrics& metrics);

    QRect plot;       // the part that scrolls, the time labels included
    QRect markerLane; // within plot's columns
    QRect supplies;
    QRect current;
    std::array<QRect, 8> lanes;
    QRect timeAxis;
    int margin = 0;         // the width of the names and scales on the left
    int timeLabelWidth = 0; // room for one time of day under the axis
    int lineHeight = 0;     // of the chart's text

    // The row of a value in a strip whose bottom row is 0 and top row is top; values
    // beyond either end are drawn on that end.
    static int ValueY(const QRect& strip, double value, double top);
    // A lane's rows: its high line, its low line (each two rows from there), and the
    // band that stands for "not read".
    static int HighY(const QRect& lane) { return lane.top() + 4; }
    static int LowY(const QRect& lane) { return lane.bottom() - 5; }
    static QRect NotReadBand(const QRect& lane, int x, int width);

    // The height everything needs at the least.
    static int MinimumHeight(const QFontMetrics& metrics);
};
