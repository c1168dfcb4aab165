// The chart's view of time and its updates; the drawing itself is HistoryPaint.cpp.
#include "ui/history/HistoryChart.h"

#include "ui/widgets/FloatFormat.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QPaintEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// A marker counts as under the pointer this many pixels either side of its line.
constexpr int kMarkerHoverPx = 3;

QString TimeOfDay(int64_t unixMs) {
    return QDateTime::fromMSecsSinceEpoch(unixMs).toString(QStringLiteral("HH:mm:ss.zzz"));
}

// Infinity counts as missing too, not only NaN.
QString Reading(float value, const char* unit, const QString& whenMissing) {
    if (!std::isfinite(value))
        return whenMissing;
    return FloatToStrF(value, 4, 2) + QLatin1Char(' ') + QLatin1String(unit);
}

// The three supply readings differ when missing: VDD shows "---" because its conversion failed,
// while VPP and CVPP show "off" because their NaN stands for VPP being off.
QString SampleText(const THistorySample& sample) {
    QString pins;
    for (int pin = 0; pin < kPinCount; ++pin) {
        const TLaneLevel level = sample.Lane(pin);
        pins += QStringLiteral(" %1 %2")
                    .arg(QLatin1Char(kPinLetters[pin]))
                    .arg(level == TLaneLevel::NotRead ? QStringLiteral("-")
                         : level == TLaneLevel::High  ? QStringLiteral("1")
                                                      : QStringLiteral("0"));
    }
    const QString off = QStringLiteral("off");
    return TimeOfDay(sample.timeMs) + QStringLiteral("\nVDD: ") +
           Reading(sample.vddVolts, "V", QStringLiteral("---")) + QStringLiteral("\nVPP: ") +
           Reading(sample.vppVolts, "V", off) + QStringLiteral("\nCVPP: ") +
           Reading(sample.cvppMilliamps, "mA", off) + QStringLiteral("\nPins:") + pins +
           QStringLiteral("\nButton: ") +
           (sample.buttonPressed ? QStringLiteral("pressed") : QStringLiteral("not pressed"));
}
} // namespace

