// The bring-up after the open, the control reset, and the shutdown at close.
#include "Backend.h"
#include "Expected.h"
#include "FormFixture.h"

#include "bridge/BridgeLibrary.h"
#include "sim/ZorvaSim.h"

#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

class UiBringUp : public TFormFixture {
  protected:
    // Fails the nth write made once the programmer is configured and in FIFO mode: at the
    // start, 1 is the reset word, 2 the calibration request. A Reload of a connected
    // programmer first writes the three of the release to it, so there they are 4 and 5.
    void FailConfiguredWrite(int nth) {
        OnTraceLine([this, nth](std::string_view line) {
            // The count comes last in the chain, so only writes that pass the other tests move it,
            // and the loader's writes before that do not. It runs on past nth, so one call arms
            // one failure until the count is set back.
            if (line.rfind("FT_Write", 0) == 0 && zsim_fpga_configured() &&
                zsim_bit_mode() == kFifoMode && ++configuredWrites_ == nth)
                zsim_fail_write(1);
        });
    }
    // The writes that follow the calibration request.
    TWrites WritesAfterCalibration(size_t mark) const {
        const TWrites writes = WritesSince(mark);
        // The request is recognised by its length alone, and the first write of that length is
        // taken.
        const auto calibration = std::find_if(writes.begin(), writes.end(), [](const TWrite& w) {
            return w.size() == kCalibrationRequestSize;
        });
        EXPECT_NE(calibration, writes.end());
        // A missing request has already failed the test above; the empty list avoids stepping past
        // the end.
        return calibration == writes.end() ? TWrites{} : TWrites(calibration + 1, writes.end());
    }
    // Calls the click handler directly, so the window need not be shown.
    void Reload() { Form().Button_ConfigureClick(Form().ui.Button_Configure); }

    static constexpr int kFifoMode = 0x40;
    // The release writes are the pins, the power and the reset word. They go to a programmer that
    // is still configured, so FailConfiguredWrite counts them.
    static constexpr int kReloadRelease = 3;
    int configuredWrites_ = 0;
};

TEST_F(UiBringUp, StartConfiguresResetsAndReadsCalibrationThenPolls) {
    TForm1& form = CreateForm();
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_TRUE(zsim_fpga_configured());
    const TWrites writes = WritesSince(0);
    // The loader's writes come first and are skipped by looking for the reset word.
    const auto reset = std::find(writes.begin(), writes.end(), kResetWord);
    ASSERT_NE(reset, writes.end());
    // Reset word, calibration request, and nothing from the control reset at start.
    ASSERT_EQ(writes.end() - reset, 2);
    const TWrite& calibration = *(reset + 1);
    ASSERT_EQ(calibration.size(), kCalibrationRequestSize);
    // Only the length and the first and last six bytes of the request are compared.
    EXPECT_EQ(TWrite(calibration.begin(), calibration.begin() + 6),
              (TWrite{0x21, 0x80, 0x80, 0xC1, 0x93, 0x25}));
    EXPECT_EQ(TWrite(calibration.end() - 6, calibration.end()),
              (TWrite{0x21, 0x80, 0x81, 0x87, 0x93, 0x25}));
    EXPECT_TRUE(form.Timer1->isActive());
    // Polling has been started, but no tick has run yet, so no status request is outstanding.
    EXPECT_EQ(form.Programmer().StatusPending(), 0);
    EXPECT_EQ(form.Programmer().Calibration().VddRaw5V, 862) << "the simulator's calibration";
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
}

TEST_F(UiBringUp, ConfigurationFailingTellsThenCloses) {
    // Armed before the form is created, because creating it runs the whole bring-up.
    zsim_fail_write(1); // the loader's first write
    TForm1& form = CreateForm();
    ExpectOneMessageBeforeClose("OpenDevice: ZORVA configuration failed");
    // The device is closed after the failure, and nothing is called after that.
    EXPECT_EQ(CallsSince(0).back(), SimCalls().close);
    EXPECT_FALSE(form.Programmer().IsOpen());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    // Without a configuration the bring-up must not go on to the reset word.
    const TWrites writes = WritesSince(0);
    EXPECT_EQ(std::find(writes.begin(), writes.end(), kResetWord), writes.end());
}

TEST_F(UiBringUp, ResetWordFailingTellsThenCloses) {
    FailConfiguredWrite(1);
    TForm1& form = CreateForm();
    ExpectOneMessageBeforeClose("OpenDevice: ZORVA communication error");
    const auto calls = CallsSince(0);
    EXPECT_EQ(calls.back(), SimCalls().close);
    // The failed write is recorded too, so the reset word stands last.
    EXPECT_EQ(WritesSince(0).back(), kResetWord) << "no calibration request after it";
    EXPECT_FALSE(form.Programmer().IsOpen());
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
}

