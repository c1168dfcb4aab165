#include "Session.h"
#include "ExpectedBytes.h"
#include "SimTrace.h"

#include "sim/ZorvaSim.h"
#include "ui/window/PinRows.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

using enum TAfterFailure;

// VDD 40 + 680 per volt, VPP 25 + 188 per volt.

constexpr uint8_t kDriveSet = 0x20;
constexpr uint8_t kPullSet = 0x15;
constexpr uint8_t kVppOvercurrentReport = 0x84;
constexpr int kWaveCycles = 2;
constexpr int kRunawayCycles = 1000;

bool gWaveLoopRanAway = false;

TStepWrite Send(TWrite bytes, TAfterFailure after = GoOn) {
    return {std::move(bytes), 0, after, TWriteKind::Send};
}

TStepWrite Direct(TWriteKind kind, TWrite head, size_t length = 0) {
    return {std::move(head), length, EndStep, kind};
}

// A level or pull handler: it stops when its opcode cannot be written.
TWriteGroup PairCommand(uint8_t opcode, uint8_t operand) {
    return {{Send({opcode}, EndGroup), Send({operand})}};
}

// A supply level: nothing follows a DAC write that failed; the power word when given.
TWriteGroup SupplyLevel(const TWrite& dac, const TWrite& powerWord = {}) {
    TWriteGroup group{{Send(dac, EndStep), Send(kSupplyPause)}};
    if (!powerWord.empty())
        group.writes.push_back(Send(powerWord));
    return group;
}

TWriteGroup VppOffTwiceAndPause() {
    return {{Send(kVppOff), Send(kVppOff), Send(kSupplyPause)}};
}

// The bring-up's own writes, made with FT_Write directly. A write is whole or it failed:
// one byte short is as much a failure as a refused write (where the backend reports it).
std::vector<TWriteGroup> BringUpGroups() {
    using enum TWriteKind;
    return {{{
        Direct(Loader, {0xAB}),
        Direct(Loader, {0x80, 0x01, 0x03, 0x82, 0x00, 0x80, 0x81, 0x87, 0x86, 0x00, 0x00, 0x8A}),
        Direct(Loader, {0x82, 0x80, 0x80, 0x81, 0x87}),
        Direct(Loader, {0x10, 0xFF, 0xFF}, 65539),
        Direct(Loader, {0x10, 0xFF, 0xFF}, 65539),
        Direct(Loader, {0x10, 0x43, 0x04}, 1095),
        Direct(Loader, {0x81, 0x87}),
        Direct(ResetWord, kResetWord),
        {{0x21, 0x80, 0x80, 0xC1, 0x93, 0x25}, 216, GoOn, Calibration},
    }}};
}

void Pick(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void Poll(TForm1& form) {
    form.Timer1Timer(form.Timer1);
}

// How many writes of exactly these bytes the simulator has seen since a trace position.
int CountWrites(size_t mark, const TWrite& bytes) {
    const TWrites writes = SimWritesSince(mark);
    return static_cast<int>(std::count(writes.begin(), writes.end(), bytes));
}

// Ticks the box; from inside the loop's message processing, polls once after the
// first cycle, as the poll timer would, and unticks the box once the planned cycles
// have gone out, as the operator's second click would arrive.
void RunWaves(TForm1& form) {
    QTimer stopper;
    stopper.setInterval(0);
    const size_t mark = SimTraceMark();
    bool polled = false;
    bool stopped = false;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        const int cycles = CountWrites(mark, kHighBurst);
        if (!polled && cycles >= 1) {
            polled = true;
            Poll(form);
        }
        if (!stopped && cycles >= kWaveCycles) {
            stopped = true;
            // A failed write has unticked it already; the operator sees that.
            if (form.ui.CheckWaves->isChecked())
                form.ui.CheckWaves->click();
        } else if (cycles > kWaveCycles + kRunawayCycles) {
            gWaveLoopRanAway = true;
            form.ui.CheckWaves->setChecked(false);
        }
    });
    stopper.start();
    form.ui.CheckWaves->click();
    stopper.stop();
}

