// "Reload" with the target powered and driven: the programmer is released and switched
// off before it is closed, whatever the reopen then brings.
#include "Backend.h"
#include "ControlsFixture.h"
#include "resources/FpgaImage.h"

#include "sim/ZorvaSim.h"

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <fstream>
#include <functional>

namespace {

const TWrites kReleaseAndOff{kAllZBurstBytes, kAllPowerOff, kResetWord};

class UiReloadSafety : public TFormFixture {
  protected:
    // A fresh simulator and a window opened with an image file of its own; VDD and VPP
    // on, pin D driven to 1, as the operator sets them. Polling is stopped, so that only
    // the controls and Reload write.
    TForm1& PoweredAndDriven() {
        zsim_reset();
        events_.clear();
        EXPECT_TRUE(folder_.isValid());
        imagePath_ = folder_.filePath(QStringLiteral("fpga.bin")).toStdString();
        const auto image = BuiltInFpgaImage();
        EXPECT_TRUE(image);
        std::ofstream(imagePath_, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(image->data()),
                   static_cast<std::streamsize>(image->size()));
        TForm1& form = CreateForm({imagePath_, kAnySerial});
        form.Timer1->stop();
        form.ui.CheckVDD->click();
        form.ui.CheckVpp->click();
        Choose(form.ui.ComboBoxD, 2);
        EXPECT_EQ(TakeMessages(), Messages{});
        EXPECT_TRUE(zsim_vdd_on() && zsim_vpp_on());
        EXPECT_EQ(zsim_pin_drive(0), 3);
        QObject::connect(&form.Events(), &TEventFeed::Happened, &form,
                         [this](const TTesterEvent& event) {
                             if (!event.reading)
                                 events_.push_back(event.text.toStdString());
                         });
        return form;
    }

    bool Told(const std::string& text) const {
        return std::find(events_.begin(), events_.end(), text) != events_.end();
    }

    QTemporaryDir folder_;
    std::string imagePath_;
    std::vector<std::string> events_;
};

struct TFailedReopen {
    const char* what;
    std::function<void()> arm;
    const char* message;
    bool loaderRuns; // the reopen gets as far as configuring the FPGA
};

TEST_F(UiReloadSafety, FailedReopenLeavesEverythingReleasedAndOff) {
    int opens = 0;
    const TFailedReopen cases[] = {
        {"image file removed", [this] { ASSERT_EQ(std::remove(imagePath_.c_str()), 0); },
         "FPGA image ", false},
        // The search looks at the device once; the second open is the connection's own.
        {"programmer refuses to open",
         [this, &opens] {
             opens = 0;
             OnTraceLine([&opens](std::string_view line) {
                 if (line.rfind("FT_Open(", 0) == 0 && ++opens == 2)
                     FailNextOpen();
             });
         },
         "OpenDevice: Open failed", false},
        // The loader's first write, the fourth after the release's three.
        {"FPGA configuration fails", [] { zsim_fail_write(4); },
         "OpenDevice: ZORVA configuration failed", true},
    };
    for (const TFailedReopen& c : cases) {
        SCOPED_TRACE(c.what);
        TForm1& form = PoweredAndDriven();
        const size_t mark = Mark();
        c.arm();
        form.ui.Button_Configure->click();
        OnTraceLine({});

        const TWrites writes = WritesSince(mark);
        ASSERT_GE(writes.size(), kReleaseAndOff.size());
        EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 3), kReleaseAndOff);
        if (!c.loaderRuns) {
            EXPECT_EQ(writes.size(), kReleaseAndOff.size()) << "nothing after the release";
        }
        const std::vector<std::string> calls = CallsSince(mark);
        const auto close = std::find(calls.begin(), calls.end(), SimCalls().close);
        ASSERT_NE(close, calls.end());
        EXPECT_EQ(std::count(calls.begin(), close, SimCalls().write), 3) << "released, then closed";
        EXPECT_FALSE(zsim_vdd_on());
        EXPECT_FALSE(zsim_vpp_on());
        EXPECT_EQ(zsim_pin_drive(0), 0);

        const Messages shown = TakeMessages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].rfind(c.message, 0), 0u) << shown[0];
        EXPECT_FALSE(form.Programmer().IsOpen());
        EXPECT_EQ(form.ui.StaticTextSN->text(), kNotConnectedLabel);
        // The controls show what the programmer was left with.
        EXPECT_FALSE(form.ui.CheckVDD->isChecked());
        EXPECT_FALSE(form.ui.CheckVpp->isChecked());
        EXPECT_EQ(form.ui.ComboBoxD->currentIndex(), 0);
        // And the event log says what was switched off, and why.
        EXPECT_TRUE(Told("released before reopening: every pin released, VDD and VPP off, "
                         "the programmer reset"));
        EXPECT_TRUE(Told("VDD switched off: released before reopening"));
        EXPECT_TRUE(Told("VPP switched off: released before reopening"));
        EXPECT_TRUE(Told("pin D not driven (Z): released before reopening"));

        // Closing the window then finds nothing to switch off.
        const size_t closeMark = Mark();
        form.close();
        EXPECT_EQ(CallsSince(closeMark), std::vector<std::string>{});
    }
}

// A reopen that succeeds: the release went out before the close, and the bring-up and
// the control reset follow as before.
TEST_F(UiReloadSafety, SuccessfulReopenIsPrecededByTheRelease) {
    TForm1& form = PoweredAndDriven();
    const size_t mark = Mark();
    form.ui.Button_Configure->click();
    const TWrites writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 4u);
    EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 3), kReleaseAndOff);
    EXPECT_EQ(CallsSince(mark)[3], SimCalls().close);
    // The calibration request, then the control reset switches off what the controls
    // showed on.
    EXPECT_EQ(writes[writes.size() - 3].size(), kCalibrationRequestSize);
    EXPECT_EQ(TWrites(writes.end() - 2, writes.end()), (TWrites{kVddOff, kVppOff}));
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_TRUE(form.Programmer().IsOpen());
    EXPECT_EQ(form.ui.StaticTextSN->text(), kDefaultSerialLabel);
    EXPECT_FALSE(form.ui.CheckVDD->isChecked());
    EXPECT_EQ(form.ui.ComboBoxD->currentIndex(), 0);
    EXPECT_FALSE(zsim_vdd_on());
}

// A release that fails is told as any failed write; the reopen still goes ahead.
TEST_F(UiReloadSafety, FailedReleaseIsToldAndTheReopenGoesAhead) {
    TForm1& form = PoweredAndDriven();
    const size_t mark = Mark();
    zsim_fail_write(2);
    form.ui.Button_Configure->click();
    const TWrites writes = WritesSince(mark);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(TWrites(writes.begin(), writes.begin() + 2), (TWrites{kAllZBurstBytes, kAllPowerOff}));
    EXPECT_EQ(TakeMessages(), Messages{"Communication error!"});
    EXPECT_TRUE(form.Programmer().IsOpen());
    EXPECT_FALSE(Told("released before reopening: every pin released, VDD and VPP off, "
                      "the programmer reset"));
}

} // namespace
