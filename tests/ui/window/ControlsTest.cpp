// The pin and supply handlers against the simulator, write by write.
#include "ControlsFixture.h"
#include "ui/eventlog/EventFeed.h"
#include "Expected.h"

#include "sim/ZorvaSim.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QTest>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using UiControls = TControlsFixture;

// VDD DAC codes through the simulator's calibration (40 at 0 V, 3440 at 5 V).
const TWrite kVddDac1800mV{0x13, 0x89, 0xF0}; // code 1264
// A code travels in two operand bytes with the top bit set, its upper five bits first and its
// lower seven second. 3100 mV gives 40 + 3100 * 0.68 = 2148 = 16 * 128 + 100, hence 0x90 and 0xE4.
const TWrite kVddDac3100mV{0x13, 0x90, 0xE4}; // code 2148
const TWrite kVddDac4500mV{0x13, 0x98, 0x9C}; // code 3100
// VPP (25 at 0 V, 3785 at 20 V).
const TWrite kVppDac5100mV{0x13, 0xA7, 0xD8};  // code 984
// Bit 0x20 of the first operand picks the VPP channel: 3785 = 29 * 128 + 73, so 0x80 + 0x20 + 29 =
// 0xBD, then 0x80 + 73 = 0xC9.
const TWrite kVppDac20000mV{0x13, 0xBD, 0xC9}; // code 3785

// Sends one key event per character, so the field passes through every text on the way ("4", "45",
// "450", "4500"). The keys add to what the field holds; call Empty() first to replace it.
void TypeInto(TSpinEdit* edit, const char* keys) {
    edit->setFocus();
    QTest::keyClicks(edit, keys);
}

// Selects all and deletes it with one key, so the field goes straight from its level to empty and
// not through shorter numbers.
void Empty(TSpinEdit* edit) {
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
}

// Delivers a focus-out event straight to the edit, handled before sendEvent() returns. No other
// widget takes the focus, so this needs no active window.
void Leave(TSpinEdit* edit) {
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &leave);
}

TEST_F(UiControls, VddOnEndToEnd) {
    Form().ui.CheckVDD->click();
    // The level and the pause precede the power word, so the supply comes on at a level already
    // set. 3000 mV is code 40 + 3000 * 0.68 = 2080.
    EXPECT_EQ(WritesSince(mark_), (TWrites{kVddDac3000mV, kSupplyPause, kVddOnWord}));
    EXPECT_EQ(zsim_vdd_on(), 1);
    EXPECT_EQ(zsim_dac_code(0), 2080);

    // The reading follows on a poll tick: the request on one, the reply when queued.
    const size_t beforePoll = Mark();
    for (int tick = 0; tick < 3 && Form().ui.StaticTextReadVDD->text() == "VDD: "; ++tick)
        Tick();
    EXPECT_EQ(Form().ui.StaticTextReadVDD->text(), "VDD: 3.00 V");
    EXPECT_EQ(WritesSince(beforePoll), TWrites{kStatusRequestBytes});
    EXPECT_EQ(TakeMessages(), Messages{});
}

// A drive operand carries two pins, so a handler has to read both combos. The first pin sits in
// bits 0-1, the second in bits 2-3, and the items Z, 0, 1 are sent as 0, 2, 3. D at item 1 with C
// at item 2 gives 0xC0 + 2 + (3 << 2) = 0xCE.
TEST_F(UiControls, LevelHandlerWritesItsPairFromBothCombos) {
    struct TCase {
        QComboBox* first;
        int firstItem; // set quietly beforehand
        QComboBox* chosen;
        int chosenItem; // chosen as the operator would
        uint8_t operand;
    };
    const auto& ui = Form().ui;
    const TCase cases[] = {
        {ui.ComboBoxD, 1, ui.ComboBoxC, 2, 0xCE}, {ui.ComboBoxC, 1, ui.ComboBoxD, 2, 0xCB},
        {ui.ComboBoxI, 2, ui.ComboBoxL, 1, 0xDB}, {ui.ComboBoxL, 0, ui.ComboBoxI, 1, 0xD2},
        {ui.ComboBoxP, 0, ui.ComboBoxR, 2, 0xEC}, {ui.ComboBoxR, 1, ui.ComboBoxP, 1, 0xEA},
        {ui.ComboBoxS, 2, ui.ComboBoxT, 2, 0xFF}, {ui.ComboBoxT, 0, ui.ComboBoxS, 0, 0xF0},
    };
    for (const TCase& c : cases) {
        // A change by program runs no combo handler, so this value reaches the programmer with the
        // pair that Choose() triggers.
        c.first->setCurrentIndex(c.firstItem);
        const size_t mark = Mark();
        Choose(c.chosen, c.chosenItem);
        EXPECT_EQ(WritesSince(mark), (TWrites{{0x20}, {c.operand}}))
            << c.chosen->objectName().toStdString();
    }
    EXPECT_EQ(zsim_pin_drive(0), 3); // D "1"
    EXPECT_EQ(zsim_pin_drive(1), 2); // C "0"
    EXPECT_EQ(TakeMessages(), Messages{});
}

