/*
 * Turns a self-test result into two charts side by side, one per supply. SetResult sorts the
 * checks through SupplyPoints into one stored list per supply and asks for a repaint; paintEvent
 * later draws both lists with DrawPanel, which maps volts to pixels and paints the frame, the
 * scales, the ideal line and the points. The two lists are all that passes between them, so
 * painting needs nothing of the result itself.
 */
#include "ui/selftest/SupplyPlot.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 34;
constexpr int kPointRadius = 4;
constexpr int kWindowHalfWidth = 5;
const QColor kPassColour(0, 140, 0);
const QColor kFailColour(210, 0, 0);
const QColor kIdealColour(150, 150, 150);
const QColor kNotRunColour(170, 170, 170);

QColor VerdictColour(TVerdict verdict) {
    switch (verdict) {
    case TVerdict::Pass:
        return kPassColour;
    case TVerdict::Fail:
        return kFailColour;
    case TVerdict::NotRun:
        break;
    }
    return kNotRunColour;
}

struct TAxis {
    double low;
    double high;
};

// Both axes of a panel span the supply's range, with a step of room either side.
TAxis AxisOf(TSupply supply) {
    return supply == TSupply::Vdd ? TAxis{1.0, 6.0} : TAxis{4.0, 21.0};
}

void DrawPanel(QPainter& painter, const QRect& area, const QString& title, TSupply supply,
               const std::vector<TSupplyPoint>& points) {
    const TAxis axis = AxisOf(supply);
    // The left margin holds the vertical scale's numbers, and the bottom one two rows of 17
    // pixels: the numbers and the caption below them.
    const QRect plot = area.adjusted(kMargin, kMargin / 2, -kMargin / 3, -kMargin);
    const auto x = [&](double volts) {
        return plot.left() + (volts - axis.low) / (axis.high - axis.low) * plot.width();
    };
    // Pixel rows count downwards, so the share of the range is taken off the bottom edge: on the
    // VDD panel 3.5 V is (3.5 - 1) / 5 = 0.5, half the height up.
    const auto y = [&](double volts) {
        return plot.bottom() - (volts - axis.low) / (axis.high - axis.low) * plot.height();
    };
    // Both panels share the painter, which may still carry the last point's pen when the second
    // one starts.
    painter.setPen(Qt::black);
    painter.drawRect(plot);
    painter.drawText(area.left(), area.top(), area.width(), kMargin / 2, Qt::AlignCenter, title);
    painter.drawText(plot.left(), plot.bottom() + kMargin / 2, plot.width(), kMargin / 2,
                     Qt::AlignCenter, QStringLiteral("set (V)"));
    const double step = supply == TSupply::Vdd ? 1.0 : 5.0;
    // Starts at the first multiple of the step inside the axis: for VPP ceil(4 / 5) * 5 = 5, then
    // 10, 15 and 20.
    for (double v = std::ceil(axis.low / step) * step; v <= axis.high; v += step) {
        const QString label = QString::number(v);
        painter.drawText(QRectF(x(v) - 20, plot.bottom() + 2, 40, kMargin / 2.0), Qt::AlignHCenter,
                         label);
        painter.drawText(QRectF(area.left(), y(v) - 8, kMargin - 4, 16),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.setPen(QPen(kIdealColour, 1, Qt::DashLine));
    painter.drawLine(QPointF(x(axis.low), y(axis.low)), QPointF(x(axis.high), y(axis.high)));
    for (const TSupplyPoint& point : points) {
        const QColor colour = VerdictColour(point.verdict);
        // A check that did not run has no failure to show: its window dashed, in grey.
        painter.setPen(QPen(colour, 1, point.verdict == TVerdict::NotRun ? Qt::DashLine : Qt::SolidLine));
        const double px = x(point.setVolts);
        painter.drawLine(QPointF(px, y(point.lowVolts)), QPointF(px, y(point.highVolts)));
        painter.drawLine(QPointF(px - kWindowHalfWidth, y(point.lowVolts)),
                         QPointF(px + kWindowHalfWidth, y(point.lowVolts)));
        painter.drawLine(QPointF(px - kWindowHalfWidth, y(point.highVolts)),
                         QPointF(px + kWindowHalfWidth, y(point.highVolts)));
        // Without a reading only the window is drawn; the test comes before the clamp, which would
        // pass NaN on as a position.
        if (std::isnan(point.measuredVolts))
            continue;
        // A reading off the scale sits on the edge: 0.2 V on the VDD panel is drawn at 1.0 V.
        const double measured = std::clamp(point.measuredVolts, axis.low, axis.high);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(px, y(measured)), kPointRadius, kPointRadius);
        // A brush left set would fill the next panel's frame with this colour.
        painter.setBrush(Qt::NoBrush);
    }
}

} // namespace

// Only checks for which SupplyCheckLevel finds a level of this supply become points, so the list
// may be empty. The level set is converted, 3300 mV to 3.3 V; the reading and its window are taken
// over unscaled.
std::vector<TSupplyPoint> SupplyPoints(const TSelfTestResult& result, TSupply supply) {
    std::vector<TSupplyPoint> points;
    for (const TSelfTestCheck& check : result.checks) {
        const auto level = SupplyCheckLevel(check);
        if (level && level->supply == supply)
            points.push_back({level->millivolts / 1000.0, check.measured, check.low, check.high,
                              check.verdict});
    }
    return points;
}

TSupplyPlot::TSupplyPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SupplyPlot"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setToolTip(QStringLiteral("Each supply's level measured against the level set; the bars are "
                              "the windows a reading must fall in (green: passed, red: failed, "
                              "grey and dashed: not run), the dashed line measured = set."));
}

void TSupplyPlot::SetResult(const TSelfTestResult& result) {
    vdd_ = SupplyPoints(result, TSupply::Vdd);
    vpp_ = SupplyPoints(result, TSupply::Vpp);
    update();
}

const std::vector<TSupplyPoint>& TSupplyPlot::Points(TSupply supply) const {
    return supply == TSupply::Vdd ? vdd_ : vpp_;
}

QSize TSupplyPlot::sizeHint() const {
    return {560, 240};
}

void TSupplyPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect all = rect();
    const QRect left(all.left(), all.top(), all.width() / 2, all.height());
    // The right half takes the odd pixel: a width of 561 gives 280 and 281.
    const QRect right(all.left() + all.width() / 2, all.top(), all.width() - all.width() / 2,
                      all.height());
    DrawPanel(painter, left, QStringLiteral("VDD measured (V)"), TSupply::Vdd, vdd_);
    DrawPanel(painter, right, QStringLiteral("VPP measured (V)"), TSupply::Vpp, vpp_);
    const auto notRun = [](const std::vector<TSupplyPoint>& points) {
        return std::count_if(points.begin(), points.end(),
                             [](const TSupplyPoint& p) { return p.verdict == TVerdict::NotRun; });
    };
    // Counted over both panels, so one note in the corner serves the whole widget.
    const auto skipped = notRun(vdd_) + notRun(vpp_);
    if (skipped > 0) {
        painter.setPen(kNotRunColour.darker(150));
        painter.drawText(all.adjusted(4, 0, -4, -2), Qt::AlignBottom | Qt::AlignRight,
                         QStringLiteral("grey: %1 not run").arg(skipped));
    }
}
