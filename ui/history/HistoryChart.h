#pragma once
// The History window's chart: supplies, CVPP and the eight logic lanes against time,
// markers as vertical lines with a short label in a lane of their own above the traces,
// values and the markers' whole texts on hover. Plain QPainter, one pixel column at a time: when the view moves on, what it
// has drawn is scrolled and only the new columns are drawn, and nothing is drawn
// while the chart is hidden or its window minimised.
#include "ui/history/History.h"
#include "ui/history/HistoryColumns.h"
#include "ui/history/HistoryLayout.h"

#include <QStaticText>
#include <QWidget>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class QPainter;

// The widest a marker's label may be.
inline constexpr int kMarkerLabelMaxPx = 120;
// A marker's short label: what its text is about ("VDD", "pin P", "Reload"), or "fault".
QString MarkerLabel(const THistoryMarker& marker);

class THistoryChart : public QWidget {
    Q_OBJECT

  public:
    explicit THistoryChart(QWidget* parent = nullptr);

    // The history drawn; it must stay alive until another one is set.
    void SetHistory(const THistory* history);
    void SetSpanMs(int64_t spanMs);
    int64_t SpanMs() const { return spanMs_; }
    // Puts the right edge of the view at the time. What is in view on both sides of the
    // move is scrolled; the columns from dirtyFromMs on, and the text of the markers
    // in them, are drawn anew. Without dirtyFromMs everything is drawn anew.
    void ShowUntil(int64_t endMs, std::optional<int64_t> dirtyFromMs);
    int64_t ViewEndMs() const { return viewEndMs_; }
    // Draws the columns of the times from..to anew (where samples were dropped).
    void Redraw(int64_t fromMs, int64_t toMs);
    // After the window was minimised: draws what was skipped.
    void RefreshIfStale();

    const THistoryLayout& Layout() const { return layout_; }
    // Where the labels of the markers in view stand (those that have room); for tests.
    std::vector<QRect> MarkerLabelsInView() const;
    // The distance between two labelled times on the axis.
    int TimeLabelSpacing() const;
    TColumnScale Scale() const;
    // The x of the time's column; nothing when it is outside the view.
    std::optional<int> ColumnX(int64_t unixMs) const;

    // The lanes' names in the margin: a target's name for a pin ("D (MCLR)"), shortened to
    // the margin; empty for the pin's letter.
    void SetLaneNames(const std::array<QString, 8>& names);
    QString LaneLabel(int pin) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  signals:
    // The wheel with Ctrl: positive steps zoom in. Without Ctrl: positive steps move
    // back in time.
    void ZoomRequested(int steps);
    void ScrollRequested(int steps);
    // After each paint.
    void Painted();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

  private:
    int64_t LastColumn() const { return Scale().Column(viewEndMs_); }
    // Column at x, with the layout and the last column given.
    static int64_t ColumnAt(const THistoryLayout& layout, int64_t lastColumn, int x);
    bool Drawable() const;
    int64_t XOf(const THistoryLayout& layout, int64_t column) const;
    void UpdateColumns(const THistoryLayout& layout, int64_t fromColumn, int64_t toColumn);
    void UpdateMarkerTexts(const THistoryLayout& layout, int64_t fromMs, int64_t toMs);
    QRect MarkerTextRect(const THistoryLayout& layout, const THistoryMarker& marker, int x) const;
    std::optional<QRect> ShownMarkerLabel(const THistoryLayout& layout, size_t index) const;
    QString ToolTipAt(QPoint position) const;

    void PaintMargin(QPainter& painter, const THistoryLayout& layout) const;
    void PaintColumns(QPainter& painter, const THistoryLayout& layout, int left, int right) const;
    void PaintTimeGrid(QPainter& painter, const THistoryLayout& layout, int left, int right) const;
    void PaintMarkers(QPainter& painter, const THistoryLayout& layout, const QRect& area) const;
    const QStaticText& TimeLabel(int64_t unixMs) const;
    const QStaticText& MarkerText(const THistoryMarker& marker) const;

    // Measuring text is costly: the layout is worked out once per size and font.
    THistoryLayout layout_;
    mutable std::map<int64_t, QStaticText> timeLabels_;   // by the time each one shows
    mutable std::map<uint64_t, QStaticText> markerTexts_; // by the marker's number
    const THistory* history_ = nullptr;
    std::array<QString, 8> laneNames_;
    int64_t spanMs_ = 60000;
    int64_t viewEndMs_ = 0;
    bool stale_ = false;
};
