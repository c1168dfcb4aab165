/*
 * Carries the settings over to one programmer: button and pin levels, a delayed fault, then stuck
 * pins, shorts, supply errors and VPP load.
 */
#include "BoardSetup.h"

namespace zsim {

void SetUpBoard(Programmer& programmer, const Settings& settings) {
    programmer.PressButton(settings.buttonPressed);
    // Stops at the shorter of the two, so "01" sets pins 0 and 1 only.
    for (size_t pin = 0; pin < kPinCount && pin < settings.pinInputs.size(); ++pin) {
        char c = settings.pinInputs[pin];
        // Characters other than '0' and '1' become -1.
        programmer.SetPinInput(int(pin), c == '0' ? 0 : c == '1' ? 1 : -1);
    }
    if (settings.fault)
        programmer.RaiseFaultAfter(settings.faultAfterPolls, *settings.fault);
    for (const StuckPin& stuck : settings.stuckPins)
        programmer.SetPinStuck(stuck.pin, stuck.level);
    for (const PinShort& pinShort : settings.shorts)
        programmer.ShortPins(pinShort.pin, pinShort.otherPin);
    for (int supply = 0; supply < 2; ++supply)
        programmer.SetSupplyError(supply, settings.supplyErrors[size_t(supply)]);
    if (settings.vppLoadMilliamps)
        programmer.SetVppLoad(*settings.vppLoadMilliamps);
}

} // namespace zsim