// No message; polling starts with the points of the last good read.
TEST_F(UiBringUp, CalibrationFailingGoesOnWithThePreviousPoints) {
    FailConfiguredWrite(2);
    TForm1& form = CreateForm();
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
    EXPECT_EQ(form.Programmer().Calibration().VddRaw5V, 0) << "never read in this run";

    // Removes the failing hook, so that this Reload reads real points for the second half of the
    // test.
    OnTraceLine({});
    Reload();
    EXPECT_EQ(form.Programmer().Calibration().VddRaw5V, 862);
    // The count still stands at 2 from the start. Left there, 5 would be reached at the third
    // release write and not at the calibration request.
    configuredWrites_ = 0;
    FailConfiguredWrite(kReloadRelease + 2);
    Reload();
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_TRUE(form.Timer1->isActive());
    // The failed read has left the points of the Reload before it in place.
    EXPECT_EQ(form.Programmer().Calibration().VddRaw5V, 862);
    EXPECT_EQ(form.Programmer().Calibration().VppDac20V, 3785);
}

TEST_F(UiBringUp, ReloadWhileConnectedClosesFirstAndResetsChangedControls) {
    TForm1& form = CreateForm();
    // Moves controls away from their start values, so that the reset has something to undo.
    form.ui.RadioGroupLED->SetItemIndex(2);
    form.ui.CheckVDD->setChecked(true);
    form.ui.CheckVpp->setChecked(true);
    form.ui.RadioDPullU->setChecked(true);
    form.ui.RadioCPullD->setChecked(true);
    form.ui.ComboBoxS->setCurrentIndex(2);
    ASSERT_EQ(TakeMessages(), Messages{});
    // Makes sure the supplies are really on, or finding them off at the end would prove nothing.
    ASSERT_TRUE(zsim_vdd_on() && zsim_vpp_on());

    std::vector<QString> labelAtWrite;
    // Notes the serial label at each write, to show what the operator sees during the bring-up.
    OnEachWrite([&] { labelAtWrite.push_back(form.ui.StaticTextSN->text()); });
    const size_t mark = Mark();
    Reload();
    EXPECT_EQ(TakeMessages(), Messages{});
    // The release and switch-off of the connection, then its close.
    const std::vector<std::string> calls = CallsSince(mark);
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + 4),
              (std::vector<std::string>{SimCalls().write, SimCalls().write, SimCalls().write,
                                        SimCalls().close}));
    const TWrites writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 3),
              (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));
    ASSERT_GT(labelAtWrite.size(), 4u);
    // Indexes 0 to 2 belong to the release, so 3 is the first write of the new bring-up.
    EXPECT_EQ(labelAtWrite[3], kNotConnectedLabel) << "the serial only after the bring-up";
    // Switching off comes in a fixed order: the LED, then VDD, then Vpp, and the remaining
    // controls last.
    EXPECT_EQ(WritesAfterCalibration(mark),
              (TWrites{kLedNone, kVddOff, kVppOff, {0x15}, {0x84}, {0x15}, {0x80}}));
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
    EXPECT_TRUE(form.Timer1->isActive());
    EXPECT_EQ(zsim_led(), 0);
    EXPECT_FALSE(zsim_vdd_on());
    EXPECT_FALSE(zsim_vpp_on());

    // The screen shows every start value again.
    EXPECT_EQ(form.ui.RadioGroupLED->ItemIndex(), 0);
    EXPECT_FALSE(form.ui.CheckVDD->isChecked());
    EXPECT_FALSE(form.ui.CheckVpp->isChecked());
    EXPECT_EQ(form.ui.ComboBoxS->currentIndex(), 0);
    EXPECT_TRUE(form.ui.RadioDPullNone->isChecked());
    EXPECT_TRUE(form.ui.RadioCPullNone->isChecked());
    EXPECT_EQ(form.ui.StaticTextD->text(), "Pin D:");
    EXPECT_EQ(form.ui.StaticTextReadVDD->text(), "VDD: ");
    EXPECT_EQ(form.ui.StaticTextError->text(), "Error:");
    EXPECT_TRUE(form.ui.StaticTextError->isHidden());
}

TEST_F(UiBringUp, ReloadWithStartValuesWritesNothingAfterCalibration) {
    CreateForm();
    const size_t mark = Mark();
    Reload();
    // Controls already at their start values do not change in the reset, so it causes no write.
    EXPECT_EQ(WritesAfterCalibration(mark), TWrites{});
}

// A handler's write fails inside the control reset: the reset runs to its end and
// polling starts; the first tick then finds no device.
TEST_F(UiBringUp, ResetWriteFailingFinishesTheResetThenTheFirstTickCloses) {
    TForm1& form = CreateForm();
    form.ui.RadioGroupLED->SetItemIndex(1);
    form.ui.CheckVDD->setChecked(true);
    TakeMessages();
    // 3 + 3 = 6: after the release come the new reset word and the calibration request, then the
    // LED write of the control reset.
    FailConfiguredWrite(kReloadRelease + 3); // the first write after the calibration request
    const size_t mark = Mark();
    Reload();
    // The first message is the failed LED write. The second comes from a later control, which
    // finds the programmer no longer open and so writes nothing.
    EXPECT_EQ(TakeMessages(),
              (Messages{"Communication error!", "Programmer not opened (configured)!"}));
    EXPECT_EQ(WritesAfterCalibration(mark), TWrites{kLedNone});
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
    EXPECT_TRUE(form.Timer1->isActive());
    // The box is cleared although its write could not be made.
    EXPECT_FALSE(form.ui.CheckVDD->isChecked());

    const size_t tickMark = Mark();
    // The tick only stops the timer and changes the label; it neither calls the bridge nor shows a
    // message.
    Tick();
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_EQ(CallsSince(tickMark), std::vector<std::string>{});
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
}