// Pull operands pack two pins the same way, with 0 for none, 1 for down and 2 for up. C up while D
// is still down is 0x80 + (2 << 2) + 1 = 0x89; D up next makes it 0x8A.
TEST_F(UiControls, PullHandlerWritesItsPairFromBothPins) {
    struct TCase {
        QRadioButton* clicked;
        uint8_t operand;
    };
    const auto& ui = Form().ui;
    // In order: each row keeps the pulls of the rows before it.
    const TCase cases[] = {
        {ui.RadioDPullD, 0x81},    {ui.RadioCPullU, 0x89}, {ui.RadioDPullU, 0x8A},
        {ui.RadioIPullU, 0x92},    {ui.RadioLPullD, 0x96}, {ui.RadioRPullD, 0xA4},
        {ui.RadioRPullU, 0xA8},    {ui.RadioSPullD, 0xB1}, {ui.RadioTPullD, 0xB5},
        {ui.RadioSPullNone, 0xB4},
    };
    for (const TCase& c : cases) {
        const size_t mark = Mark();
        c.clicked->click();
        EXPECT_EQ(WritesSince(mark), (TWrites{{0x15}, {c.operand}}))
            << c.clicked->objectName().toStdString();
    }
    EXPECT_EQ(zsim_pin_pull(0), 2);
    EXPECT_EQ(zsim_pin_pull(1), 2);
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiControls, ClickOnTheCheckedRadioWritesNothing) {
    // Gives the loop a checked radio that is not a "none". click() on a checked exclusive radio
    // does not toggle it, so no handler runs.
    Form().ui.RadioCPullD->click();
    const size_t mark = Mark();
    for (QRadioButton* radio : {Form().ui.RadioDPullNone, Form().ui.RadioCPullD,
                                Form().ui.RadioPPullNone, Form().ui.RadioTPullNone})
        radio->click();
    EXPECT_EQ(WritesSince(mark), TWrites{});
}

// VPP excludes a driver or a pull on P. The power word goes out twice and a pause follows before
// the pair for P; a pair sent earlier would act on P with VPP still on.
TEST_F(UiControls, DrivingOrPullingPSwitchesVppOffFirst) {
    struct TCase {
        const char* what;
        std::function<void(Ui::TForm1&)> act;
        TWrites command;
    };
    const TCase cases[] = {
        {"P to 1", [](Ui::TForm1& ui) { Choose(ui.ComboBoxP, 2); }, {{0x20}, {0xE3}}},
        {"P to 0", [](Ui::TForm1& ui) { Choose(ui.ComboBoxP, 1); }, {{0x20}, {0xE2}}},
        {"P pulled up", [](Ui::TForm1& ui) { ui.RadioPPullU->click(); }, {{0x15}, {0xA2}}},
        {"P pulled down", [](Ui::TForm1& ui) { ui.RadioPPullD->click(); }, {{0x15}, {0xA1}}},
    };
    for (const TCase& c : cases) {
        // A new form per row, so that no row inherits the state of P or VPP from the one before.
        NewForm();
        Form().ui.CheckVpp->click();
        ASSERT_EQ(zsim_vpp_on(), 1) << c.what;
        const size_t mark = Mark();
        c.act(Form().ui);
        TWrites expected{kVppOff, kVppOff, kSupplyPause};
        expected.insert(expected.end(), c.command.begin(), c.command.end());
        EXPECT_EQ(WritesSince(mark), expected) << c.what;
        EXPECT_FALSE(Form().ui.CheckVpp->isChecked()) << c.what;
        EXPECT_EQ(zsim_vpp_on(), 0) << c.what;
        EXPECT_EQ(TakeMessages(), Messages{}) << c.what;
    }
}

