// Drawing the History chart. Each pixel's colour depends only on its column's time and
// the data, never on which part of the chart is being drawn: every kind of mark is
// gathered first and then filled kind by kind in one fixed order, so a column drawn
// alone matches the same column drawn with the whole chart.
#include "ui/history/HistoryChart.h"

#include <QDateTime>
#include <QPaintEvent>
#include <QPainter>
#include <QStaticText>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

const QColor kBackground(0xff, 0xff, 0xff);
const QColor kGrid(0xe6, 0xe6, 0xe6);
const QColor kFrame(0xa0, 0xa0, 0xa0);
const QColor kText(0x20, 0x20, 0x20);
const QColor kVdd(0xd9, 0x5f, 0x02);
const QColor kVpp(0x1f, 0x63, 0xb4);
const QColor kCvpp(0x7b, 0x32, 0x94);
const QColor kLane(0x1a, 0x96, 0x41);
const QColor kLaneFill(0xdc, 0xf0, 0xdc);
const QColor kNotRead(0xc0, 0xc0, 0xc0);
const QColor kFault(0xd6, 0x27, 0x28);
const QColor kOperatorChange(0x50, 0x50, 0x50);

// The margin labels every second of these lines: 0, 10 and 20 V.
constexpr double kSupplyGridVolts = 5;
constexpr double kCurrentGridMilliamps = 50;

// One colour's marks, rows x.. of a column each; neighbours with the same rows are
// joined into one rectangle.
class TMarks {
  public:
    explicit TMarks(QColor colour) : colour_(colour) {}
    // Both rows are inclusive. Joining looks only at the last rectangle, so columns must come in
    // rising x: x 10, 11 and 12 with the same rows become one rectangle, which keeps long flat
    // stretches to a single fill.
    void Add(int x, int top, int bottom) {
        if (!rects_.empty()) {
            QRect& last = rects_.back();
            if (last.right() == x - 1 && last.top() == top && last.bottom() == bottom) {
                last.setRight(x);
                return;
            }
        }
        rects_.emplace_back(QPoint(x, top), QPoint(x, bottom));
    }
    void Fill(QPainter& painter) const {
        for (const QRect& rect : rects_)
            painter.fillRect(rect, colour_);
    }

  private:
    QColor colour_;
    std::vector<QRect> rects_;
};

// High, low and edges share a colour but are kept apart: in one list their differing rows would
// alternate and neighbouring columns would no longer join.
struct TLaneMarks {
    TMarks fill{kLaneFill};
    TMarks notRead{kNotRead};
    TMarks high{kLane};
    TMarks low{kLane};
    TMarks edges{kLane};
};

// A column can hold several levels at once. High and Low together give both lines and a vertical
// edge between them; High alone gives its line with the light fill beneath.
void AddLaneColumn(TLaneMarks& marks, const QRect& lane, int x, uint8_t states) {
    const int highY = THistoryLayout::HighY(lane);
    const int lowY = THistoryLayout::LowY(lane);
    const bool high = states & LaneBit(TLaneLevel::High);
    const bool low = states & LaneBit(TLaneLevel::Low);
    const bool notRead = states & LaneBit(TLaneLevel::NotRead);
    const bool single = (high + low + notRead) == 1;
    if (high) {
        marks.high.Add(x, highY, highY + 1);
        if (single)
            marks.fill.Add(x, highY + 2, lowY - 1);
    }
    if (low)
        marks.low.Add(x, lowY, lowY + 1);
    if (notRead) {
        const QRect band = THistoryLayout::NotReadBand(lane, x, 1);
        marks.notRead.Add(x, band.top(), band.bottom());
    }
    // States of zero mean no data in the column, which is not single either, so it is ruled out
    // here to keep gaps free of edges.
    if (!single && states)
        marks.edges.Add(x, highY, lowY + 1);
}

void AddSeriesColumn(TMarks& marks, const QRect& strip, double top, int x,
                     const std::optional<TExtent>& extent) {
    if (!extent)
        return;
    // The row above the highest value is marked as well, so a flat reading is drawn two rows
    // thick.
    const int highY = std::max(strip.top(), THistoryLayout::ValueY(strip, extent->high, top) - 1);
    marks.Add(x, highY, THistoryLayout::ValueY(strip, extent->low, top));
}

