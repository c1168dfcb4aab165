/*
 * Feeds a time chart from one of two histories and lets the user hold, zoom and scroll it. Live
 * readings and markers go into history_, and AfterAdding moves the chart on. Pausing copies
 * history_ to held_ and points the chart at the copy, so the view holds still while history_ goes
 * on taking data. With a recording the window stays paused, and held_ is refilled with just the
 * span in view whenever the view moves. EndRange gives the limits for the right edge that zooming,
 * the wheel and the scroll bar work within.
 */
#include "ui/history/HistoryWindow.h"

#include "ui/history/HistoryChart.h"
#include "ui/history/RecordingView.h"

#include <QBoxLayout>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QDateTime>
#include <QFileInfo>
#include <QToolButton>

#include <algorithm>
#include <limits>

namespace {
// Divides to whole units, which suits the spans in kHistorySpansMs: 30000 gives "30 s" and 60000
// "1 min".
QString SpanText(int64_t spanMs) {
    return spanMs < 60000 ? QStringLiteral("%1 s").arg(spanMs / 1000)
                          : QStringLiteral("%1 min").arg(spanMs / 60000);
}
} // namespace

THistoryWindow::THistoryWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("ZORVA tester — History"));
    setObjectName(QStringLiteral("HistoryWindow"));

    pause_ = new QPushButton(QStringLiteral("Pause"), this);
    pause_->setObjectName(QStringLiteral("ButtonPause"));
    pause_->setCheckable(true);
    pause_->setToolTip(QStringLiteral("Holds the view still; the readings keep being recorded."));
    zoomIn_ = new QToolButton(this);
    zoomIn_->setObjectName(QStringLiteral("ButtonZoomIn"));
    zoomIn_->setText(QStringLiteral("Zoom in"));
    zoomIn_->setShortcut(QKeySequence::ZoomIn);
    zoomIn_->setToolTip(QStringLiteral("A shorter stretch of time (down to 10 s); also Ctrl "
                                       "with the wheel over the chart."));
    zoomOut_ = new QToolButton(this);
    zoomOut_->setObjectName(QStringLiteral("ButtonZoomOut"));
    zoomOut_->setText(QStringLiteral("Zoom out"));
    zoomOut_->setShortcut(QKeySequence::ZoomOut);
    zoomOut_->setToolTip(QStringLiteral("A longer stretch of time (up to 10 min)."));
    spanLabel_ = new QLabel(this);
    spanLabel_->setObjectName(QStringLiteral("LabelSpan"));
    recordingLabel_ = new QLabel(this);
    recordingLabel_->setObjectName(QStringLiteral("LabelRecording"));
    recordingLabel_->hide();
    chart_ = new THistoryChart(this);
    chart_->setObjectName(QStringLiteral("Chart"));
    chart_->SetHistory(&history_);
    scrollBar_ = new QScrollBar(Qt::Horizontal, this);
    scrollBar_->setObjectName(QStringLiteral("ScrollBarTime"));
    scrollBar_->setToolTip(QStringLiteral("Back in time, while paused."));

    auto* tools = new QHBoxLayout;
    tools->addWidget(pause_);
    tools->addWidget(zoomIn_);
    tools->addWidget(zoomOut_);
    tools->addWidget(spanLabel_);
    tools->addStretch();
    tools->addWidget(recordingLabel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(chart_, 1);
    layout->addWidget(scrollBar_);

    connect(pause_, &QPushButton::toggled, this, &THistoryWindow::SetPaused);
    connect(zoomIn_, &QToolButton::clicked, this, &THistoryWindow::ZoomIn);
    connect(zoomOut_, &QToolButton::clicked, this, &THistoryWindow::ZoomOut);
    // Stops as soon as a zoom returns false: from the default span, five steps in zoom twice and
    // the third call ends the loop.
    connect(chart_, &THistoryChart::ZoomRequested, this, [this](int steps) {
        for (; steps > 0 && ZoomIn(); --steps) {
        }
        for (; steps < 0 && ZoomOut(); ++steps) {
        }
    });
    // One step is a tenth of the span, so 6 s at 1 min.
    connect(chart_, &THistoryChart::ScrollRequested, this,
            [this](int steps) { ScrollByMs(steps * SpanMs() / 10); });
    // The inverse of UpdateScrollBar: value 0 is the earliest right edge, and each count adds one
    // scroll unit.
    connect(scrollBar_, &QScrollBar::valueChanged, this,
            [this](int value) { ShowHeldEnd(EndRange().first + value * ScrollUnitMs()); });
    // SetSpan touches the chart, both zoom buttons and the label, so it can run only once they
    // exist.
    SetSpan(kHistoryDefaultSpan);
    UpdateScrollBar();
}

// Defined here because the header only declares TRecordingView, and unique_ptr needs the whole
// type to delete it.
THistoryWindow::~THistoryWindow() = default;