TEST_F(UiControls, ChangesOfROrOfPToReleasedKeepVppOn) {
    struct TCase {
        const char* what;
        std::function<void(Ui::TForm1&)> act;
        TWrites writes;
    };
    // R sits in bits 2-3 and P in bits 0-1: 0xEC is R at "1" (3 << 2) with P left at Z, so VPP may
    // stay. Choosing Z again still writes its pair, because a choice by the operator counts even
    // when the item is unchanged.
    const TCase cases[] = {
        {"R to 1", [](Ui::TForm1& ui) { Choose(ui.ComboBoxR, 2); }, {{0x20}, {0xEC}}},
        {"R pulled up", [](Ui::TForm1& ui) { ui.RadioRPullU->click(); }, {{0x15}, {0xA8}}},
        {"P to Z again", [](Ui::TForm1& ui) { Choose(ui.ComboBoxP, 0); }, {{0x20}, {0xE0}}},
    };
    for (const TCase& c : cases) {
        NewForm();
        Form().ui.CheckVpp->click();
        const size_t mark = Mark();
        c.act(Form().ui);
        EXPECT_EQ(WritesSince(mark), c.writes) << c.what;
        EXPECT_TRUE(Form().ui.CheckVpp->isChecked()) << c.what;
        EXPECT_EQ(zsim_vpp_on(), 1) << c.what;
    }
}

TEST_F(UiControls, VppOnReleasesPFirst) {
    struct TCase {
        const char* what;
        int pItem;
        QRadioButton* pPull;
        // What has to come before the VPP level: the drive pair if P was driven, and the pull
        // pair, twice over, if it was pulled. A released P needs neither.
        TWrites release;
    };
    const auto& ui = Form().ui;
    const TCase cases[] = {
        {"driven and pulled", 2, ui.RadioPPullD, {{0x20}, {0xE0}, {0x15}, {0xA0}, {0x15}, {0xA0}}},
        {"driven only", 1, ui.RadioPPullNone, {{0x20}, {0xE0}}},
        {"pulled only", 0, ui.RadioPPullU, {{0x15}, {0xA0}, {0x15}, {0xA0}}},
        {"released", 0, ui.RadioPPullNone, {}},
    };
    for (const TCase& c : cases) {
        // VPP is off here, so P can be set up without switching a supply. The mark comes
        // afterwards and leaves these writes out of the comparison.
        Choose(Form().ui.ComboBoxP, c.pItem);
        c.pPull->click();
        const size_t mark = Mark();
        Form().ui.CheckVpp->click();
        TWrites expected = c.release;
        expected.insert(expected.end(), {kVppDac5000mV, kSupplyPause, kVppOnWord});
        EXPECT_EQ(WritesSince(mark), expected) << c.what;
        EXPECT_EQ(Form().ui.ComboBoxP->currentText(), "Z") << c.what;
        EXPECT_TRUE(Form().ui.RadioPPullNone->isChecked()) << c.what;
        EXPECT_EQ(zsim_pin_drive(4), 0) << c.what;
        EXPECT_EQ(zsim_pin_pull(4), 0) << c.what;
        EXPECT_EQ(zsim_vpp_on(), 1) << c.what;
        Form().ui.CheckVpp->click(); // off again for the next case
    }
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiControls, SwitchingOffWritesOnlyThePowerWord) {
    Form().ui.CheckVDD->click();
    Form().ui.CheckVpp->click();
    size_t mark = Mark();
    // Switching off needs neither a level nor a pause, unlike switching on with its three writes;
    // the exact comparison would show either one.
    Form().ui.CheckVDD->click();
    EXPECT_EQ(WritesSince(mark), TWrites{kVddOff});
    mark = Mark();
    Form().ui.CheckVpp->click();
    EXPECT_EQ(WritesSince(mark), TWrites{kVppOff});
    EXPECT_EQ(zsim_vdd_on(), 0);
    EXPECT_EQ(zsim_vpp_on(), 0);
}

