// The mouse wheel over the supply fields and the level lists, with and without the focus.
#include "ControlsFixture.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

namespace {

// VDD DAC codes through the simulator's calibration (40 at 0 V, 3440 at 5 V).
const TWrite kVddDac3100mV{0x13, 0x90, 0xE4}; // code 2148
// The code grows by 680 per volt: 40 + 3.2 * 680 = 2216. The last two bytes hold it in 7-bit
// halves with the top bit set: 2216 = 17 * 128 + 40, giving 0x91 and 0xA8.
const TWrite kVddDac3200mV{0x13, 0x91, 0xA8}; // code 2216

class UiWheel : public TControlsFixture {
  protected:
    void SetUp() override {
        TControlsFixture::SetUp();
        Form().show();
        QApplication::setActiveWindow(&Form());
        // A widget reports hasFocus() only in the active window, so the tests cannot start before
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
        // Parks the focus on a button, so that no field or list has it at the start.
        Form().ui.Button_Configure->setFocus();
        mark_ = Mark();
    }
    // Notches up (positive) or down (negative), as a mouse wheel sends them.
    static void Turn(QWidget* widget, int notches) {
        const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
        for (int i = 0; i < std::abs(notches); ++i) {
            // One event per notch; a delta of 120 is one notch of a common wheel.
            QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(),
                              QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
        }
    }
};

TEST_F(UiWheel, UnfocusedFieldsAndListsIgnoreTheWheel) {
    struct TCase {
        QWidget* widget;
        int notches;
    };
    const auto& ui = Form().ui;
    // Lists D and P stand at index 0, so they are turned down: a turn up could not move them even
    // if they took the wheel.
    const TCase cases[] = {{ui.SpinEditVDD, 3},  {ui.SpinEditVpp, -2}, {ui.ComboBoxD, -2},
                           {ui.ComboBoxP, -1},   {ui.ComboBoxT, -2}};
    for (const TCase& c : cases) {
        Turn(c.widget, c.notches);
        EXPECT_FALSE(c.widget->hasFocus()) << c.widget->objectName().toStdString();
    }
    EXPECT_EQ(WritesSince(mark_), TWrites{});
    EXPECT_EQ(ui.SpinEditVDD->text(), "3000");
    EXPECT_EQ(ui.SpinEditVpp->text(), "5000");
    EXPECT_EQ(ui.ComboBoxD->currentIndex(), 0);
    EXPECT_EQ(ui.ComboBoxP->currentIndex(), 0);
    EXPECT_TRUE(ui.Button_Configure->hasFocus());
}

TEST_F(UiWheel, FocusedFieldsAndListsStillStep) {
    const auto& ui = Form().ui;
    ui.SpinEditVDD->setFocus();
    ASSERT_TRUE(ui.SpinEditVDD->hasFocus());
    Turn(ui.SpinEditVDD, 3);
    EXPECT_EQ(ui.SpinEditVDD->text(), "3300");
    // Each notch is a step of 100 with its own write and pause; the three are not merged into one
    // write of 3300.
    EXPECT_EQ(WritesSince(mark_), (TWrites{kVddDac3100mV, kSupplyPause, kVddDac3200mV,
                                           kSupplyPause, kVddDac3300mV, kSupplyPause}));

    // A new mark keeps the VDD writes out of the list's check.
    const size_t mark = Mark();
    ui.ComboBoxD->setFocus();
    ASSERT_TRUE(ui.ComboBoxD->hasFocus());
    Turn(ui.ComboBoxD, -1);
    EXPECT_EQ(ui.ComboBoxD->currentText(), "0");
    EXPECT_EQ(WritesSince(mark), (TWrites{{0x20}, {0xC2}}));
    EXPECT_EQ(TakeMessages(), Messages{});
}

} // namespace