// The recording must not be null. It is stored first: from then on AddReading and AddMarker return
// at once, and SetPaused refuses to resume.
void THistoryWindow::ShowRecording(std::unique_ptr<TRecordingView> recording) {
    recording_ = std::move(recording);
    history_.Clear();
    setWindowTitle(QStringLiteral("ZORVA tester — History — %1")
                       .arg(QFileInfo(recording_->Path()).fileName()));
    SetPaused(true);
    pause_->hide();
    recordingLabel_->show();
    connect(recording_.get(), &TRecordingView::Progress, this, &THistoryWindow::RecordingRead);
    // The reading thread waits after the first span until Resume, so a painted chart lets it go
    // on. Later paints only set the same flag again.
    connect(chart_, &THistoryChart::Painted, recording_.get(), &TRecordingView::Resume);
    recordingShown_ = false;
    // Called by hand to show what was read before Progress was connected.
    RecordingRead();
}

void THistoryWindow::RecordingRead() {
    const auto range = recording_->Range();
    // A newest held time before the right edge means more of the span may still come, so the view
    // is filled again once the recording reaches further. From the edge on it is left alone,
    // however much is read after it.
    const auto newest = held_.NewestTime();
    if (range && !recordingShown_) {
        recordingShown_ = true;
        ShowRecordingUntil(std::min(range->first + SpanMs(), range->second));
    } else if (range && (!newest || *newest < ViewEndMs()) &&
               range->second > newest.value_or(INT64_MIN)) {
        // The span in view was not read whole when it was shown.
        ShowRecordingUntil(ViewEndMs());
    }
    // The range grows with the reading even when the view stays where it is.
    UpdateScrollBar();
    const auto time = [](int64_t unixMs) {
        return QDateTime::fromMSecsSinceEpoch(unixMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QString span =
        range ? QStringLiteral("%1 to %2").arg(time(range->first), time(range->second)) : QString();
    const QString error = recording_->Error();
    recordingLabel_->setText(
        !recording_->Finished() ? QStringLiteral("%1 (reading...)").arg(span)
        : error.isEmpty()       ? span
                                : QStringLiteral("%1 (the rest cannot be read)").arg(span));
    recordingLabel_->setToolTip(error.isEmpty() ? recording_->Path() : error);
}

// Only one span is held at a time: at 1 min, an end of 100000 fills held_ from 40000 to 100000. As
// all of it is replaced, the chart is given no dirty time and draws everything.
void THistoryWindow::ShowRecordingUntil(int64_t endMs) {
    recording_->Fill(endMs - SpanMs(), endMs, held_);
    chart_->ShowUntil(endMs, std::nullopt);
}

void THistoryWindow::AddReading(int64_t unixMs, const TStatusReply& status, float vddVolts,
                                float vppVolts, float cvppMilliamps, uint8_t shownPinsMask) {
    if (recording_)
        return;
    // Taken before adding, since adding can change the oldest time and AfterAdding compares the
    // two.
    const std::optional<int64_t> oldest = history_.OldestTime();
    // The newest sample's time is also needed from before the adding. With samples up to 5000 and
    // a reading at 6000, drawing starts at 5000; a fault report draws from its own time.
    const auto& samples = history_.Samples();
    // The line from the newest sample to this one is drawn anew.
    const int64_t previous =
        samples.empty() || status.isFaultReport ? unixMs : samples.back().timeMs;
    history_.AddReading(unixMs, status, vddVolts, vppVolts, cvppMilliamps, shownPinsMask);
    // Earlier than the newest: the wall clock was set back and the history started again.
    AfterAdding(oldest, previous > unixMs ? std::nullopt : std::optional<int64_t>(previous));
}

void THistoryWindow::AddMarker(int64_t unixMs, THistoryMarkerKind kind, const QString& text) {
    if (recording_)
        return;
    const std::optional<int64_t> oldest = history_.OldestTime();
    history_.AddMarker(unixMs, kind, text);
    AfterAdding(oldest, unixMs);
}

void THistoryWindow::AfterAdding(const std::optional<int64_t>& oldestBefore,
                                 const std::optional<int64_t>& dirtyFromMs) {
    if (paused_)
        return;
    const std::optional<int64_t> newest = history_.NewestTime();
    if (!newest)
        return;
    chart_->ShowUntil(*newest, dirtyFromMs);
    const std::optional<int64_t> oldest = history_.OldestTime();
    // Where the oldest data has gone, its columns must be drawn again: if the oldest time moves
    // from 1000 to 2000, that stretch is redrawn. Without dirtyFromMs everything is drawn already.
    if (dirtyFromMs && oldestBefore && oldest && *oldest != *oldestBefore)
        chart_->Redraw(*oldestBefore, *oldest);
}

// Does nothing when the state is the same, and a recording cannot be resumed, as there are no live
// readings to return to.
void THistoryWindow::SetPaused(bool paused) {
    if (paused == paused_ || (recording_ && !paused))
        return;
    paused_ = paused;
    {
        // setChecked would emit toggled, which is connected to this very method.
        const QSignalBlocker quiet(pause_);
        pause_->setChecked(paused);
    }
    pause_->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    if (paused) {
        // A full copy, so what is added to history_ during the pause does not reach the view.
        held_ = history_;
        chart_->SetHistory(&held_);
    } else {
        held_.Clear();
        chart_->SetHistory(&history_);
        // Jumps to the present with a full redraw, as the view may have been scrolled far back.
        if (const std::optional<int64_t> newest = history_.NewestTime())
            chart_->ShowUntil(*newest, std::nullopt);
    }
    UpdateScrollBar();
}

bool THistoryWindow::ZoomIn() {
    // Checked before subtracting: span_ is unsigned, and 0 - 1 would wrap to a huge index.
    if (span_ == 0)
        return false;
    SetSpan(span_ - 1);
    return true;
}

bool THistoryWindow::ZoomOut() {
    if (span_ + 1 == kHistorySpansMs.size())
        return false;
    SetSpan(span_ + 1);
    return true;
}

void THistoryWindow::SetSpan(size_t span) {
    span_ = span;
    chart_->SetSpanMs(SpanMs());
    zoomIn_->setEnabled(span_ > 0);
    zoomOut_->setEnabled(span_ + 1 < kHistorySpansMs.size());
    spanLabel_->setText(QStringLiteral("Span: ") + SpanText(SpanMs()));
    // The earliest right edge depends on the span, so the view is clamped anew. With data from 0
    // to 100000 and the edge at 10000, going from 10 s to 30 s moves the edge to 30000. A
    // recording is also read again, since held_ covers only the old span.
    if (paused_) {
        const auto [earliest, latest] = EndRange();
        if (recording_)
            ShowRecordingUntil(std::clamp(ViewEndMs(), earliest, latest));
        else
            chart_->ShowUntil(std::clamp(ViewEndMs(), earliest, latest), std::nullopt);
        UpdateScrollBar();
    }
}

int64_t THistoryWindow::ViewEndMs() const {
    return chart_->ViewEndMs();
}

// The earliest edge is one span after the oldest data, so the view does not start before it. At 1
// min, data from 0 to 300000 gives 60000 to 300000, while 0 to 45000 gives 45000 twice and nothing
// to scroll. Without data both are the present edge, so clamping changes nothing. The first is
// never above the second, as std::clamp requires.
std::pair<int64_t, int64_t> THistoryWindow::EndRange() const {
    if (recording_) {
        const auto range = recording_->Range();
        if (!range)
            return {ViewEndMs(), ViewEndMs()};
        return {std::min(range->first + SpanMs(), range->second), range->second};
    }
    const std::optional<int64_t> newest = held_.NewestTime();
    if (!newest)
        return {ViewEndMs(), ViewEndMs()};
    return {std::min(*held_.OldestTime() + SpanMs(), *newest), *newest};
}

void THistoryWindow::ScrollByMs(int64_t ms) {
    if (!paused_)
        return;
    const auto [earliest, latest] = EndRange();
    ShowHeldEnd(std::clamp(ViewEndMs() - ms, earliest, latest));
    UpdateScrollBar();
}

// An unchanged edge is skipped, which for a recording saves reading the file again.
void THistoryWindow::ShowHeldEnd(int64_t endMs) {
    if (recording_ && endMs != ViewEndMs())
        ShowRecordingUntil(endMs);
    else if (paused_ && endMs != ViewEndMs())
        chart_->ShowUntil(endMs, endMs);
}

void THistoryWindow::UpdateScrollBar() {
    // setRange and setValue can emit valueChanged, which would move the view to a rounded time:
    // with a unit of 1000, an edge 1500 ms after the earliest becomes value 1 and would jump back
    // 500 ms.
    const QSignalBlocker quiet(scrollBar_);
    if (!paused_) {
        scrollBar_->setRange(0, 0);
        scrollBar_->setEnabled(false);
        return;
    }
    const auto [earliest, latest] = EndRange();
    const int64_t unit = ScrollUnitMs();
    scrollBar_->setEnabled(latest > earliest);
    scrollBar_->setRange(0, static_cast<int>((latest - earliest) / unit));
    scrollBar_->setPageStep(static_cast<int>(SpanMs() / unit));
    // Even the 10 s span counted in seconds leaves a step of 1, so the arrows still move.
    scrollBar_->setSingleStep(static_cast<int>(SpanMs() / 10 / unit));
    scrollBar_->setValue(static_cast<int>((ViewEndMs() - earliest) / unit));
}

// Thirty days are 2592000000 ms, more than an int holds, but only 2592000 s. Both directions of
// the conversion must use this unit.
int64_t THistoryWindow::ScrollUnitMs() const {
    const auto [earliest, latest] = EndRange();
    return latest - earliest > std::numeric_limits<int>::max() ? 1000 : 1;
}

void THistoryWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimising and restoring are such changes.
    if (event->type() == QEvent::WindowStateChange)
        chart_->RefreshIfStale();
}