// Between two labelled times: the shortest of these that leaves a label's width and as
// much again between two labels, at the chart's width.
int64_t TickIntervalMs(double msPerColumn, int labelWidth) {
    constexpr std::array<int64_t, 12> kIntervals{1000,  2000,  5000,   10000,  15000,  20000,
                                                 30000, 60000, 120000, 300000, 600000, 1200000};
    // The list must stay in rising order for the first match to be the shortest. At 100 ms per
    // column and labels 60 pixels wide, 120 pixels are needed: 10 s gives 100, so 15 s with 150 is
    // taken.
    for (const int64_t interval : kIntervals)
        if (static_cast<double>(interval) / msPerColumn >= 2.0 * labelWidth)
            return interval;
    // When even the longest interval is too narrow, it is used all the same.
    return kIntervals.back();
}

void PaintValueLines(QPainter& painter, const QRect& strip, double top, double step, int left,
                     int right) {
    // Starts at one step because zero lies on the bottom frame line. With a top of 21 and a step
    // of 5 this gives 5, 10, 15 and 20.
    for (double value = step; value <= top; value += step) {
        const int y = THistoryLayout::ValueY(strip, value, top);
        painter.fillRect(QRect(QPoint(left, y), QPoint(right, y)), kGrid);
    }
    painter.fillRect(QRect(QPoint(left, strip.top()), QPoint(right, strip.top())), kFrame);
    painter.fillRect(QRect(QPoint(left, strip.bottom()), QPoint(right, strip.bottom())), kFrame);
}

} // namespace

// Laid out once: a label is drawn again whenever the columns under it are.
const QStaticText& THistoryChart::MarkerText(const THistoryMarker& marker) const {
    // Found by the marker's number and not its index, since indexes shift when old markers are
    // dropped.
    auto found = markerTexts_.find(marker.number);
    if (found == markerTexts_.end()) {
        // The 4 pixels held back are those MarkerTextRect adds around the text.
        QStaticText text(fontMetrics().elidedText(MarkerLabel(marker), Qt::ElideRight,
                                                  kMarkerLabelMaxPx - 4));
        // Without this Qt would guess the format, and a marker text that looks like markup would
        // not be shown as written.
        text.setTextFormat(Qt::PlainText);
        // Laid out with the widget's font, which a painter on this widget also starts with, so the
        // measured size fits what is drawn.
        text.prepare(QTransform(), font());
        found = markerTexts_.emplace(marker.number, std::move(text)).first;
    }
    // The reference survives later insertions, as a std::map does not move its entries, but not a
    // font change, which clears the cache.
    return found->second;
}

QRect THistoryChart::MarkerTextRect(const THistoryLayout& layout, const THistoryMarker& marker,
                                    int x) const {
    // Two pixels are left on each side of the text. For a text 40.3 wide and a line at x 100, the
    // width is 41 + 4 = 45 and the box covers 102 to 146.
    const auto width = static_cast<int>(std::ceil(MarkerText(marker).size().width())) + 4;
    return QRect(x + 2, layout.markerLane.top() + 1, width, layout.markerLane.height() - 2);
}

// A label stands right of its line and only where it ends before the next marker's line,
// so labels never overlap each other or a line; the next marker alone decides it.
std::optional<QRect> THistoryChart::ShownMarkerLabel(const THistoryLayout& layout,
                                                     size_t index) const {
    // Needs a history and a valid index; the callers check for null first.
    const auto& markers = history_->Markers();
    const TColumnScale scale = Scale();
    const auto x = static_cast<int>(XOf(layout, scale.Column(markers[index].timeMs)));
    const QRect box = MarkerTextRect(layout, markers[index], x);
    // One column stays clear before the next line: with a box ending at 146, a next line at 147
    // hides the label and one at 148 leaves it. Of several markers in the same column, only the
    // last can keep its label. The newest marker has no follower and so always has room.
    if (index + 1 < markers.size() &&
        XOf(layout, scale.Column(markers[index + 1].timeMs)) <= box.right() + 1)
        return std::nullopt;
    return box;
}

