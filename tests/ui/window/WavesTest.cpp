// The LED choice and the wave generator, with what runs inside the wave loop.
#include "Backend.h"
#include "ControlsFixture.h"
#include "Expected.h"
#include "SimTrace.h"

#include "sim/ZorvaSim.h"
#include "ui/dialogs/MessageBox.h"
#include "ui/app/QuitSignals.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>

namespace {

const TWrites kCycle{kLowBurst, kTickPause, kHighBurst, kTickPause};
const TWrites kRestoreAllZ{{0x20}, {0xC0}, {0x20}, {0xD0}, {0x20}, {0xE0}, {0x20}, {0xF0}};
const char* const kNotOpened = "Programmer not opened (configured)!";

TWrites Join(std::initializer_list<TWrites> parts) {
    TWrites all;
    for (const TWrites& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TWrites Cycles(int count) {
    TWrites all;
    for (int i = 0; i < count; ++i)
        all.insert(all.end(), kCycle.begin(), kCycle.end());
    return all;
}

// Counts the all-high bursts written since a trace position, reading each new
// trace event once.
class THighBurstCount {
  public:
    explicit THighBurstCount(size_t mark) : next_(mark) {}
    int Update() {
        for (; next_ < zsim_event_count(); ++next_)
            if (SimEventIsWrite(next_) && SimEventBytes(next_) == kHighBurst)
                ++count_;
        return count_;
    }

  private:
    size_t next_;
    int count_ = 0;
};

// Counts the paint events a widget receives.
class TPaintCounter : public QObject {
  public:
    TPaintCounter(QWidget* widget, int& paints) : widget_(widget), paints_(paints) {
        widget_->installEventFilter(this);
    }
    ~TPaintCounter() override { widget_->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints_;
        return false;
    }

  private:
    QWidget* widget_;
    int& paints_;
};

class UiWaves : public TControlsFixture {
  protected:
    // Runs the action from inside the wave loop's message processing, once the given
    // number of cycles has gone out from now on. A loop that does not end within
    // many more cycles is stopped and reported, so a fault cannot hang the test.
    void AfterCycles(int cycles, std::function<void()> action) {
        auto* timer = new QTimer(&Form());
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [=, this, highs = THighBurstCount{Mark()}, done = false]() mutable {
                             const int count = highs.Update();
                             if (!done && count >= cycles) {
                                 done = true;
                                 action();
                             } else if (count > cycles + kRunawayCycles) {
                                 timer->stop();
                                 ADD_FAILURE() << "the wave loop did not end";
                                 Form().ui.CheckWaves->setChecked(false);
                             }
                         });
        timer->start();
    }

    void StopWavesAfter(int cycles) {
        AfterCycles(cycles, [this] { Form().ui.CheckWaves->click(); });
    }

    static constexpr int kRunawayCycles = 1000;
};

TEST_F(UiWaves, LedWritesOneWordPerChange) {
    struct TCase {
        int item;
        TWrite word;
    };
    const TCase cases[] = {
        {2, {0x21, 0x84, 0x8A, 0x83, 0x91}},
        {0, kLedNone},
        {1, {0x21, 0x84, 0x86, 0x83, 0x91}},
        {2, {0x21, 0x84, 0x8A, 0x83, 0x91}},
    };
    for (const TCase& c : cases) {
        const size_t mark = Mark();
        Form().ui.RadioGroupLED->ItemButton(c.item)->click();
        EXPECT_EQ(WritesSince(mark), TWrites{c.word}) << c.item;
        EXPECT_EQ(zsim_led(), c.item);
        // The same item again changes nothing.
        const size_t again = Mark();
        Form().ui.RadioGroupLED->ItemButton(c.item)->click();
        EXPECT_EQ(WritesSince(again), TWrites{}) << c.item;
    }
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiWaves, FailedLedWriteIsReportedOnce) {
    zsim_fail_write(1);
    Form().ui.RadioGroupLED->ItemButton(1)->click();
    EXPECT_EQ(WritesSince(mark_), (TWrites{{0x21, 0x84, 0x86, 0x83, 0x91}}));
    EXPECT_EQ(TakeMessages(), Messages{"Communication error!"});
    EXPECT_FALSE(Form().Programmer().IsOpen());
}

TEST_F(UiWaves, StoppingReleasesThePinsAndRestoresTheCombos) {
    Choose(Form().ui.ComboBoxD, 2);
    const size_t mark = Mark();
    StopWavesAfter(2);
    Form().ui.CheckWaves->click();
    EXPECT_EQ(
        WritesSince(mark),
        Join({Cycles(2),
              {kAllZBurstBytes, {0x20}, {0xC3}, {0x20}, {0xD0}, {0x20}, {0xE0}, {0x20}, {0xF0}}}));
    EXPECT_EQ(zsim_pin_drive(0), 3);
    for (int pin = 1; pin < 8; ++pin)
        EXPECT_EQ(zsim_pin_drive(pin), 0) << pin;
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiWaves, StartingWithVppOnSwitchesItOffFirst) {
    Form().ui.CheckVpp->click();
    const size_t mark = Mark();
    StopWavesAfter(1);
    Form().ui.CheckWaves->click();
    EXPECT_EQ(WritesSince(mark),
              Join({{kVppOff, kVppOff, kSupplyPause}, Cycles(1), {kAllZBurstBytes}, kRestoreAllZ}));
    EXPECT_FALSE(Form().ui.CheckVpp->isChecked());
    EXPECT_EQ(zsim_vpp_on(), 0);
}

// A pin handler run between cycles writes there; the bursts override it until the
// loop ends, and the restore writes it again.
TEST_F(UiWaves, PinHandlerRunsBetweenCycles) {
    const size_t mark = Mark();
    AfterCycles(1, [this] { Choose(Form().ui.ComboBoxC, 2); });
    StopWavesAfter(2);
    Form().ui.CheckWaves->click();
    EXPECT_EQ(
        WritesSince(mark),
        Join({Cycles(1),
              {{0x20}, {0xCC}},
              Cycles(1),
              {kAllZBurstBytes, {0x20}, {0xCC}, {0x20}, {0xD0}, {0x20}, {0xE0}, {0x20}, {0xF0}}}));
}

// The toolkit holds the box's own repaint until the click handler returns, which
// for the wave loop is when the waves stop.
TEST_F(UiWaves, BoxIsRepaintedWhileTheWavesRun) {
    QCheckBox* box = Form().ui.CheckWaves;
    Form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
    // The operator's press is painted before the release starts the waves.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QCoreApplication::processEvents();

    int paints = 0;
    TPaintCounter counter(box, paints);
    bool repainted = false;
    AfterCycles(3, [&] {
        repainted = paints > 0;
        box->click();
    });
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_TRUE(repainted);
}

TEST_F(UiWaves, FailedWriteEndsTheLoop) {
    struct TCase {
        const char* what;
        unsigned failingWrite;
        TWrites writes;
        Messages messages;
    };
    const TCase cases[] = {
        {"first low burst", 1, {kLowBurst}, {"Communication error!"}},
        {"first pause", 2, {kLowBurst, kTickPause}, {"Communication error!", kNotOpened}},
        {"high burst", 3, {kLowBurst, kTickPause, kHighBurst}, {"Communication error!"}},
        // Closed inside the loop: the loop ends with no release burst to complain about.
        {"second pause", 4, kCycle, {"Communication error!"}},
        {"later low burst", 9, Join({Cycles(2), {kLowBurst}}), {"Communication error!"}},
    };
    for (const TCase& c : cases) {
        NewForm();
        zsim_fail_write(c.failingWrite);
        Form().ui.CheckWaves->click();
        EXPECT_EQ(WritesSince(mark_), c.writes) << c.what;
        EXPECT_EQ(TakeMessages(), c.messages) << c.what;
        EXPECT_FALSE(Form().ui.CheckWaves->isChecked()) << c.what;
        EXPECT_FALSE(Form().Programmer().IsOpen()) << c.what;
    }
}

TEST_F(UiWaves, NoConnectionLeavesTheBoxChecked) {
    zsim_clear_devices();
    CreateForm();
    EXPECT_EQ(TakeMessages(), Messages{"OpenDevice: Open failed"});
    const size_t mark = Mark();
    StopWavesAfter(1); // ends a loop, should one wrongly start
    Form().ui.CheckWaves->click();
    EXPECT_EQ(TakeMessages(), Messages{kNotOpened});
    EXPECT_TRUE(Form().ui.CheckWaves->isChecked());
    EXPECT_EQ(WritesSince(mark), TWrites{});
}

// The last burst drove every pin to 1, P included whatever its combo shows, so P is
// released before VPP comes up.
TEST_F(UiWaves, VppSwitchedOnDuringWavesReleasesPFirst) {
    struct TCase {
        const char* what;
        int pItem;
        bool pPulledUp;
        TWrites release;
    };
    const TCase cases[] = {
        {"P at Z", 0, false, {{0x20}, {0xE0}}},
        {"P at 1, pulled up", 2, true, {{0x20}, {0xE0}, {0x15}, {0xA0}, {0x15}, {0xA0}}},
    };
    for (const TCase& c : cases) {
        NewForm();
        Choose(Form().ui.ComboBoxP, c.pItem);
        if (c.pPulledUp)
            Form().ui.RadioPPullU->click();
        const size_t mark = Mark();
        AfterCycles(1, [this] { Form().ui.CheckVpp->click(); });
        Form().ui.CheckWaves->click();
        EXPECT_EQ(WritesSince(mark), Join({Cycles(1),
                                           c.release,
                                           {kVppDac5000mV, kSupplyPause, kVppOnWord},
                                           {kAllZBurstBytes},
                                           kRestoreAllZ}))
            << c.what;
        EXPECT_TRUE(Form().ui.CheckVpp->isChecked()) << c.what;
        EXPECT_FALSE(Form().ui.CheckWaves->isChecked()) << c.what;
        EXPECT_EQ(zsim_vpp_on(), 1) << c.what;
        EXPECT_EQ(zsim_pin_drive(4), 0) << c.what;
        EXPECT_EQ(zsim_pin_pull(4), 0) << c.what;
        EXPECT_EQ(TakeMessages(), Messages{}) << c.what;
    }
}

// After the shutdown the pins stay released and nothing is driven again: the reset
// word is the last write, whether the window is closed or a quit signal ends it.
TEST_F(UiWaves, WindowClosedDuringWavesEndsWithTheShutdown) {
    const std::pair<const char*, int> endings[] = {
        {"window closed", 0}, {"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}};
    for (const auto& [how, signalNumber] : endings) {
        SCOPED_TRACE(how);
        NewForm();
        Form().show();
        TQuitSignals quitSignals([this] { Form().close(); });
        Choose(Form().ui.ComboBoxD, 2);
        Form().ui.CheckVDD->click();
        const size_t mark = Mark();
        AfterCycles(1, [this, number = signalNumber] {
            if (number == 0)
                Form().close();
            else
                std::raise(number);
        });
        Form().ui.CheckWaves->click();
        // A signal is taken at the loop's next pass of the message processing, a few
        // cycles later.
        const TWrites writes = WritesSince(mark);
        ASSERT_GE(writes.size(), 3u);
        const int cycles = static_cast<int>((writes.size() - 3) / kCycle.size());
        EXPECT_EQ(writes, Join({Cycles(cycles), {kAllZBurstBytes, kAllPowerOff, kResetWord}}));
        ResumeMessageBoxes();
        EXPECT_TRUE(Form().ShutdownDone());
        EXPECT_FALSE(Form().isVisible());
        for (int pin = 0; pin < 8; ++pin)
            EXPECT_EQ(zsim_pin_drive(pin), 0) << pin;
        EXPECT_EQ(zsim_vdd_on(), 0);
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

// "Reload" inside the loop: the connection the loop drove is gone, so the loop ends
// without closing writes; the newly opened programmer was brought up released, and the
// control reset has set its combos to "Z".
TEST_F(UiWaves, ReloadDuringWavesEndsWithoutClosingWrites) {
    Choose(Form().ui.ComboBoxD, 2);
    const size_t mark = Mark();
    AfterCycles(1, [this] { Form().ui.Button_Configure->click(); });
    Form().ui.CheckWaves->click();

    const std::vector<std::string> calls = CallsSince(mark);
    const auto close = std::find(calls.begin(), calls.end(), SimCalls().close);
    ASSERT_NE(close, calls.end());
    EXPECT_NE(std::find(close, calls.end(), SimCalls().open), calls.end());

    const TWrites writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 5u);
    EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 4), Cycles(1));
    // The bring-up ends with the calibration request; the control reset writes nothing,
    // and neither does the loop.
    EXPECT_EQ(writes.back().size(), kCalibrationRequestSize);
    EXPECT_EQ(Form().ui.StaticTextSN->text(), kDefaultSerialLabel);
    EXPECT_TRUE(Form().Programmer().IsOpen());
    EXPECT_EQ(zsim_pin_drive(0), 0);
    EXPECT_EQ(TakeMessages(), Messages{});
}

// Poll ticks run inside the loop's message processing: each status request goes out
// after a cycle's closing pause and before the next cycle. The timer runs at every
// pass of the message processing here, so that ticks fall into a short run.
TEST_F(UiWaves, PollTicksFallBetweenCycles) {
    const size_t mark = Mark();
    Form().Timer1->setInterval(0);
    Form().Timer1->start();
    StopWavesAfter(3);
    Form().ui.CheckWaves->click();

    const TWrites writes = WritesSince(mark);
    int requests = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        if (writes[i] != kStatusRequestBytes)
            continue;
        ++requests;
        ASSERT_GE(i, 2u);
        EXPECT_EQ(writes[i - 2], kHighBurst) << i;
        EXPECT_EQ(writes[i - 1], kTickPause) << i;
        ASSERT_LT(i + 1, writes.size());
        EXPECT_TRUE(writes[i + 1] == kLowBurst || writes[i + 1] == kAllZBurstBytes)
            << i << ": " << Hex(writes[i + 1]);
    }
    EXPECT_GE(requests, 2);
    const TWrites bursts = [&] {
        TWrites only;
        std::copy_if(writes.begin(), writes.end(), std::back_inserter(only),
                     [](const TWrite& w) { return w != kStatusRequestBytes; });
        return only;
    }();
    EXPECT_EQ(bursts, Join({Cycles(3), {kAllZBurstBytes}, kRestoreAllZ}));
    EXPECT_EQ(TakeMessages(), Messages{});
}

} // namespace

namespace {

// Unplugged while the waves run: the poll inside the loop reports it, and the loop ends
// on the closed connection without a second, misleading message.
TEST_F(UiWaves, UnplugDuringWavesGivesOneMessage) {
    const size_t mark = Mark();
    AfterCycles(2, [this] {
        zsim_unplug();
        Tick();
    });
    Form().ui.CheckWaves->click();
    EXPECT_EQ(TakeMessages(), Messages{"Communication error!"});
    EXPECT_FALSE(Form().Programmer().IsOpen());
    EXPECT_FALSE(Form().ui.CheckWaves->isChecked());
    const TWrites writes = WritesSince(mark);
    EXPECT_EQ(writes, Join({Cycles(2), {kStatusRequestBytes}})) << "nothing after the failed poll";
}

} // namespace
