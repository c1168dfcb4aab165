#pragma once
// The History window: a top-level window of its own, "ZORVA tester — History", with the
// chart of the last ten minutes, Pause/Resume, zoom on the time axis (10 s to 10 min,
// the buttons or Ctrl with the wheel) and, while paused, scrolling back in time (the
// scroll bar or the wheel).
//
// The main window feeds it: AddReading with every status reply the poller reads,
// AddMarker with every operator change it carries out (faults arrive with the replies).
// While paused the data keeps coming in, and the view holds still on what was there
// when it was paused; Resume shows the present again.
#include "ui/history/History.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class THistoryChart;
class TRecordingView;

// The spans of the time axis, shortest first.
inline constexpr std::array<int64_t, 6> kHistorySpansMs{10000,  30000,  60000,
                                                        120000, 300000, 600000};
inline constexpr size_t kHistoryDefaultSpan = 2; // 1 min

class THistoryWindow : public QWidget {
    Q_OBJECT

  public:
    explicit THistoryWindow(QWidget* parent = nullptr);
    ~THistoryWindow() override;

    // From now on the window shows the recording, from its start, and takes no readings.
    void ShowRecording(std::unique_ptr<TRecordingView> recording);
    const TRecordingView* Recording() const { return recording_.get(); }

    // One status reply: unixMs the time it was read (wall clock); the supplies converted
    // through the calibration, vppVolts and cvppMilliamps NaN while VPP is off;
    // shownPinsMask bit n set when pin n's level is shown (the tester neither drives it
    // nor runs waves), in the order D, C, I, L, P, R, S, T. A fault report becomes a
    // fault marker naming every fault it reports.
    void AddReading(int64_t unixMs, const TStatusReply& status, float vddVolts, float vppVolts,
                    float cvppMilliamps, uint8_t shownPinsMask);
    // A fault, or a change the operator made ("VDD on", "VPP 12 V", "pin D driven to 1").
    void AddMarker(int64_t unixMs, THistoryMarkerKind kind, const QString& text);

    // Everything held, whether paused or not.
    const THistory& History() const { return history_; }
    // What the chart shows: the history, or while paused what it held at the pause.
    const THistory& Shown() const { return paused_ ? held_ : history_; }

    bool Paused() const { return paused_; }
    void SetPaused(bool paused);
    int64_t SpanMs() const { return kHistorySpansMs[span_]; }
    // One step shorter or longer; false at the end of the range.
    bool ZoomIn();
    bool ZoomOut();
    // The time at the right edge of the view.
    int64_t ViewEndMs() const;
    // While paused: moves the view back (negative: forward) in time, within what is held.
    void ScrollByMs(int64_t ms);

    THistoryChart& Chart() { return *chart_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void SetSpan(size_t span);
    // Moves the view on and draws the columns from dirtyFromMs on; everything without it.
    void AfterAdding(const std::optional<int64_t>& oldestBefore,
                     const std::optional<int64_t>& dirtyFromMs);
    // While paused: the earliest and latest right edge the view can have.
    std::pair<int64_t, int64_t> EndRange() const;
    void ShowHeldEnd(int64_t endMs);
    // The recording's span that ends at the time, read anew.
    void ShowRecordingUntil(int64_t endMs);
    void RecordingRead();
    void UpdateScrollBar();
    // The scroll bar counts in int: a recording of weeks scrolls by the second.
    int64_t ScrollUnitMs() const;

    THistory history_;
    THistory held_;
    bool paused_ = false;
    size_t span_ = kHistoryDefaultSpan;

    QPushButton* pause_ = nullptr;
    QToolButton* zoomIn_ = nullptr;
    QToolButton* zoomOut_ = nullptr;
    QLabel* spanLabel_ = nullptr;
    THistoryChart* chart_ = nullptr;
    QScrollBar* scrollBar_ = nullptr;
    QLabel* recordingLabel_ = nullptr;
    std::unique_ptr<TRecordingView> recording_;
    bool recordingShown_ = false; // its first span is in view
};