// Only the words before the first colon count. "pin P driven to 1" gives "pin P", "VPP switched
// off: pin P driven to 1" gives "VPP", and a text with nothing before its colon gives "?".
QString MarkerLabel(const THistoryMarker& marker) {
    if (marker.kind == THistoryMarkerKind::Fault)
        return QStringLiteral("fault");
    // "VPP switched off: pin P driven to 1" is about VPP; "pin P driven to 1" about pin P.
    const QStringList words =
        marker.text.section(u':', 0, 0).split(u' ', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    if (words.size() > 1 && words[0] == QLatin1String("pin"))
        return words[0] + u' ' + words[1];
    return words[0];
}

THistoryChart::THistoryChart(QWidget* parent) : QWidget(parent), layout_(size(), fontMetrics()) {
    // Every pixel is painted, so what is drawn can be scrolled rather than drawn again.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    viewEndMs_ = QDateTime::currentMSecsSinceEpoch();
}

// Null is allowed: the grid and margin are still drawn, and the painting of data and the tool tips
// return early.
void THistoryChart::SetHistory(const THistory* history) {
    history_ = history;
    update();
}

// The span must be above zero, because Column() divides by the milliseconds per column. A new span
// renumbers the columns, so nothing already drawn can be scrolled and the whole chart is painted
// again.
void THistoryChart::SetSpanMs(int64_t spanMs) {
    spanMs_ = spanMs;
    update();
}

// A span of 60000 ms on a plot 600 pixels wide gives 100 ms per column. The layout keeps the plot
// at least one pixel wide, so the division holds at any widget size.
TColumnScale THistoryChart::Scale() const {
    return TColumnScale{static_cast<double>(spanMs_) / Layout().plot.width()};
}

// The last column stands at plot.right() and each pixel to the left is one column earlier: with
// the right edge at 700 and last column 5000, x 690 is column 4990. An x outside the plot is valid
// too; the painter uses that to find labels reaching in from the side.
int64_t THistoryChart::ColumnAt(const THistoryLayout& layout, int64_t lastColumn, int x) {
    return lastColumn - (layout.plot.right() - x);
}

// The inverse of ColumnAt. The result stays 64-bit because a time far from the view gives an x far
// beyond the widget.
int64_t THistoryChart::XOf(const THistoryLayout& layout, int64_t column) const {
    return layout.plot.right() - (LastColumn() - column);
}

std::optional<int> THistoryChart::ColumnX(int64_t unixMs) const {
    const THistoryLayout& layout = layout_;
    const int64_t x = XOf(layout, Scale().Column(unixMs));
    // Compared before the cast, while a distant x still fits its type.
    if (x < layout.plot.left() || x > layout.plot.right())
        return std::nullopt;
    return static_cast<int>(x);
}

// Qt reports a widget in a minimised window as visible, so the window's state is asked as well.
bool THistoryChart::Drawable() const {
    return isVisible() && !window()->isMinimized();
}

void THistoryChart::ShowUntil(int64_t endMs, std::optional<int64_t> dirtyFromMs) {
    // Must be read before viewEndMs_ changes, since LastColumn() is worked out from it.
    const int64_t oldLast = LastColumn();
    viewEndMs_ = endMs;
    if (!Drawable()) {
        // The view has already moved, but the pixels have not. The next show event or
        // RefreshIfStale() then paints everything, so no shift has to be remembered.
        stale_ = true;
        return;
    }
    const THistoryLayout& layout = layout_;
    const int64_t shift = LastColumn() - oldLast;
    // After a move of a whole plot width or more, nothing drawn before is still in view.
    if (!dirtyFromMs || std::abs(shift) >= layout.plot.width()) {
        update();
        return;
    }
    // Moving on in time shifts the picture left, hence the minus sign. Qt itself asks for a
    // repaint of the strip the scroll uncovers, which is how older columns appear at the left when
    // the view moves back.
    if (shift != 0)
        scroll(static_cast<int>(-shift), 0, layout.plot);
    UpdateColumns(layout, Scale().Column(*dirtyFromMs), LastColumn());
    UpdateMarkerTexts(layout, *dirtyFromMs, viewEndMs_);
}

void THistoryChart::Redraw(int64_t fromMs, int64_t toMs) {
    if (!Drawable()) {
        stale_ = true;
        return;
    }
    const THistoryLayout& layout = layout_;
    UpdateColumns(layout, Scale().Column(fromMs), Scale().Column(toMs));
    UpdateMarkerTexts(layout, fromMs, toMs);
}

// The range is cut to the plot while still 64-bit, so either end may lie far outside the view. A
// range wholly outside leaves left greater than right and asks for nothing.
void THistoryChart::UpdateColumns(const THistoryLayout& layout, int64_t fromColumn,
                                  int64_t toColumn) {
    const int64_t left = std::max<int64_t>(XOf(layout, fromColumn), layout.plot.left());
    const int64_t right = std::min<int64_t>(XOf(layout, toColumn), layout.plot.right());
    if (left <= right)
        update(QRect(static_cast<int>(left), layout.plot.top(), static_cast<int>(right - left + 1),
                     layout.plot.height()));
}

// A marker's label lies right of its line; a new marker may take the room of the label
// before it, which then goes from columns drawn before.
void THistoryChart::UpdateMarkerTexts(const THistoryLayout& layout, int64_t fromMs, int64_t toMs) {
    if (!history_)
        return;
    const auto& markers = history_->Markers();
    size_t first = history_->FirstMarkerAtOrAfter(fromMs);
    if (first > 0)
        --first;
    for (size_t i = first; i < markers.size() && markers[i].timeMs <= toMs; ++i) {
        const int64_t x = XOf(layout, Scale().Column(markers[i].timeMs));
        // A cheap test by the widest possible label comes first, so texts far from the view are
        // not laid out just to be measured.
        if (x + kMarkerLabelMaxPx < layout.plot.left() || x > layout.plot.right())
            continue;
        // Uses the label's full rectangle whether or not it has room now: one that has just lost
        // its room must still be painted over.
        update(MarkerTextRect(layout, markers[i], static_cast<int>(x)).intersected(layout.plot));
    }
}

std::vector<QRect> THistoryChart::MarkerLabelsInView() const {
    std::vector<QRect> labels;
    if (!history_)
        return labels;
    const THistoryLayout& layout = layout_;
    const auto& markers = history_->Markers();
    for (size_t i = 0; i < markers.size(); ++i) {
        const std::optional<QRect> box = ShownMarkerLabel(layout, i);
        if (box && box->intersects(layout.plot))
            labels.push_back(*box);
    }
    return labels;
}

void THistoryChart::RefreshIfStale() {
    // While the chart cannot be drawn the flag stays set, so a call that comes too early loses
    // nothing.
    if (stale_ && Drawable()) {
        stale_ = false;
        update();
    }
}

void THistoryChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layout_ = THistoryLayout(size(), fontMetrics());
    update();
}

