/*
 * Runs the scripted session step by step in a real window on the simulator and turns what happened
 * into one record per step, which the checks then compare with predictions. SetUp swaps in a
 * virtual clock and a private search lock, and TearDown puts both back. RunSession must come
 * first: ExpectMessages reads the records it returns, while ExpectNoWriteWhileClosed reads the
 * simulator's own event trace, which the next run's reset starts afresh.
 */
#include "SessionFixture.h"

#include "Backend.h"
#include "bridge/BridgeLibrary.h"
#include "platform/SearchLock.h"
#include "sim/ZorvaSim.h"

#include <QTimer>

#include <unistd.h>

#include <limits>
#include <string_view>

namespace {

// Waits on the programmer run on a clock of their own: a second passes at once.
uint32_t gVirtualNow = 0;
uint32_t VirtualTickCount() {
    return gVirtualNow;
}
// Moves the clock forward instead of blocking, so a wait of 1000 ms ends at once with the tick
// count 1000 higher. Code that polls the tick count until a deadline gets there only through these
// sleeps.
void VirtualSleep(uint32_t milliseconds) {
    gVirtualNow += milliseconds;
}

// The script drives every tick itself; the window's timer keeps running, never firing.
constexpr int kNeverMs = std::numeric_limits<int>::max();

const char* const kSerialLabel = "ZORVA SN: 041234";
const char* const kNotConnectedLabel = "ZORVA SN: Not connected";
const char* const kVddOffReading = "VDD: 0.00 V";

} // namespace

void TSessionFixture::SetUp() {
    TFormFixture::SetUp();
    savedClock_ = SetClockHooks({VirtualTickCount, VirtualSleep});
    // Other test processes search too; this one must never wait for them.
    SetSearchLockName("zorva-reliability-" + std::to_string(getpid()));
}

void TSessionFixture::TearDown() {
    SetSearchLockName(kSearchLockName);
    SetClockHooks(savedClock_);
    TFormFixture::TearDown();
}

std::vector<TStepRecord> TSessionFixture::RunSession(const TRunPlan& plan) {
    const std::vector<TStep>& steps = SessionSteps();
    // The order matters: the reset comes before the plan arms its fault, which it could otherwise
    // undo, and both logs are emptied last so that the first step's record holds only its own
    // messages and bridge lines.
    zsim_reset();
    ApplySessionPinInputs();
    if (plan.arm)
        plan.arm();
    TakeShownMessages();
    TakeBridgeTrace();

    std::vector<TStepRecord> records;
    for (size_t s = 0; s < steps.size(); ++s) {
        const TStep& step = steps[s];
        if (plan.beforeStep)
            plan.beforeStep(s);
        TStepRecord& record = records.emplace_back();
        record.firstEvent = Mark();
        if (step.action) {
            step.action(Form());
        } else {
            // The bring-up step has no action, and the timer exists only once the window does, so
            // its interval can't be set earlier.
            CreateForm();
            Form().Timer1->setInterval(kNeverMs);
        }
        record.endEvent = Mark();
        // The range is half-open, and the stored values are positions in the whole trace, not
        // offsets within the step.
        for (size_t e = record.firstEvent; e < record.endEvent; ++e)
            if (SimEventIsWrite(e))
                record.writeEvents.push_back(e);
        record.bridgeLines = TakeBridgeTrace().size();
        record.shown = TakeShownMessages();
        EXPECT_FALSE(WaveLoopRanAway()) << step.name;

        // True only at the last step of a run of Recovery steps: with Operator, Recovery,
        // Recovery, Shutdown it holds at index 2.
        const bool recoveryDone =
            step.segment == TSegment::Recovery &&
            (s + 1 == steps.size() || steps[s + 1].segment != TSegment::Recovery);
        if (recoveryDone) {
            // The hit may have spoiled the first attempt, so one more click and two ticks must
            // succeed silently. Their events fall between two records and belong to no step.
            if (plan.recoveryMayFail) {
                Form().ui.Button_Configure->click();
                for (int i = 0; i < 2; ++i)
                    Tick();
                EXPECT_TRUE(TakeShownMessages().empty()) << "a second Reload";
            }
            ExpectWorkingConnection();
        }
    }
    // A message in the last step means the shutdown was disturbed, and then the programmer's final
    // state is not checked.
    const bool shutdownWentOut = records.back().shown.empty();
    if (shutdownWentOut) {
        EXPECT_TRUE(Form().ShutdownDone());
        EXPECT_EQ(zsim_vdd_on(), 0);
        EXPECT_EQ(zsim_vpp_on(), 0);
        for (int pin = 0; pin < 8; ++pin)
            EXPECT_EQ(zsim_pin_drive(pin), 0) << "pin " << pin;
    }
    return records;
}