// Each handler stops at a failed first write; the box keeps the operator's choice.
TEST_F(UiControls, FailedFirstWriteStopsTheHandler) {
    struct TCase {
        const char* what;
        std::function<void(Ui::TForm1&)> act;
        TWrite attempted;
    };
    const TCase cases[] = {
        {"VDD on", [](Ui::TForm1& ui) { ui.CheckVDD->click(); }, kVddDac3000mV},
        {"VPP on", [](Ui::TForm1& ui) { ui.CheckVpp->click(); }, kVppDac5000mV},
        {"level", [](Ui::TForm1& ui) { Choose(ui.ComboBoxI, 2); }, {0x20}},
        {"pull", [](Ui::TForm1& ui) { ui.RadioSPullU->click(); }, {0x15}},
        {"VDD level", [](Ui::TForm1& ui) { QTest::keyClick(ui.SpinEditVDD, Qt::Key_Up); },
         kVddDac3100mV},
        {"VPP level", [](Ui::TForm1& ui) { QTest::keyClick(ui.SpinEditVpp, Qt::Key_Up); },
         kVppDac5100mV},
    };
    for (const TCase& c : cases) {
        NewForm();
        const size_t mark = Mark();
        // Armed after NewForm(), whose opening writes would otherwise use up the failure. The
        // trace lists a refused write too, so the comparison shows both what was tried first and
        // that nothing followed.
        zsim_fail_write(1);
        c.act(Form().ui);
        EXPECT_EQ(WritesSince(mark), TWrites{c.attempted}) << c.what;
        EXPECT_EQ(TakeMessages(), Messages{"Communication error!"}) << c.what;
        EXPECT_FALSE(Form().Programmer().IsOpen()) << c.what;
    }
    EXPECT_EQ(zsim_vdd_on(), 0);
    // The failure above closed the connection, hence another form. The box stays checked although
    // VDD never came on, so it shows the operator's choice and not the state of the supply.
    NewForm();
    zsim_fail_write(1);
    Form().ui.CheckVDD->click();
    EXPECT_TRUE(Form().ui.CheckVDD->isChecked());
}

// After a failed pause the handler still tries its power word, with no connection.
TEST_F(UiControls, FailedPauseLeavesThePowerWordToTheClosedConnection) {
    const size_t mark = Mark();
    // Counting from here, the level is the first write and passes, and the pause is the second and
    // fails. The power word then meets a closed connection: a second message, but no third write.
    zsim_fail_write(2);
    Form().ui.CheckVDD->click();
    EXPECT_EQ(WritesSince(mark), (TWrites{kVddDac3000mV, kSupplyPause}));
    EXPECT_EQ(TakeMessages(),
              (Messages{"Communication error!", "Programmer not opened (configured)!"}));
    EXPECT_EQ(zsim_vdd_on(), 0);
}

// Digits on the way to a level are no level: typing 4, 5, 0, 0 writes only 4500.
TEST_F(UiControls, OnlyAWholeLevelInTheRangeReachesTheDac) {
    TSpinEdit* edit = Form().ui.SpinEditVDD;
    size_t mark = Mark();
    Empty(edit);
    TypeInto(edit, "4500");
    // 4, 45 and 450 lie below the 1800 mV minimum, so the one level and its pause come from the
    // last key. Clamping would have sent 1800 mV at the first.
    EXPECT_EQ(WritesSince(mark), (TWrites{kVddDac4500mV, kSupplyPause}));
    mark = Mark();
    Empty(edit);
    EXPECT_EQ(WritesSince(mark), TWrites{}) << "an empty field is no level";
    EXPECT_EQ(zsim_dac_code(0), 3100) << "4500 mV, the last level, stays applied";
    EXPECT_EQ(zsim_vdd_on(), 0) << "a level change never switches the supply";
    EXPECT_EQ(TakeMessages(), Messages{});
}

TEST_F(UiControls, LeavingTheEditRefusesWhatIsNoLevelAndWritesNothing) {
    const char* const typed[] = {"9", "6000", "4,5", "-"};
    TSpinEdit* edit = Form().ui.SpinEditVDD;
    // None of these texts passes through a level on the way: 600 is below 1800 mV and 6000 is
    // above 5500 mV. The level in force therefore stays 3000, and leaving has to put that back.
    for (const char* text : typed) {
        Empty(edit);
        TypeInto(edit, text);
        const size_t mark = Mark();
        Leave(edit);
        EXPECT_EQ(edit->text(), "3000") << text;
        EXPECT_EQ(WritesSince(mark), TWrites{}) << text;
    }
    Empty(edit);
    TypeInto(edit, "3100");
    const size_t mark = Mark();
    Leave(edit);
    EXPECT_EQ(edit->text(), "3100");
    EXPECT_EQ(WritesSince(mark), TWrites{}) << "sent while typing, not again";
    EXPECT_EQ(zsim_dac_code(0), 2148);
}