// The cached texts were laid out, and the marker labels shortened, with the old font, so they go
// together with the layout.
void THistoryChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        layout_ = THistoryLayout(size(), fontMetrics());
        timeLabels_.clear();
        markerTexts_.clear();
        update();
    }
}

void THistoryChart::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The full update below covers whatever was skipped while hidden.
    stale_ = false;
    update();
}

void THistoryChart::wheelEvent(QWheelEvent* event) {
    // Qt gives 120 for one notch of a common wheel. A delta of 240 is two steps, -120 is minus
    // one, and 60 truncates to none, so that event is left to the parent.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0) {
        event->ignore();
        return;
    }
    if (event->modifiers() & Qt::ControlModifier)
        emit ZoomRequested(steps);
    else
        emit ScrollRequested(steps);
    event->accept();
}

bool THistoryChart::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    if (text.isEmpty()) {
        // Closes a tip still open from an earlier position.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
}

QString THistoryChart::ToolTipAt(QPoint position) const {
    const THistoryLayout& layout = layout_;
    if (!history_ || !layout.plot.contains(position))
        return {};
    const TColumnScale scale = Scale();
    const int64_t column = ColumnAt(layout, LastColumn(), position.x());
    const auto& markers = history_->Markers();
    // Markers go before samples, and where several match, the earliest wins. Either the line, with
    // a few pixels' tolerance, or a label that is really shown counts as a hit.
    for (size_t i = 0; i < markers.size(); ++i) {
        const THistoryMarker& marker = markers[i];
        const int64_t x = XOf(layout, scale.Column(marker.timeMs));
        const bool onLine = std::abs(x - position.x()) <= kMarkerHoverPx;
        const std::optional<QRect> label = ShownMarkerLabel(layout, i);
        if (onLine || (label && label->contains(position)))
            return TimeOfDay(marker.timeMs) +
                   (marker.kind == THistoryMarkerKind::Fault ? QStringLiteral(" fault: ")
                                                             : QStringLiteral(" ")) +
                   marker.text;
    }
    // The reading in force at that column: the last one up to its end.
    const auto& samples = history_->Samples();
    // Samples carry whole milliseconds, so the column's end is rounded up. At 62.5 ms per column,
    // column 10 ends at 687.5: the search for 688 still leaves a sample at 687 before it.
    const auto endMs = static_cast<int64_t>(std::ceil(scale.StartMs(column + 1)));
    const size_t after = history_->FirstSampleAtOrAfter(endMs);
    if (after == 0)
        return {};
    const THistorySample& sample = samples[after - 1];
    // A sample from an earlier column counts only while its line runs on to a joined later sample.
    // In a gap, or after the newest sample, there is no tip.
    if (scale.Column(sample.timeMs) != column &&
        (after == samples.size() || !Joined(sample, samples[after])))
        return {};
    return SampleText(sample);
}

// The 40 rows above the minimum go to the supplies strip, the one part that grows with the height.
QSize THistoryChart::sizeHint() const {
    return {960, THistoryLayout::MinimumHeight(fontMetrics()) + 40};
}

QSize THistoryChart::minimumSizeHint() const {
    return {400, THistoryLayout::MinimumHeight(fontMetrics())};
}