void THistoryChart::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const THistoryLayout& layout = layout_;
    // The pieces are painted one by one, so a few new columns and a distant label do not cause
    // everything between them to be drawn.
    for (const QRect& rect : event->region()) {
        painter.setClipRect(rect);
        const QRect area = rect.intersected(layout.plot);
        // True when any part of the piece lies outside the plot. The margin is then painted whole,
        // and the clip limits it to the piece.
        if (area.isEmpty() || rect != area)
            PaintMargin(painter, layout);
        if (area.isEmpty())
            continue;
        // Time and marker labels can reach past the piece or the plot. The clip cuts them there,
        // so they spoil neither the margin nor columns that are not being redrawn.
        painter.setClipRect(area);
        // The widget is declared opaque, so Qt does not clear it first; without this fill the old
        // traces would remain under the new ones.
        painter.fillRect(area, kBackground);
        PaintValueLines(painter, layout.supplies, kSupplyVoltsTop, kSupplyGridVolts, area.left(),
                        area.right());
        PaintValueLines(painter, layout.current, kCurrentMilliampsTop, kCurrentGridMilliamps,
                        area.left(), area.right());
        for (const QRect& lane : layout.lanes)
            painter.fillRect(
                QRect(QPoint(area.left(), lane.bottom()), QPoint(area.right(), lane.bottom())),
                kGrid);
        // The order sets what covers what: grid lines lie under the traces, and markers go over
        // both.
        PaintTimeGrid(painter, layout, area.left(), area.right());
        PaintColumns(painter, layout, area.left(), area.right());
        PaintMarkers(painter, layout, area);
    }
    emit Painted();
}