// A mistyped level on a live target, then a click on the supply's box to switch it off:
// the click's leaving of the field refuses the text, and only the power word goes out.
// One stray digit after VPP's 5000, 90000 meant as 9000, a German 4,5 for VDD.
TEST_F(UiControls, MistypedLevelThenAClickOnItsBoxSendsOnlyThePowerWord) {
    struct TCase {
        const char* typed;
        bool vpp;
        bool appendToLevel; // typed after the level in the field, else in place of it
        const char* textAfter; // the last level sent (9000 on the way to 90000)
        TWrite clampedLevel;   // what a clamp would have sent
        const char* refused;
    };
    const TCase cases[] = {
        {"1", true, true, "5000", kVppDac20000mV,
         "refused: VPP level 50001 mV is outside 5000 to 20000 mV"},
        {"90000", true, false, "9000", kVppDac20000mV,
         "refused: VPP level 90000 mV is outside 5000 to 20000 mV"},
        {"4,5", false, false, "3000", kVddDac1800mV,
         "refused: VDD level '4,5' is not a whole number of mV (1800 to 5500 mV)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        NewForm();
        TForm1& form = Form();
        // The edit needs real keyboard focus here, which takes a shown and active window.
        // Otherwise the click on the box would take no focus away and the text would not be
        // refused.
        form.show();
        QApplication::setActiveWindow(&form);
        std::vector<std::string> told;
        QObject::connect(&form.Events(), &TEventFeed::Happened, &form,
                         [&told](const TTesterEvent& event) { told.push_back(event.text.toStdString()); });
        QCheckBox* box = c.vpp ? form.ui.CheckVpp : form.ui.CheckVDD;
        TSpinEdit* edit = c.vpp ? form.ui.SpinEditVpp : form.ui.SpinEditVDD;
        // Switches the supply on, so that the mouse click further down is the one that switches it
        // off.
        box->click();
        edit->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(edit->hasFocus());
        if (c.appendToLevel)
            QTest::keyClick(edit, Qt::Key_End);
        else
            Empty(edit);
        size_t mark = Mark();
        QTest::keyClicks(edit, c.typed);
        // Typing and the click are judged apart. "90000" rightly sends 9000 as it passes, so for
        // the typing just the clamped level is ruled out, while the click may add nothing but the
        // power word.
        const TWrites whileTyping = WritesSince(mark);
        mark = Mark();
        // On its glyph, where a click toggles it whatever the width of the box.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->height() / 2, box->height() / 2));
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(WritesSince(mark), TWrites{c.vpp ? kVppOff : kVddOff});
        EXPECT_EQ(edit->text(), c.textAfter) << "the last level sent";
        EXPECT_EQ(std::find(whileTyping.begin(), whileTyping.end(), c.clampedLevel),
                  whileTyping.end());
        // The refusal arrives through the event feed with its exact text, and no message box
        // opens.
        EXPECT_NE(std::find(told.begin(), told.end(), c.refused), told.end());
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

// One stray digit after VPP's 5000 makes 50001: nothing goes out, also not on Enter,
// and switching on meanwhile applies the level in force, not the text.
TEST_F(UiControls, TextOutsideTheRangeIsNeverSent) {
    TSpinEdit* vpp = Form().ui.SpinEditVpp;
    size_t mark = Mark();
    vpp->setFocus();
    QTest::keyClick(vpp, Qt::Key_End);
    QTest::keyClick(vpp, Qt::Key_1);
    EXPECT_EQ(vpp->text(), "50001");
    EXPECT_EQ(WritesSince(mark), TWrites{});

    // click() toggles the box without moving the focus, so the field still holds 50001 while the
    // supply comes on. The level sent is 5000 mV, code 25 + 5000 * 0.188 = 965.
    Form().ui.CheckVpp->click();
    EXPECT_EQ(WritesSince(mark), (TWrites{kVppDac5000mV, kSupplyPause, kVppOnWord}));

    mark = Mark();
    QTest::keyClick(vpp, Qt::Key_Return);
    EXPECT_EQ(vpp->text(), "5000");
    Leave(vpp);
    EXPECT_EQ(WritesSince(mark), TWrites{});
    EXPECT_EQ(zsim_dac_code(1), 965);

    TSpinEdit* vdd = Form().ui.SpinEditVDD;
    Empty(vdd);
    mark = Mark();
    // 9, 99 and 999 are under 1800 mV and 9999 is over 5500 mV, so none of these keys sends a
    // level.
    TypeInto(vdd, "9999");
    Form().ui.CheckVDD->click();
    EXPECT_EQ(WritesSince(mark), (TWrites{kVddDac3000mV, kSupplyPause, kVddOnWord}));
    EXPECT_EQ(TakeMessages(), Messages{});
}

// Text that is no number gives way to the level in force, which is not sent again;
// so does any text on Escape.
TEST_F(UiControls, NoNumberRestoresTheLevelWithoutASend) {
    TSpinEdit* edit = Form().ui.SpinEditVDD;
    // One step up from 3000, so that restoring the level in force differs from going back to the
    // starting value.
    QTest::keyClick(edit, Qt::Key_Up);
    const size_t mark = Mark();
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"leaving", [edit] { Leave(edit); }},
        {"Enter", [edit] { QTest::keyClick(edit, Qt::Key_Return); }},
    };
    for (const auto& [how, end] : endings) {
        for (const char* typed : {"", "-", "+"}) {
            Empty(edit);
            TypeInto(edit, typed);
            end();
            EXPECT_EQ(edit->text(), "3100") << how << ": \"" << typed << '"';
        }
    }
    for (const char* typed : {"45", "9999", "-"}) {
        Empty(edit);
        TypeInto(edit, typed);
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(edit->text(), "3100") << "Escape: " << typed;
    }
    EXPECT_EQ(WritesSince(mark), TWrites{});
    EXPECT_EQ(zsim_dac_code(0), 2148);
}

// "Reload" brings the programmer back in step with the reset controls, through the
// handlers that the reset's changes run.
TEST_F(UiControls, ReloadResetsOnlyTheChangedControls) {
    struct TCase {
        const char* what;
        std::function<void(Ui::TForm1&)> change;
        TWrites afterCalibration;
    };
    // T's combo adds no writes, since its reset is a change by program. D is released while C is
    // still pulled down, giving 0x80 + (1 << 2) = 0x84, and releasing C then gives 0x80. P
    // likewise goes before R: 0xA8, then 0xA0.
    const TCase cases[] = {
        {"LED red, supplies on, D up, C down",
         [](Ui::TForm1& ui) {
             ui.RadioGroupLED->ItemButton(2)->click();
             ui.CheckVDD->click();
             ui.CheckVpp->click();
             ui.RadioDPullU->click();
             ui.RadioCPullD->click();
             Choose(ui.ComboBoxT, 2);
         },
         {kLedNone, kVddOff, kVppOff, {0x15}, {0x84}, {0x15}, {0x80}}},
        {"P and R pulled",
         [](Ui::TForm1& ui) {
             ui.RadioPPullD->click();
             ui.RadioRPullU->click();
         },
         {{0x15}, {0xA8}, {0x15}, {0xA0}}},
        {"nothing changed", [](Ui::TForm1&) {}, {}},
    };
    for (const TCase& c : cases) {
        NewForm();
        c.change(Form().ui);
        const size_t mark = Mark();
        Form().ui.Button_Configure->click();
        const TWrites writes = WritesSince(mark);
        // Searches from the end for the last calibration request, as the opening writes up to it
        // are not compared here. base() of the reverse iterator points just past the match, so the
        // range below holds what follows it.
        const auto calibration = std::find_if(writes.rbegin(), writes.rend(), [](const TWrite& w) {
            return w.size() == kCalibrationRequestSize;
        });
        ASSERT_NE(calibration, writes.rend()) << c.what;
        EXPECT_EQ(TWrites(calibration.base(), writes.end()), c.afterCalibration) << c.what;
        EXPECT_EQ(zsim_led(), 0) << c.what;
        EXPECT_EQ(zsim_vdd_on(), 0) << c.what;
        EXPECT_EQ(zsim_vpp_on(), 0) << c.what;
        for (int pin = 0; pin < 8; ++pin)
            EXPECT_EQ(zsim_pin_pull(pin), 0) << c.what << " pin " << pin;
        EXPECT_EQ(TakeMessages(), Messages{}) << c.what;
    }
}

TEST_F(UiControls, VppLevelChangesWhileOff) {
    const size_t mark = Mark();
    // A level is sent and paused for even with the supply off, but no power word follows. 25 +
    // 5100 * 0.188 = 983.8, which rounds to code 984.
    QTest::keyClick(Form().ui.SpinEditVpp, Qt::Key_Up);
    EXPECT_EQ(WritesSince(mark), (TWrites{kVppDac5100mV, kSupplyPause}));
    EXPECT_EQ(zsim_vpp_on(), 0);
    EXPECT_EQ(zsim_dac_code(1), 984);
}

} // namespace
