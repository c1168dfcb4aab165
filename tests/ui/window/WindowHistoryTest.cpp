// The History window as the tester feeds it: every status reply the poller reads, the
// operator's and the window's own changes as markers, and a fault report as one marker
// naming every fault; from the start, whether the window is shown or not.
#include "WindowFixture.h"

#include "sim/ZorvaSim.h"
#include "ui/history/HistoryWindow.h"

#include <QAction>
#include <QTest>

#include <cmath>
#include <string>
#include <vector>

namespace {

using TTexts = std::vector<std::string>;

// Fixture for the history tests: it replaces the event clock with a stepping one, so the order of
// samples and markers does not depend on how fast a test runs.
class UiWindowHistory : public TWindowFixture {
  protected:
    void SetUp() override {
        TWindowFixture::SetUp();
        // Each event 100 ms after the one before, so samples and markers keep their order.
        Form().Events().SetClock([this] {
            // The step comes before the return, so the first call gives kPinnedUnixMs + 100, the
            // second + 200, and no two calls give the same time.
            now_ += std::chrono::milliseconds(100);
            return now_;
        });
    }
    const THistory& History() { return Form().History().History(); }
    TTexts MarkerTexts() {
        TTexts texts;
        for (const THistoryMarker& marker : History().Markers())
            texts.push_back(marker.text.toStdString());
        return texts;
    }

    std::chrono::system_clock::time_point now_{std::chrono::milliseconds(kPinnedUnixMs)};
};

TEST_F(UiWindowHistory, RepliesBecomeSamplesWithTheSettingsTheyWereReadUnder) {
    TForm1& form = Form();
    ASSERT_FALSE(form.History().isVisible());
    // Pin 1 is set high and pin 0 is left alone, so the two lanes must read differently in the
    // first sample. This is an input to the simulator, not a change in the window, so no marker is
    // expected for it.
    zsim_set_pin_input(1, 1); // C
    form.ui.CheckVDD->click();
    Tick();
    // Both changes fall between the two ticks, so only the second sample may show D as not read
    // and VPP with a value.
    Choose(form.ui.ComboBoxD, 2);
    form.ui.CheckVpp->click();
    Tick();

    const auto& samples = History().Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].vddVolts, 3.0, 0.02);
    // NaN stands for a value that was not measured. It compares unequal even to itself, so the
    // check needs isnan.
    EXPECT_TRUE(std::isnan(samples[0].vppVolts)) << "VPP off";
    EXPECT_TRUE(std::isnan(samples[0].cvppMilliamps));
    EXPECT_EQ(samples[0].Lane(0), TLaneLevel::Low);
    EXPECT_EQ(samples[0].Lane(1), TLaneLevel::High);
    EXPECT_NEAR(samples[1].vppVolts, 5.0, 0.05);
    EXPECT_FALSE(std::isnan(samples[1].cvppMilliamps));
    EXPECT_EQ(samples[1].Lane(0), TLaneLevel::NotRead) << "D is driven";
    EXPECT_EQ(samples[1].Lane(1), TLaneLevel::High);
    EXPECT_LT(samples[0].timeMs, samples[1].timeMs);
    EXPECT_EQ(MarkerTexts(), (TTexts{"VDD on at 3000 mV", "pin D driven to 1", "VPP on at 5000 mV"}));
}

TEST_F(UiWindowHistory, InterlockAndFaultsAreMarked) {
    TForm1& form = Form();
    form.ui.CheckVDD->click();
    form.ui.CheckVpp->click();
    // Driving P while VPP is on makes the window switch VPP off first, which is why the switch-off
    // marker stands before the pin's own marker.
    Choose(form.ui.ComboBoxP, 2);
    zsim_raise_fault(0x86);
    Tick();
    EXPECT_EQ(MarkerTexts(),
              (TTexts{"VDD on at 3000 mV", "VPP on at 5000 mV",
                      "VPP switched off: pin P driven to 1", "pin P driven to 1",
                      "VDD overcurrent, VPP overcurrent",
                      "VDD switched off: VDD overcurrent"}));
    const auto& markers = History().Markers();
    ASSERT_EQ(markers.size(), 6u);
    // Markers 4 and 5 both come from the single tick: the fault report itself, then the VDD
    // switch-off that follows it, which is filed as an operator change. VPP was already off, so it
    // gets no second switch-off marker.
    EXPECT_EQ(markers[4].kind, THistoryMarkerKind::Fault);
    EXPECT_EQ(markers[5].kind, THistoryMarkerKind::OperatorChange);
    EXPECT_TRUE(History().Samples().empty()) << "a fault report is no reading";
}

TEST_F(UiWindowHistory, ViewMenuShowsTheWindowWithWhatCameBefore) {
    Form().ui.CheckVDD->click();
    Tick();
    Tick();
    Form().show();
    Form().activateWindow();
    // Qt delivers a window's shortcuts only while that window is active, so the key press has to
    // wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
    QTest::keyClick(&Form(), Qt::Key_H, Qt::ControlModifier);
    THistoryWindow& window = Form().History();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ZORVA tester — History"));
    EXPECT_EQ(window.Shown().Samples().size(), 2u);
    Tick();
    EXPECT_EQ(window.Shown().Samples().size(), 3u) << "and goes on following";
}

} // namespace