void THistoryChart::PaintMargin(QPainter& painter, const THistoryLayout& layout) const {
    const QRect margin(0, 0, layout.margin, height());
    painter.fillRect(margin, palette().window());
    // The strip right of the plot does not scroll either, so it is filled along with the left
    // margin.
    painter.fillRect(QRect(layout.plot.right() + 1, 0, width() - layout.plot.right() - 1, height()),
                     palette().window());
    const QFontMetrics metrics = fontMetrics();
    const int right = layout.margin - 6;
    // Centres the text on row y and ends it 6 pixels before the plot.
    const auto label = [&](int y, const QString& text, const QColor& colour) {
        painter.setPen(colour);
        painter.drawText(QRect(0, y - metrics.height() / 2, right, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, text);
    };
    for (const QRect* strip : {&layout.supplies, &layout.current}) {
        painter.fillRect(QRect(layout.margin - 1, strip->top(), 1, strip->height()), kFrame);
        painter.fillRect(QRect(layout.plot.right() + 1, strip->top(), 1, strip->height()), kFrame);
    }
    // The names between the scale's 10 V and 20 V.
    const int lineHeight = metrics.height();
    const int names = THistoryLayout::ValueY(layout.supplies, 15, kSupplyVoltsTop);
    label(names - lineHeight / 2 - 1, QStringLiteral("VDD"), kVdd);
    label(names + lineHeight / 2 + 1, QStringLiteral("VPP"), kVpp);
    for (double volts = 0; volts <= kSupplyVoltsTop; volts += 2 * kSupplyGridVolts)
        label(THistoryLayout::ValueY(layout.supplies, volts, kSupplyVoltsTop),
              QStringLiteral("%1 V").arg(volts), kText);
    // Half a line down from the strip's top, so the name stands inside the strip and not across
    // its frame.
    label(layout.current.top() + lineHeight / 2 + 2, QStringLiteral("CVPP"), kCvpp);
    label(layout.current.center().y(), QStringLiteral("%1 mA").arg(kCurrentMilliampsTop / 2),
          kText);
    // Raised by half a line so that the text does not run into the first lane's name.
    label(layout.current.bottom() - lineHeight / 2, QStringLiteral("0 mA"), kText);
    for (int pin = 0; pin < kPinCount; ++pin)
        label(layout.lanes[pin].center().y(), metrics.elidedText(LaneLabel(pin), Qt::ElideRight, right),
              kText);
}

// The names are read at each paint, so an update is all that is needed to show them.
void THistoryChart::SetLaneNames(const std::array<QString, 8>& names) {
    laneNames_ = names;
    update();
}

QString THistoryChart::LaneLabel(int pin) const {
    // The pin is used as an index unchecked and must be 0 to 7.
    return laneNames_[pin].isEmpty() ? QString(QLatin1Char(kPinLetters[pin])) : laneNames_[pin];
}

void THistoryChart::PaintColumns(QPainter& painter, const THistoryLayout& layout, int left,
                                 int right) const {
    if (!history_)
        return;
    const TColumnScale scale = Scale();
    // The column under the area's left edge, from which the walk and the loop below count on
    // together.
    const int64_t firstColumn = ColumnAt(layout, LastColumn(), left);
    const auto& samples = history_->Samples();
    TColumnWalk walk(samples, scale, firstColumn);
    TMarks vdd(kVdd);
    TMarks vpp(kVpp);
    TMarks cvpp(kCvpp);
    std::array<TLaneMarks, kPinCount> lanes;
    for (int x = left; x <= right; ++x) {
        const int64_t column = firstColumn + (x - left);
        // Must be called exactly once for each x, even where nothing is drawn, or the samples and
        // the columns fall out of step.
        const TColumnSamples inColumn = walk.Next();
        const double start = scale.StartMs(column);
        // The end is the next column's start, so lines cut at this edge meet without a break.
        const double end = scale.StartMs(column + 1);
        AddSeriesColumn(vdd, layout.supplies, kSupplyVoltsTop, x,
                        SeriesExtent(samples, inColumn, &THistorySample::vddVolts, start, end));
        AddSeriesColumn(vpp, layout.supplies, kSupplyVoltsTop, x,
                        SeriesExtent(samples, inColumn, &THistorySample::vppVolts, start, end));
        AddSeriesColumn(
            cvpp, layout.current, kCurrentMilliampsTop, x,
            SeriesExtent(samples, inColumn, &THistorySample::cvppMilliamps, start, end));
        for (int pin = 0; pin < kPinCount; ++pin)
            AddLaneColumn(lanes[pin], layout.lanes[pin], x,
                          LaneStates(samples, inColumn, pin, start));
    }
    // Where the two supply lines cross, VPP covers VDD. Filling only after the loop keeps this
    // order the same for every column, whichever piece is being painted.
    vdd.Fill(painter);
    vpp.Fill(painter);
    cvpp.Fill(painter);
    for (const TLaneMarks& lane : lanes) {
        // The light fill goes first so that the lines and edges drawn after it stay whole.
        lane.fill.Fill(painter);
        lane.notRead.Fill(painter);
        lane.high.Fill(painter);
        lane.low.Fill(painter);
        lane.edges.Fill(painter);
    }
}

void THistoryChart::PaintTimeGrid(QPainter& painter, const THistoryLayout& layout, int left,
                                  int right) const {
    const TColumnScale scale = Scale();
    const int64_t last = LastColumn();
    const int labelWidth = layout.timeLabelWidth;
    const int64_t interval = TickIntervalMs(scale.msPerColumn, labelWidth);
    const auto intervalMs = static_cast<double>(interval);
    // Ticks fall on whole seconds and minutes of the local time.
    const double offsetMs = QDateTime::fromMSecsSinceEpoch(viewEndMs_).offsetFromUtc() * 1000.0;
    // The ticks whose grid line or label reaches into left..right.
    const double fromMs = scale.StartMs(ColumnAt(layout, last, left - labelWidth / 2 - 1));
    // Half a label's width is added on both sides because a label is centred on its tick: one
    // whose line lies outside can still reach in.
    const double toMs = scale.StartMs(ColumnAt(layout, last, right + labelWidth / 2 + 1) + 1);
    // Rounded outwards so that no tick at the edges is missed; the tests in the loop drop any that
    // turn out not to be needed.
    const auto first = static_cast<int64_t>(std::floor((fromMs + offsetMs) / intervalMs));
    const auto lastTick = static_cast<int64_t>(std::ceil((toMs + offsetMs) / intervalMs));
    painter.setPen(kText);
    for (int64_t tick = first; tick <= lastTick; ++tick) {
        // Ticks are counted in local time and turned back to Unix time here. At UTC+5:30 with
        // ten-minute steps, tick 33 is 19,800,000 - 19,800,000 = 0, which reads 05:30:00 there.
        const int64_t time = tick * interval - static_cast<int64_t>(offsetMs);
        const auto x = static_cast<int>(XOf(layout, scale.Column(time)));
        if (x >= left && x <= right) {
            // Leaves out each strip's first and last row, where the frame lines are.
            for (const QRect* strip : {&layout.supplies, &layout.current})
                painter.fillRect(QRect(x, strip->top() + 1, 1, strip->height() - 2), kGrid);
            painter.fillRect(QRect(x, layout.lanes.front().top(), 1,
                                   layout.lanes.back().bottom() - layout.lanes.front().top()),
                             kGrid);
            painter.fillRect(QRect(x, layout.timeAxis.top(), 1, 4), kFrame);
        }
        const int labelLeft = x - labelWidth / 2;
        // The line and the label are tested apart. With x 100 and a width of 60 the label's room
        // is 70 to 129, so it is passed over for an area starting at 130 or later.
        if (labelLeft > right || labelLeft + labelWidth <= left)
            continue;
        const QStaticText& text = TimeLabel(time);
        // Centred by the text's real width, as the room reserved for a label is wider than its
        // text.
        const auto textWidth = static_cast<int>(std::lround(text.size().width()));
        painter.drawStaticText(QPoint(x - textWidth / 2, layout.timeAxis.top() + 4), text);
    }
}

// Takes the interval from the same choice as the painted grid: 15 s at 100 ms per column is 150
// pixels. Fractions are cut off.
int THistoryChart::TimeLabelSpacing() const {
    const TColumnScale scale = Scale();
    return static_cast<int>(static_cast<double>(TickIntervalMs(scale.msPerColumn,
                                                               layout_.timeLabelWidth)) /
                            scale.msPerColumn);
}

// Laid out once: a label is drawn again at every step of the view while it is near
// the edge that moves.
const QStaticText& THistoryChart::TimeLabel(int64_t unixMs) const {
    constexpr size_t kKeptLabels = 64;
    auto found = timeLabels_.find(unixMs);
    if (found == timeLabels_.end()) {
        found = timeLabels_
                    .emplace(unixMs, QStaticText(QDateTime::fromMSecsSinceEpoch(unixMs).toString(
                                         QStringLiteral("HH:mm:ss"))))
                    .first;
        found->second.prepare(QTransform(), font());
        found->second.setTextFormat(Qt::PlainText);
    }
    const QStaticText& text = found->second;
    // The earliest times go first. The loop stops at the label just asked for, because the caller
    // is about to use the reference to it; after a move back in time the cache can therefore stay
    // above its limit for a while.
    while (timeLabels_.size() > kKeptLabels && timeLabels_.begin()->first != unixMs)
        timeLabels_.erase(timeLabels_.begin());
    return text;
}

void THistoryChart::PaintMarkers(QPainter& painter, const THistoryLayout& layout,
                                 const QRect& area) const {
    if (!history_)
        return;
    const TColumnScale scale = Scale();
    const int64_t last = LastColumn();
    const auto& markers = history_->Markers();
    // Labels reach right of their lines: markers a label's width left of the area count.
    const double fromMs = scale.StartMs(ColumnAt(layout, last, area.left() - kMarkerLabelMaxPx));
    // The end is compared by column, so markers that share the area's last column are all
    // included.
    const int64_t toColumn = ColumnAt(layout, last, area.right());
    const int top = layout.markerLane.top();
    const int bottom = layout.lanes.back().bottom();
    // Rounded down so that a marker in the first column that counts is not missed.
    for (size_t i = history_->FirstMarkerAtOrAfter(static_cast<int64_t>(std::floor(fromMs)));
         i < markers.size() && scale.Column(markers[i].timeMs) <= toColumn; ++i) {
        const THistoryMarker& marker = markers[i];
        const auto x = static_cast<int>(XOf(layout, scale.Column(marker.timeMs)));
        const QColor& colour = marker.kind == THistoryMarkerKind::Fault ? kFault : kOperatorChange;
        // The line runs from the marker lane to the last logic lane and leaves the time axis free.
        // It may lie outside the area while its label is inside, so the label is still looked at.
        if (x >= area.left() && x <= area.right())
            painter.fillRect(QRect(x, top, 1, bottom - top + 1), colour);
        // Decided from the next marker in the history, even one beyond this area, so a piece
        // painted alone shows the same labels as the whole chart.
        const std::optional<QRect> box = ShownMarkerLabel(layout, i);
        if (!box || !box->intersects(area))
            continue;
        painter.setPen(colour);
        const QStaticText& text = MarkerText(marker);
        const auto textHeight = static_cast<int>(std::lround(text.size().height()));
        painter.drawStaticText(QPoint(box->left() + 2, box->top() + (box->height() - textHeight) / 2),
                               text);
    }
    // Texts of markers the history no longer holds are not needed again.
    while (!markerTexts_.empty() && !markers.empty() &&
           markerTexts_.begin()->first < markers.front().number)
        markerTexts_.erase(markerTexts_.begin());
}