void TSessionFixture::ExpectWorkingConnection() {
    SCOPED_TRACE("after Reload");
    EXPECT_EQ(Form().ui.StaticTextSN->text().toStdString(), kSerialLabel);
    EXPECT_TRUE(Form().Programmer().IsOpen());
    EXPECT_TRUE(Form().Timer1->isActive());
    EXPECT_EQ(Form().Programmer().StatusPending(), 0) << "the last reply was read";
    EXPECT_EQ(PinLabels(Form()), ExpectedUndrivenPinLabels());
    // Converted with the calibration that Reload read.
    EXPECT_EQ(Form().ui.StaticTextReadVDD->text().toStdString(), kVddOffReading);
}

void TSessionFixture::ExpectMessages(const std::vector<TStepRecord>& records, const THit& hit) {
    const std::vector<TStep>& steps = SessionSteps();
    const auto predicted = PredictMessages(steps, hit);
    // Stops here on a mismatch, since the loop indexes both lists and the steps with the same s.
    ASSERT_EQ(records.size(), predicted.size());
    for (size_t s = 0; s < records.size(); ++s) {
        std::vector<std::string> texts;
        for (const TShownMessage& m : records[s].shown) {
            texts.push_back(m.text);
            EXPECT_FALSE(m.pollTimerOn) << steps[s].name << ": no poll while a box is open";
            if (m.text == kCommunicationError || m.text == kNotOpened) {
                EXPECT_FALSE(m.deviceOpen) << steps[s].name << ": " << m.text;
                EXPECT_EQ(m.serialLabel, kNotConnectedLabel) << steps[s].name;
            } else if (m.text == kConfigurationFailed || m.text == kBringUpCommunicationError) {
                EXPECT_TRUE(m.deviceOpen) << steps[s].name << ": shown before the close";
            }
        }
        EXPECT_EQ(texts, predicted[s]) << "step " << s << " (" << steps[s].name << ")";
    }
}

void TSessionFixture::ExpectNoWriteWhileClosed() {
    // Replays the trace as an open/closed state: open with status 0, write, close, write fails the
    // check at the second write only.
    bool open = false;
    for (size_t e = 0; e < zsim_event_count(); ++e) {
        const std::string_view name = zsim_event_name(e);
        if (SimEventIsWrite(e)) {
            EXPECT_TRUE(open) << name << " at trace event " << e << " with no device open";
        } else if (name == SimCalls().open) {
            // A failed open leaves the state closed, so writes after it are reported too.
            open = zsim_event_status(e) == 0;
        } else if (name == SimCalls().close) {
            open = false;
        }
    }
}

std::string TSessionFixture::Describe(const THit& hit) {
    static const char* const kinds[] = {"none", "failed write", "short write", "failed poll call"};
    const std::string where = hit.kind == THitKind::None
                                  ? std::string()
                                  : " in step " + std::to_string(hit.step) + " (" +
                                        SessionSteps()[hit.step].name + "), write " +
                                        std::to_string(hit.write);
    // The kind's numeric value picks the text, so the table must keep the order of THitKind.
    return kinds[static_cast<int>(hit.kind)] + where;
}