// The bridge's own open, except that the connection's open (the second of a start:
// the search opens the device once first) succeeds without producing a handle.
PFT_Open gRealOpen = nullptr;
// The replacement is a plain function in the bridge's table and cannot capture anything, so its
// state is kept in globals.
int gOpens = 0;
FT_STATUS OpenWithoutHandle(int deviceNumber, FT_HANDLE* handle) {
    // Reports success with a null handle on the second open only; other opens go to the real
    // function.
    if (++gOpens == 2) {
        *handle = nullptr;
        return FT_OK;
    }
    return gRealOpen(deviceNumber, handle);
}

TEST_F(UiBringUp, OpenWithoutHandleSkipsConfigurationButResetsAndPolls) {
    TForm1& form = CreateForm();
    // Gives the control reset a change to undo, and with it a write to attempt.
    form.ui.RadioGroupLED->SetItemIndex(1);
    // Swapped only after the form is up, so the first start uses the real open. With the count at
    // 0, open 1 is the Reload's search and open 2 its connection.
    gRealOpen = std::exchange(BridgeEntryPoints().FT_Open, OpenWithoutHandle);
    gOpens = 0;
    const size_t mark = Mark();
    Reload();
    // Put back before the checks, since the table outlives this test.
    BridgeEntryPoints().FT_Open = gRealOpen;
    EXPECT_EQ(gOpens, 2);
    EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}))
        << "the release of the connection closed; no configuration, reset word or calibration";
    // The control reset still runs; its LED write finds no device.
    EXPECT_EQ(TakeMessages(), Messages{"Programmer not opened (configured)!"});
    EXPECT_EQ(form.ui.RadioGroupLED->ItemIndex(), 0);
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
    EXPECT_TRUE(form.Timer1->isActive());
    // As no device is behind the connection, the first tick ends the polling.
    Tick();
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
    EXPECT_EQ(TakeMessages(), Messages{});
}

using UiShutdown = TFormFixture;

TEST_F(UiShutdown, ClosingConnectedReleasesPinsPowerAndResets) {
    TForm1& form = CreateForm();
    form.show();
    const size_t mark = Mark();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(WritesSince(mark), (TWrites{kAllZBurstBytes, kAllPowerOff, kResetWord}));
    // These are the same three writes as in a Reload, but the connection stays open afterwards, as
    // IsOpen() confirms below.
    EXPECT_EQ(CallsSince(mark), std::vector<std::string>(3, SimCalls().write)) << "no close";
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(form.Programmer().IsOpen());
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiShutdown, ClosingNotConnectedWritesNothing) {
    zsim_clear_devices();
    TForm1& form = CreateForm();
    // Drops what the start without a device reported, so that the last check covers the closing
    // alone.
    TakeMessages();
    form.show();
    const size_t mark = Mark();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(CallsSince(mark), std::vector<std::string>{});
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiShutdown, StopsAtTheFirstFailedWriteAndClosesAnyway) {
    const TWrites sequence{kAllZBurstBytes, kAllPowerOff, kResetWord};
    for (unsigned failing = 1; failing <= 3; ++failing) {
        // Each round starts from a fresh simulator and a new form, so no failure carries over.
        zsim_reset();
        TForm1& form = CreateForm();
        form.show();
        const size_t mark = Mark();
        // Armed only now, so the count begins with the first write of the closing.
        zsim_fail_write(failing);
        EXPECT_TRUE(form.close());
        // The failed write counts as made: with failing = 2 the pins and the power are written,
        // but not the reset word.
        EXPECT_EQ(WritesSince(mark), TWrites(sequence.begin(), sequence.begin() + failing))
            << "failing write " << failing;
        EXPECT_EQ(TakeMessages(), Messages{"Communication error!"}) << failing;
        EXPECT_FALSE(form.isVisible()) << failing;
    }
}

TEST_F(UiShutdown, RunsOnceAndNoPollWritesAfterIt) {
    TForm1& form = CreateForm();
    form.show();
    form.close();
    // The programmer is still open after the first close, so the silence that follows comes from
    // the shutdown having run, not from a missing device.
    const size_t mark = Mark();
    form.close(); // a second request to close, e.g. a quit signal
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(CallsSince(mark), std::vector<std::string>{});
    EXPECT_EQ(TakeMessages(), Messages{});
}

} // namespace