std::vector<TWriteGroup> WaveGroups() {
    std::vector<TWriteGroup> groups{VppOffTwiceAndPause()};
    for (int i = 0; i < kWaveCycles; ++i) {
        groups.push_back({{Send(kLowBurst, EndStep), Send(kTickPause), Send(kHighBurst, EndStep),
                           Send(kTickPause)},
                          true});
        // The poll between the first two cycles: a failure there ends the loop.
        if (i == 0)
            groups.push_back({{Send(kStatusRequestBytes)}, true});
    }
    groups.push_back({{Send(kAllZBurstBytes, EndStep)}});
    // The levels restored: D "1", C, I, L, P, R, T "Z", S "0".
    for (uint8_t operand : {uint8_t{0xC3}, uint8_t{0xD0}, uint8_t{0xE0}, uint8_t{0xF2}})
        groups.push_back(PairCommand(kDriveSet, operand));
    return groups;
}

std::vector<TStep> BuildSteps() {
    using enum TSegment;
    const TWriteGroup pollRequest{{Send(kStatusRequestBytes, EndStep)}};
    auto poll = [&](std::string name, TSegment segment = Operator) {
        return TStep{std::move(name), segment, Poll, {pollRequest}, false, true};
    };
    auto operatorStep = [](std::string name, std::function<void(TForm1&)> action,
                           std::vector<TWriteGroup> groups) {
        return TStep{std::move(name), Operator, std::move(action), std::move(groups), false, false};
    };

    std::vector<TStep> steps;
    steps.push_back({"bring-up", BringUp, {}, BringUpGroups(), true, false});
    steps.push_back(poll("poll"));
    steps.push_back(operatorStep("D to 1", [](TForm1& f) { Pick(f.ui.ComboBoxD, 2); },
                                 {PairCommand(kDriveSet, 0xC3)}));
    steps.push_back(operatorStep("S to 0", [](TForm1& f) { Pick(f.ui.ComboBoxS, 1); },
                                 {PairCommand(kDriveSet, 0xF2)}));
    steps.push_back(operatorStep("C pull-up", [](TForm1& f) { f.ui.RadioCPullU->click(); },
                                 {PairCommand(kPullSet, 0x88)}));
    steps.push_back(operatorStep("L pull-down", [](TForm1& f) { f.ui.RadioLPullD->click(); },
                                 {PairCommand(kPullSet, 0x94)}));
    steps.push_back(operatorStep("LED yellow",
                                 [](TForm1& f) { f.ui.RadioGroupLED->ItemButton(1)->click(); },
                                 {{{Send(kLedYellow)}}}));
    steps.push_back(operatorStep("VDD on", [](TForm1& f) { f.ui.CheckVDD->click(); },
                                 {SupplyLevel(kVddDac3000mV, kVddOnWord)}));
    steps.push_back(operatorStep("VDD to 3300 mV",
                                 [](TForm1& f) { f.ui.SpinEditVDD->SetValue(3300); },
                                 {SupplyLevel(kVddDac3300mV)}));
    steps.push_back(operatorStep("P to 1", [](TForm1& f) { Pick(f.ui.ComboBoxP, 2); },
                                 {PairCommand(kDriveSet, 0xE3)}));
    steps.push_back(operatorStep("P pull-down", [](TForm1& f) { f.ui.RadioPPullD->click(); },
                                 {PairCommand(kPullSet, 0xA1)}));
    // Switching VPP on releases P: its level, then its pull twice.
    steps.push_back(operatorStep("VPP on releasing P", [](TForm1& f) { f.ui.CheckVpp->click(); },
                                 {PairCommand(kDriveSet, 0xE0), PairCommand(kPullSet, 0xA0),
                                  PairCommand(kPullSet, 0xA0), SupplyLevel(kVppDac5000mV, kVppOnWord)}));
    steps.push_back(operatorStep("VPP to 12000 mV",
                                 [](TForm1& f) { f.ui.SpinEditVpp->SetValue(12000); },
                                 {SupplyLevel(kVppDac12000mV)}));
    {
        TWriteGroup interlock = VppOffTwiceAndPause();
        interlock.writes.push_back(Send({kDriveSet}, EndGroup));
        interlock.writes.push_back(Send({0xE3}));
        steps.push_back(operatorStep("P to 1 under VPP (interlock)",
                                     [](TForm1& f) { Pick(f.ui.ComboBoxP, 2); }, {interlock}));
    }
    steps.push_back(
        operatorStep("VPP on again", [](TForm1& f) { f.ui.CheckVpp->click(); },
                     {PairCommand(kDriveSet, 0xE0), SupplyLevel(kVppDac12000mV, kVppOnWord)}));
    steps.push_back(operatorStep("waves with VPP on", RunWaves, WaveGroups()));
    steps.push_back(poll("poll after waves"));
    steps.push_back(operatorStep("VPP on for the fault", [](TForm1& f) { f.ui.CheckVpp->click(); },
                                 {SupplyLevel(kVppDac12000mV, kVppOnWord)}));
    steps.push_back({"poll with a VPP overcurrent report",
                     Operator,
                     [](TForm1& f) {
                         zsim_raise_fault(kVppOvercurrentReport);
                         Poll(f);
                     },
                     {pollRequest, {{Send(kVppOff), Send(kVddOff), Send(kErrorClear)}}},
                     false,
                     true});
    steps.push_back(operatorStep("LED red",
                                 [](TForm1& f) { f.ui.RadioGroupLED->ItemButton(2)->click(); },
                                 {{{Send(kLedRed)}}}));
    steps.push_back(poll("poll with the error shown"));

    // "Reload": the release of the connection open (pins, supplies, the reset word; it
    // stops at its first failed write), the bring-up, then the control reset of what
    // the operator changed.
    std::vector<TWriteGroup> reload{{{Send(kAllZBurstBytes, EndGroup),
                                      Send(kAllPowerOff, EndGroup), Send(kResetWord, EndGroup)},
                                     false,
                                     true}};
    for (TWriteGroup& group : BringUpGroups())
        reload.push_back(std::move(group));
    reload[1].opensConnection = true;
    reload.push_back({{Send(kLedNone)}});
    reload.push_back(PairCommand(kPullSet, 0x80)); // C back to None
    reload.push_back(PairCommand(kPullSet, 0x90)); // L back to None
    steps.push_back({"Reload", Recovery, [](TForm1& f) { f.ui.Button_Configure->click(); },
                     std::move(reload), true, false});
    steps.push_back(poll("first poll after Reload", Recovery));
    steps.push_back(poll("second poll after Reload", Recovery));

    steps.push_back(
        {"shutdown",
         Shutdown,
         [](TForm1& f) { f.close(); },
         {{{Send(kAllZBurstBytes, EndStep), Send(kAllPowerOff, EndStep), Send(kResetWord, EndStep)}}},
         false,
         false});
    return steps;
}

} // namespace

const std::vector<TStep>& SessionSteps() {
    static const std::vector<TStep> steps = BuildSteps();
    return steps;
}

void ApplySessionPinInputs() {
    for (int pin = 0; pin < static_cast<int>(kSessionPinInputs.size()); ++pin)
        zsim_set_pin_input(pin, kSessionPinInputs[static_cast<size_t>(pin)]);
}

std::vector<std::string> ExpectedUndrivenPinLabels() {
    const char letters[] = "DCILPRST";
    std::vector<std::string> labels;
    for (size_t pin = 0; pin < kSessionPinInputs.size(); ++pin)
        labels.push_back(std::string("Pin ") + letters[pin] + ": " +
                         (kSessionPinInputs[pin] ? "1" : "0"));
    return labels;
}

std::vector<std::string> PinLabels(const TForm1& form) {
    std::vector<std::string> labels;
    for (const TPinRow& row : PinRows(form.ui))
        labels.push_back(row.label->text().toStdString());
    return labels;
}

bool WaveLoopRanAway() {
    return std::exchange(gWaveLoopRanAway, false);
}
