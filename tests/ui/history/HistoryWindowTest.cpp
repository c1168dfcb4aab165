// The History window, off-screen: filled from scripted status replies, drawn where the
// levels and values say (pixels read back), pause, zoom, scrolling back, and drawing
// only what changed without drawing anything differently.
#include "SimulatorCalibration.h"

#include "link/StatusReply.h"
#include "ui/history/HistoryChart.h"
#include "ui/history/HistoryWindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

using TReply = std::array<uint8_t, 9>;
// Stands for VPP and CVPP while VPP is off. NaN is unequal even to itself, so the tests look for
// it with std::isnan and not with an equality check.
constexpr float kOff = std::numeric_limits<float>::quiet_NaN();
// A whole minute: the time axis has ticks at kStart + every 5 s (at the 30 s span).
constexpr int64_t kStart = 1'765'000'020'000;

// VDD raw 437 (2.5 V), VPP raw 584 (12 V), CVPP raw 230 (30 mA); pin D high.
constexpr TReply kDHighVddLow{0x01, 0x00, 0x00, 0x03, 0x35, 0x04, 0x48, 0x01, 0x66};
// VDD raw 573 (3.3 V), VPP and CVPP as above; every pin low.
constexpr TReply kDLowVddHigh{0x00, 0x00, 0x00, 0x04, 0x3D, 0x04, 0x48, 0x01, 0x66};
// A VPP overcurrent report.
constexpr TReply kVppOvercurrent{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x84};
// Every pin but C (driven) shown.
constexpr uint8_t kAllButC = 0xFD;

// The chart's colours, as the operator sees them.
const QColor kWhite(0xff, 0xff, 0xff);
// Read-back pixels are compared with these values exactly; a pixel blended with its neighbour
// would not match.
const QColor kVddColour(0xd9, 0x5f, 0x02);
const QColor kVppColour(0x1f, 0x63, 0xb4);
const QColor kCvppColour(0x7b, 0x32, 0x94);
const QColor kLaneColour(0x1a, 0x96, 0x41);
const QColor kLaneFillColour(0xdc, 0xf0, 0xdc);
const QColor kNotReadColour(0xc0, 0xc0, 0xc0);
const QColor kFaultColour(0xd6, 0x27, 0x28);
const QColor kOperatorColour(0x50, 0x50, 0x50);

// Records the region of every paint the chart receives.
class TPaintRecorder : public QObject {
  public:
    // Returning false lets the paint go on to the chart, so recording changes nothing of what is
    // drawn.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
    // One entry for each paint, in order of arrival, so back() is the latest.
    std::vector<QRegion> regions;
};

class UiHistoryWindow : public ::testing::Test {
  protected:
    // Some tests call this again within a loop: the assignment destroys the window before it and
    // starts with an empty history at the default span. The window is not shown here, so tests
    // that only look at the data need no drawing.
    void SetUp() override {
        window_ = std::make_unique<THistoryWindow>();
        window_->resize(900, 620);
    }
    void TearDown() override { window_.reset(); }

    THistoryWindow& Window() { return *window_; }
    THistoryChart& Chart() { return window_->Chart(); }

    // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
    void Show() {
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        Settle();
    }
    // Repaints that Qt was asked for wait in the event queue and may be merged. Settling after one
    // reading gives that reading its own paint; settling after many draws them together.
    static void Settle() {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // One reply as the poller reads it, through the simulator's calibration.
    void Read(int64_t time, const TReply& reply, bool vppOn, uint8_t shownPins) {
        // Each raw value comes as two bytes of seven bits, high one first: 0x03 0x35 is 3 * 128 +
        // 53 = 437, which the calibration turns into 2.5 V.
        const TStatusReply status = DecodeStatusReply(reply.data());
        // vppOn and not the reply decides whether VPP and CVPP count: kDLowVddHigh still carries
        // 12 V and 30 mA, but is stored as off when read with false. In shownPins bit 0 is D and
        // bit 1 is C, so 0xFD leaves out C alone.
        window_->AddReading(time, status, VddRawToVolts(calibration_, status.vddRaw),
                            vppOn ? VppRawToVolts(calibration_, status.vppRaw) : kOff,
                            vppOn ? CvppRawToMilliamps(calibration_, status.cvppRaw) : kOff,
                            shownPins);
    }
    // 0 .. 10 s: VDD 2.5 V, VPP 12 V at 30 mA, D high. 10 .. 20 s: VDD 3.3 V, VPP off,
    // every pin low; the operator switched VPP off at 10 s, a VPP overcurrent was
    // reported at 15 s. Nothing from 20 s to 26 s, then 2 s more like the first part.
    // C is driven throughout.
    void ReadScript() {
        // Polls are 100 ms apart. 200 polls less the fault report at poll 150, plus the 20 after
        // the gap, make 219 samples; the newest is poll 279, at 27.9 s. Many expected numbers in
        // the tests below rest on these counts.
        for (int poll = 0; poll < 200; ++poll) {
            const int64_t time = kStart + poll * 100;
            // The marker goes in before the reading of the same time, so for a moment it is newer
            // than the newest sample.
            if (poll == 100)
                window_->AddMarker(time, THistoryMarkerKind::OperatorChange, "VPP off");
            if (poll == 150)
                Read(time, kVppOvercurrent, false, kAllButC);
            else if (poll < 100)
                Read(time, kDHighVddLow, true, kAllButC);
            else
                Read(time, kDLowVddHigh, false, kAllButC);
        }
        for (int poll = 260; poll < 280; ++poll)
            Read(kStart + poll * 100, kDHighVddLow, true, kAllButC);
    }
    // Has the chart draw itself whole into a new image, whatever is on the screen. This and
    // OnScreen() convert to the same format so that their images can be compared with ==.
    QImage Grab() { return Chart().grab().toImage().convertToFormat(QImage::Format_RGB32); }
    // What the screen shows of the chart: what was drawn, step by step.
    QImage OnScreen() {
        // Reads the pixels the window already shows without asking the chart to draw, so leftovers
        // of earlier partial drawing would be seen. The grab is taken from the window, hence the
        // chart's position within it.
        const QPoint at = Chart().mapTo(window_.get(), QPoint(0, 0));
        return window_->screen()
            ->grabWindow(window_->winId(), at.x(), at.y(), Chart().width(), Chart().height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    int X(int64_t offsetMs) {
        // A time out of view fails the test but still gives a column, 0, so the checks after it
        // run on and may fail as well.
        const std::optional<int> x = Chart().ColumnX(kStart + offsetMs);
        EXPECT_TRUE(x.has_value()) << "+" << offsetMs << " ms is not in view";
        return x.value_or(0);
    }
    static int ValueY(const QRect& strip, double value, double top) {
        return THistoryLayout::ValueY(strip, value, top);
    }
    // The chart's paints while the polls from..to are read, VDD 3.3 V and every pin low.
    std::vector<QRegion> PaintsWhileReading(int fromPoll, int toPoll) {
        TPaintRecorder recorder;
        Chart().installEventFilter(&recorder);
        // toPoll itself is not read: 280 to 330 gives fifty readings, the last at 32.9 s. Settling
        // after each one gives every reading its own chance to cause a paint.
        for (int poll = fromPoll; poll < toPoll; ++poll) {
            Read(kStart + poll * 100, kDLowVddHigh, false, kAllButC);
            Settle();
        }
        Chart().removeEventFilter(&recorder);
        return recorder.regions;
    }
    QString ToolTipAt(QPoint position) {
        // sendEvent() delivers at once, so the text can be read straight after, with no wait for
        // the mouse to rest. QToolTip is shared by the whole application, which is why the tests
        // using this hide it at their end.
        QHelpEvent help(QEvent::ToolTip, position, Chart().mapToGlobal(position));
        QCoreApplication::sendEvent(&Chart(), &help);
        return QToolTip::text();
    }
    void SetSpan(int64_t spanMs) {
        // The zoom calls in the conditions do the work. Only steps of the zoom range can be
        // reached: asked for 45 s from 60 s, the first loop stops at 30 s, the second goes back to
        // 60 s, and the ASSERT fails. At the end of the range the calls return false, which ends
        // the loops.
        while (Window().SpanMs() > spanMs && Window().ZoomIn()) {
        }
        while (Window().SpanMs() < spanMs && Window().ZoomOut()) {
        }
        ASSERT_EQ(Window().SpanMs(), spanMs);
    }

  private:
    std::unique_ptr<THistoryWindow> window_;
    TCalibration calibration_ = SimulatorCalibration();
};

TEST_F(UiHistoryWindow, ATopLevelWindowOfItsOwn) {
    EXPECT_TRUE(Window().isWindow());
    EXPECT_EQ(Window().windowTitle(), QStringLiteral("ZORVA tester — History"));
    // A widget given a parent is normally embedded in it; this one must stay a window all the
    // same. The owner is declared first so that the owned window is destroyed before it and is not
    // deleted by its parent.
    QWidget owner;
    THistoryWindow owned(&owner);
    EXPECT_TRUE(owned.isWindow());
    EXPECT_EQ(Window().SpanMs(), 60000);
    EXPECT_FALSE(Window().Paused());
}

TEST_F(UiHistoryWindow, SeriesFilledFromScriptedReplies) {
    ReadScript();
    const auto& samples = Window().History().Samples();
    // An ASSERT, because the checks below index into the samples.
    ASSERT_EQ(samples.size(), 219u) << "the fault report adds no sample";
    EXPECT_FLOAT_EQ(samples[0].vddVolts, 2.5f);
    EXPECT_FLOAT_EQ(samples[0].vppVolts, 12.0f);
    EXPECT_FLOAT_EQ(samples[0].cvppMilliamps, 30.0f);
    EXPECT_EQ(samples[0].Lane(0), TLaneLevel::High);
    // C's bit is 0 in the reply, just as I's is, but C is not among the shown pins, so it must
    // come out as not read and not as low.
    EXPECT_EQ(samples[0].Lane(1), TLaneLevel::NotRead);
    EXPECT_EQ(samples[0].Lane(2), TLaneLevel::Low);
    EXPECT_EQ(samples[100].timeMs, kStart + 10000);
    EXPECT_FLOAT_EQ(samples[100].vddVolts, 3.3f);
    EXPECT_TRUE(std::isnan(samples[100].vppVolts));
    EXPECT_TRUE(std::isnan(samples[100].cvppMilliamps));
    EXPECT_EQ(samples[100].Lane(0), TLaneLevel::Low);
    // After the fault report the index trails the poll by one: sample 198 is poll 199, and sample
    // 199 is poll 260, the first after the gap.
    EXPECT_EQ(samples[198].timeMs, kStart + 19900) << "poll 150 was the fault report";
    EXPECT_EQ(samples[199].timeMs, kStart + 26000);
    const auto& markers = Window().History().Markers();
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_EQ(markers[0].text, QStringLiteral("VPP off"));
    EXPECT_EQ(markers[0].kind, THistoryMarkerKind::OperatorChange);
    // Nobody added this marker: it came from the reply read at poll 150.
    EXPECT_EQ(markers[1].text, QStringLiteral("VPP overcurrent"));
    EXPECT_EQ(markers[1].kind, THistoryMarkerKind::Fault);
    EXPECT_EQ(markers[1].timeMs, kStart + 15000);
    // The view follows the newest reading even though the window was never shown.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 27900);
}

TEST_F(UiHistoryWindow, LanesAndSeriesDrawnWhereTheReadingsSay) {
    Show();
    // With the newest reading at 27.9 s, a 30 s span begins 2.1 s before kStart, so the whole
    // script is in view.
    SetSpan(30000);
    ReadScript();
    Settle();
    const QImage image = Grab();
    const THistoryLayout& layout = Chart().Layout();
    // Between the time axis' ticks (every 5 s), so no grid line is under the pixels.
    const int first = X(4200);
    // 14.6 s lies after VPP went off and before the fault's line at 15 s; 23 s lies in the middle
    // of the gap.
    const int second = X(14600);
    const int gap = X(23000);
    const QRect& d = layout.lanes[0];
    const QRect& c = layout.lanes[1];
    const QRect& i = layout.lanes[2];
    // Only the row is taken from the band, so the same row serves to show that the gap's column
    // has no band.
    const int middleOfBand = THistoryLayout::NotReadBand(c, first, 1).center().y();
    struct TPixel {
        const char* what;
        int x, y;
        QColor colour;
    };
    // The supplies are scaled to a top of 21 V and the current to 100 mA. Four rows under the high
    // line is inside the fill when the pin is high and blank when it is low. The fault is looked
    // for at the 1 V row because no trace runs there.
    const TPixel pixels[] = {
        {"D high: its high line", first, THistoryLayout::HighY(d), kLaneColour},
        {"D high: filled below", first, THistoryLayout::HighY(d) + 4, kLaneFillColour},
        {"D high: no low line", first, THistoryLayout::LowY(d), kWhite},
        {"D low: its low line", second, THistoryLayout::LowY(d), kLaneColour},
        {"D low: no high line", second, THistoryLayout::HighY(d), kWhite},
        {"D low: not filled", second, THistoryLayout::HighY(d) + 4, kWhite},
        {"C driven: not read", first, middleOfBand, kNotReadColour},
        {"C driven: no level", first, THistoryLayout::HighY(c), kWhite},
        {"I low", first, THistoryLayout::LowY(i), kLaneColour},
        {"VDD 2.5 V", first, ValueY(layout.supplies, 2.5, 21), kVddColour},
        {"VDD 3.3 V", second, ValueY(layout.supplies, 3.3, 21), kVddColour},
        {"not VDD 3.3 V at first", first, ValueY(layout.supplies, 3.3, 21) - 3, kWhite},
        {"VPP 12 V", first, ValueY(layout.supplies, 12, 21), kVppColour},
        {"VPP off: nothing", second, ValueY(layout.supplies, 12, 21), kWhite},
        {"CVPP 30 mA", first, ValueY(layout.current, 30, 100), kCvppColour},
        {"CVPP off: nothing", second, ValueY(layout.current, 30, 100), kWhite},
        {"no readings: no lane", gap, THistoryLayout::LowY(d), kWhite},
        {"no readings: no band", gap, middleOfBand, kWhite},
        {"no readings: no VDD", gap, ValueY(layout.supplies, 2.5, 21), kWhite},
        {"the operator's change", X(10000), layout.current.center().y(), kOperatorColour},
        {"the fault", X(15000), layout.lanes[3].center().y(), kFaultColour},
        {"the fault across the supplies", X(15000), ValueY(layout.supplies, 1, 21), kFaultColour},
    };
    for (const TPixel& p : pixels)
        EXPECT_EQ(QColor(image.pixel(p.x, p.y)), p.colour) << p.what << " at " << p.x << "," << p.y;
    // The line of VPP ends with the last reading before it went off.
    EXPECT_EQ(QColor(image.pixel(X(9900), ValueY(layout.supplies, 12, 21))), kVppColour);
    // Five columns on is also past the operator's marker at 10 s. The 10 s span has about 8
    // columns a poll, so this one has nearly 3, and the marker stands about 3 columns after 9.9 s.
    EXPECT_EQ(QColor(image.pixel(X(9900) + 5, ValueY(layout.supplies, 12, 21))), kWhite);
    // The lanes are in the order D C I L P R S T, top to bottom, below the supplies.
    for (size_t lane = 1; lane < layout.lanes.size(); ++lane)
        EXPECT_EQ(layout.lanes[lane].top(), layout.lanes[lane - 1].bottom() + 1);
    // From top to bottom: the supplies, the current, then the lanes.
    EXPECT_GT(layout.current.top(), layout.supplies.bottom());
    EXPECT_GT(layout.lanes[0].top(), layout.current.bottom());
}

TEST_F(UiHistoryWindow, HoverShowsMarkerTextsAndReadings) {
    Show();
    SetSpan(30000);
    ReadScript();
    Settle();
    const int middle = Chart().Layout().current.center().y();
    // Only the end of the text is compared; what stands before the marker's own text is left open.
    EXPECT_TRUE(ToolTipAt({X(10000), middle}).endsWith(QStringLiteral(" VPP off")));
    EXPECT_TRUE(ToolTipAt({X(15000), middle}).endsWith(QStringLiteral(" fault: VPP overcurrent")));
    // No marker is near 4.2 s, so the readings are shown instead. C, being driven, has a dash
    // where the other pins have 0 or 1.
    const QString reading = ToolTipAt({X(4200), middle});
    EXPECT_TRUE(reading.contains(QStringLiteral("VDD: 2.50 V"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("VPP: 12.00 V"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("CVPP: 30.00 mA"))) << reading.toStdString();
    EXPECT_TRUE(reading.contains(QStringLiteral("Pins: D 1 C - I 0 L 0 P 0 R 0 S 0 T 0")))
        << reading.toStdString();
    const QString off = ToolTipAt({X(14600), middle});
    EXPECT_TRUE(off.contains(QStringLiteral("VPP: off"))) << off.toStdString();
    EXPECT_TRUE(off.contains(QStringLiteral("Pins: D 0 C -"))) << off.toStdString();
    QToolTip::hideText();
}

// Changes close together, VPP at its 20 V top: the short labels stand in their own lane
// above the traces, never over one another nor over a trace or a marker's line; each
// whole text is there on hover.
TEST_F(UiHistoryWindow, MarkerLabelsNeverOverlapEachOtherOrATrace) {
    Show();
    SetSpan(30000);
    // VPP raw 968 reads 20 V through the simulator's calibration.
    constexpr TReply kVppAtTop{0x00, 0x00, 0x00, 0x03, 0x35, 0x07, 0x48, 0x01, 0x66};
    const char* const texts[] = {"VPP switched off: pin P driven to 1", "pin P driven to 1",
                                 "VDD on at 3000 mV", "LED red", "VPP on at 20000 mV",
                                 "waves started", "waves stopped", "Reload"};
    int64_t time = kStart;
    // Eight markers stand at 10.0, 10.3 .. 12.1 s, about 8 columns apart at this span, which is
    // far less than their texts need. The fault reports at 18.0 and 18.1 s add to them at some
    // distance.
    for (int poll = 0; poll < 250; ++poll, time += 100) {
        if (poll >= 100 && (poll - 100) % 3 == 0 && poll < 100 + 3 * 8)
            Window().AddMarker(time, THistoryMarkerKind::OperatorChange, texts[(poll - 100) / 3]);
        if (poll == 180 || poll == 181)
            Read(time, kVppOvercurrent, true, kAllButC);
        else
            Read(time, kVppAtTop, true, kAllButC);
    }
    Settle();
    const THistoryLayout& layout = Chart().Layout();
    const std::vector<QRect> labels = Chart().MarkerLabelsInView();
    // Both limits matter: with fewer than two labels there would be nothing to compare, and with
    // every label placed the crowding would not have been tried.
    ASSERT_GE(labels.size(), 2u) << "some have room";
    ASSERT_LT(labels.size(), Window().History().Markers().size()) << "not all of them have";
    for (size_t i = 0; i < labels.size(); ++i) {
        // The left corners hold the label to the lane's height; how far it reaches to the right is
        // not checked here.
        EXPECT_TRUE(layout.markerLane.contains(labels[i].topLeft()) &&
                    layout.markerLane.contains(labels[i].bottomLeft()))
            << "in the marker lane";
        EXPECT_FALSE(labels[i].intersects(layout.supplies)) << "clear of the traces";
        // Starting at i + 1 compares each pair once and no label with itself.
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " and " << j;
        for (const THistoryMarker& marker : Window().History().Markers()) {
            // A marker out of view has no column and so no line to cover. The label's own marker
            // is not excepted: a label must also keep clear of its own line.
            const std::optional<int> x = Chart().ColumnX(marker.timeMs);
            if (x) {
                EXPECT_FALSE(*x >= labels[i].left() && *x <= labels[i].right())
                    << "a label over the line of " << marker.text.toStdString();
            }
        }
    }
    // What the screen shows: the VPP trace whole at its top row, no label's ink on it.
    const QImage image = Grab();
    const int vppTop = ValueY(layout.supplies, 20, kSupplyVoltsTop);
    // The times avoid the marker lines, which would cover the trace: 10.15 s is midway between the
    // markers at 10.0 and 10.3 s, 12.5 s comes after the last of the eight, and 24 s after the
    // faults.
    for (const int64_t at : {int64_t{2000}, int64_t{10150}, int64_t{12500}, int64_t{24000}})
        EXPECT_EQ(image.pixelColor(X(at), vppTop), kVppColour) << at;
    const QRect first = labels.front();
    EXPECT_FALSE(ToolTipAt(first.center()).isEmpty());
    EXPECT_TRUE(ToolTipAt({X(10000), layout.current.center().y()})
                    .endsWith(QStringLiteral(" VPP switched off: pin P driven to 1")));
    QToolTip::hideText();
}

// The times under the axis stand a label's width apart at least, at every zoom and at
// the window's smallest width: "02:32:50" never runs into "02:33:00".
TEST_F(UiHistoryWindow, TimeLabelsAreSpacedToFitTheWidth) {
    for (const int width : {400, 900, 1600}) {
        // A new window for each width; the one before is destroyed here.
        SetUp();
        Window().resize(width, 620);
        Show();
        for (const int64_t span : {int64_t{10000}, int64_t{30000}, int64_t{60000},
                                   int64_t{300000}, int64_t{600000}}) {
            // Names the width and span in the message, since the same checks run for fifteen
            // pairs.
            SCOPED_TRACE(std::to_string(width) + " px, " + std::to_string(span) + " ms");
            SetSpan(span);
            const THistoryLayout& layout = Chart().Layout();
            // At least 8 pixels stay free between one label and the next.
            EXPECT_GE(Chart().TimeLabelSpacing(), layout.timeLabelWidth + 8);
            EXPECT_LE(Chart().TimeLabelSpacing(), layout.plot.width()) << "one label at least";
        }
    }
}

TEST_F(UiHistoryWindow, PauseHoldsTheViewWhileDataKeepsComing) {
    Show();
    SetSpan(30000);
    ReadScript();
    Settle();
    // Pressed as the operator would, which also covers the button's connection to the window.
    Window().findChild<QPushButton*>(QStringLiteral("ButtonPause"))->click();
    ASSERT_TRUE(Window().Paused());
    EXPECT_EQ(Window().findChild<QPushButton*>(QStringLiteral("ButtonPause"))->text(),
              QStringLiteral("Resume"));
    const int64_t end = Window().ViewEndMs();
    // Two images for two mistakes: Grab() would show the view's contents changing, OnScreen()
    // would show something painted over a view that should stand still.
    const QImage before = Grab();
    const QImage screenBefore = OnScreen();
    for (int poll = 280; poll < 380; ++poll)
        Read(kStart + poll * 100, kDLowVddHigh, false, kAllButC);
    // Its time is earlier than the newest reading, 37.9 s: a marker need not come in order with
    // the readings.
    Window().AddMarker(kStart + 37000, THistoryMarkerKind::OperatorChange, "VDD 3.3 V");
    Settle();
    EXPECT_EQ(Window().ViewEndMs(), end);
    EXPECT_EQ(Grab(), before) << "drawn anew, the view is the same";
    EXPECT_EQ(OnScreen(), screenBefore) << "nothing was drawn over it";
    EXPECT_EQ(Window().History().Samples().size(), 319u) << "the readings were kept";
    // History() goes on growing, 219 + 100 readings, while Shown() stays at what was held when the
    // pause began.
    EXPECT_EQ(Window().Shown().Samples().size(), 219u);
    EXPECT_EQ(Window().History().Markers().size(), 3u);

    Window().SetPaused(false);
    Settle();
    // Resuming goes straight to the newest reading rather than on from where the view was held.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 37900);
    const QImage live = Grab();
    EXPECT_NE(live, before);
    // The last seconds: D low.
    const THistoryLayout& layout = Chart().Layout();
    EXPECT_EQ(QColor(live.pixel(X(36500), THistoryLayout::LowY(layout.lanes[0]))), kLaneColour);
    // D is low here too, but the marker's line is drawn over the lane's.
    EXPECT_EQ(QColor(live.pixel(X(37000), THistoryLayout::LowY(layout.lanes[0]))), kOperatorColour)
        << "the marker added while paused";
    EXPECT_EQ(Window().findChild<QPushButton*>(QStringLiteral("ButtonPause"))->text(),
              QStringLiteral("Pause"));
}

TEST_F(UiHistoryWindow, ScrollsBackOnlyWhilePausedAndWithinWhatIsHeld) {
    Show();
    SetSpan(10000);
    ReadScript(); // 0 .. 27.9 s
    Settle();
    auto* bar = Window().findChild<QScrollBar*>(QStringLiteral("ScrollBarTime"));
    EXPECT_FALSE(bar->isEnabled());
    Window().ScrollByMs(5000);
    EXPECT_EQ(Window().ViewEndMs(), kStart + 27900) << "live: the view follows the readings";

    Window().SetPaused(true);
    EXPECT_TRUE(bar->isEnabled());
    // The bar counts milliseconds from the oldest reading to the view's left edge. Of 27.9 s held,
    // 10 s are in view, which leaves 17.9 s to scroll; at the maximum the view ends at the newest
    // reading.
    EXPECT_EQ(bar->maximum(), 17900);
    EXPECT_EQ(bar->value(), 17900);
    Window().ScrollByMs(5000);
    // A positive amount goes back in time: the left edge moves to 12.9 s and the view ends 10 s
    // later, at 22.9 s.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 22900);
    EXPECT_EQ(bar->value(), 12900);
    Window().ScrollByMs(60000);
    EXPECT_EQ(Window().ViewEndMs(), kStart + 10000) << "no further back than the oldest reading";
    Window().ScrollByMs(-60000);
    EXPECT_EQ(Window().ViewEndMs(), kStart + 27900) << "no further on than the newest";
    bar->setValue(3000);
    // The left edge at 3 s plus the span of 10 s.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 13000);
    // The wheel without Ctrl: a tenth of the span a step, back in time when turned up.
    QWheelEvent wheel(QPointF(100, 100), Chart().mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 240), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&Chart(), &wheel);
    // 240 is two wheel steps of 120. Each is a tenth of 10 s, so the view's end goes from 13 s
    // back to 11 s.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 11000);
    Settle();
    EXPECT_EQ(OnScreen(), Grab()) << "scrolled pixels match the view drawn anew";
}

TEST_F(UiHistoryWindow, ZoomFromTenSecondsToTenMinutes) {
    Show();
    auto* in = Window().findChild<QToolButton*>(QStringLiteral("ButtonZoomIn"));
    auto* out = Window().findChild<QToolButton*>(QStringLiteral("ButtonZoomOut"));
    auto* label = Window().findChild<QLabel*>(QStringLiteral("LabelSpan"));
    EXPECT_EQ(label->text(), QStringLiteral("Span: 1 min"));
    const std::pair<int64_t, const char*> shorter[] = {{30000, "Span: 30 s"},
                                                       {10000, "Span: 10 s"}};
    for (const auto& [span, text] : shorter) {
        in->click();
        EXPECT_EQ(Window().SpanMs(), span);
        EXPECT_EQ(Chart().SpanMs(), span);
        EXPECT_EQ(label->text(), QString::fromLatin1(text));
    }
    EXPECT_FALSE(in->isEnabled());
    // At the end of the range the call returns false and leaves the span alone; SetSpan() relies
    // on this to stop.
    EXPECT_FALSE(Window().ZoomIn());
    EXPECT_EQ(Window().SpanMs(), 10000);
    // Ctrl and the wheel turned down: longer spans, to the end of the range.
    QWheelEvent wheel(QPointF(100, 100), Chart().mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120 * 9), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                      false);
    // One event carrying nine steps. Five lead from 10 s to 10 min, and the other four must be
    // ignored.
    QCoreApplication::sendEvent(&Chart(), &wheel);
    EXPECT_EQ(Window().SpanMs(), 600000);
    EXPECT_EQ(label->text(), QStringLiteral("Span: 10 min"));
    EXPECT_FALSE(out->isEnabled());
    EXPECT_TRUE(in->isEnabled());
    EXPECT_FALSE(Window().ZoomOut());
    const std::vector<int64_t> spans(kHistorySpansMs.begin(), kHistorySpansMs.end());
    EXPECT_EQ(spans, (std::vector<int64_t>{10000, 30000, 60000, 120000, 300000, 600000}));
}

TEST_F(UiHistoryWindow, ZoomWhilePausedKeepsTheViewWithinWhatIsHeld) {
    Show();
    SetSpan(10000);
    ReadScript();
    Window().SetPaused(true);
    Window().ScrollByMs(15000);
    EXPECT_EQ(Window().ViewEndMs(), kStart + 12900);
    Window().ZoomOut(); // 30 s: the view may end no earlier than the oldest + 30 s
    // The oldest + 30 s would be past the newest reading, since only 27.9 s are held; the newest
    // then sets the end.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 27900);
}

// Each step draws only the columns that are new; the rest is moved, and the result is
// the same, pixel for pixel, as the whole chart drawn at once.
TEST_F(UiHistoryWindow, DrawsOnlyNewColumnsAndTheyMatchAWholeDrawing) {
    // The two ends of the range: at 10 s a poll brings about 8 new columns, at 10 min only a
    // fraction of one, so movement has to add up over several polls without drifting from the
    // whole drawing.
    for (const int64_t span : {int64_t{10000}, int64_t{600000}}) {
        SCOPED_TRACE(span);
        SetUp();
        Show();
        SetSpan(span);
        ReadScript();
        Settle();
        TPaintRecorder recorder;
        // Installed only after the first full drawing has settled, or that paint would count as
        // the widest.
        Chart().installEventFilter(&recorder);
        int64_t time = kStart + 28000;
        for (int poll = 0; poll < 150; ++poll, time += 100) {
            if (poll % 40 == 5)
                Window().AddMarker(time - 30, THistoryMarkerKind::OperatorChange, "pin D driven");
            // D changes every 10 polls and VPP every 25, so level edges and the starts and ends of
            // the VPP and CVPP lines fall into many of the newly drawn strips.
            Read(time, poll % 20 < 10 ? kDHighVddLow : kDLowVddHigh, poll % 50 < 25, 0xFF);
            Settle();
        }
        Chart().removeEventFilter(&recorder);
        // Without paints the widest would stay 0 and the check on it would pass for nothing.
        ASSERT_GE(recorder.regions.size(), 100u);
        const int plotWidth = Chart().Layout().plot.width();
        int widest = 0;
        // The rectangles are measured one by one: the bounding box of two narrow strips far apart
        // would be wide though little was drawn.
        for (const QRegion& region : recorder.regions)
            for (const QRect& rect : region)
                widest = std::max(widest, rect.width());
        // New columns (10 s span: about 8 a step) and the text of a new marker.
        EXPECT_LT(widest, plotWidth / 3);
        // After 150 partial steps, any column moved wrongly or left stale shows up as a
        // difference.
        EXPECT_EQ(OnScreen(), Grab());
    }
}

TEST_F(UiHistoryWindow, NothingDrawnWhileHidden) {
    Show();
    SetSpan(30000);
    ReadScript();
    Settle();
    Window().hide();
    EXPECT_TRUE(PaintsWhileReading(280, 330).empty());
    TPaintRecorder recorder;
    // Installed before showing, so that the paint caused by the window's return is recorded.
    Chart().installEventFilter(&recorder);
    Show();
    Chart().removeEventFilter(&recorder);
    EXPECT_FALSE(recorder.regions.empty());
    // The view kept up with the fifty readings that came while nothing was drawn.
    EXPECT_EQ(Window().ViewEndMs(), kStart + 32900);
    EXPECT_EQ(OnScreen(), Grab());
}

TEST_F(UiHistoryWindow, NothingDrawnWhileMinimisedAndAllOfItAfter) {
    Show();
    SetSpan(30000);
    ReadScript();
    Settle();
    Window().showMinimized();
    Settle();
    // If the platform did not minimise the window, the check for no paints would be about the
    // wrong state, so the test stops here.
    ASSERT_TRUE(Window().isMinimized());
    EXPECT_TRUE(PaintsWhileReading(280, 330).empty());
    TPaintRecorder recorder;
    Chart().installEventFilter(&recorder);
    Window().showNormal();
    Settle();
    Chart().removeEventFilter(&recorder);
    ASSERT_FALSE(recorder.regions.empty());
    // The last paint must cover the whole chart: the readings missed meanwhile have moved
    // everything in it.
    EXPECT_EQ(recorder.regions.back().boundingRect(), Chart().rect());
    EXPECT_EQ(OnScreen(), Grab());
}

TEST_F(UiHistoryWindow, ClockSetBackStartsTheChartAgainUnlessPaused) {
    Show();
    SetSpan(30000);
    ReadScript();
    Settle();
    Window().SetPaused(true);
    const QImage held = Grab();
    // An hour back. The history starts again with this one reading, while the paused view keeps
    // its own samples and goes on showing them.
    Read(kStart - 3'600'000, kDHighVddLow, true, kAllButC);
    Settle();
    EXPECT_EQ(Window().ViewEndMs(), kStart + 27900);
    EXPECT_EQ(OnScreen(), held);
    EXPECT_EQ(Window().History().Samples().size(), 1u);

    Window().SetPaused(false);
    Read(kStart - 3'599'900, kDLowVddHigh, true, kAllButC);
    Settle();
    EXPECT_EQ(Window().ViewEndMs(), kStart - 3'599'900);
    // Two seconds back: what was drawn must not be scrolled and kept.
    Read(kStart - 3'602'000, kDLowVddHigh, true, kAllButC);
    Settle();
    EXPECT_EQ(Window().ViewEndMs(), kStart - 3'602'000);
    EXPECT_EQ(Window().History().Samples().size(), 1u);
    const QImage image = OnScreen();
    EXPECT_EQ(image, Grab());
    // Only the one reading is left: VDD at the right edge, nothing before it.
    const THistoryLayout& layout = Chart().Layout();
    const int vddY = ValueY(layout.supplies, 3.3, 21);
    // The newest reading stands in the plot's last column; 20 columns before it, less than a
    // second at this span, nothing may remain of the readings that were dropped.
    EXPECT_EQ(QColor(image.pixel(layout.plot.right(), vddY)), kVddColour);
    EXPECT_EQ(QColor(image.pixel(layout.plot.right() - 20, vddY)), kWhite);
}

TEST_F(UiHistoryWindow, KeepsTenMinutesOfPolls) {
    for (int poll = 0; poll < 6500; ++poll)
        Read(kStart + poll * 100, poll % 2 ? kDHighVddLow : kDLowVddHigh, true, 0xFF);
    const auto& samples = Window().History().Samples();
    // 6500 polls cover 650 s, of which 600 s are kept. The oldest left is poll 500; poll 499,
    // exactly 600 s older than the newest, is already gone.
    EXPECT_EQ(samples.size(), 6000u);
    EXPECT_EQ(samples.front().timeMs, kStart + 500 * 100);
    EXPECT_EQ(samples.back().timeMs, kStart + 6499 * 100);
}

} // namespace
