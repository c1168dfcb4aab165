#pragma once
// What the configured FPGA controls and reports: pins, supplies, memory, LED,
// button and fault reports. The command decoder calls in with decoded fields.
#include "Memory.h"
#include "Pins.h"
#include "Supplies.h"

#include <cstdint>
#include <vector>

namespace zsim {

class Programmer {
  public:
    // Command effects.
    void SetDrive(int pin, uint8_t code) { pins_.SetDrive(pin, code); }
    void SetPull(int pin, uint8_t code) { pins_.SetPull(pin, code); }
    void SetDac(int channel, int code) { supplies_.SetDac(channel, code); }
    void WriteWord(uint8_t reg, uint8_t b, uint8_t c);

    // Replies, appended to reply.
    void ReadPins(int firstPin, std::vector<uint8_t>& reply) const;
    void ReadStatus(std::vector<uint8_t>& reply);
    void ReadMemory(std::vector<uint8_t>& reply) const;
    void ReadAdc(int channel, std::vector<uint8_t>& reply) const;

    // A new configuration starts the logic afresh; memory, the outside world and the
    // board's faults stay.
    void ResetLogic();

    // The outside world.
    void PressButton(bool pressed) { button_ = pressed; }
    void SetPinInput(int pin, int level) { pins_.SetExternal(pin, level); }
    // A fault report always has bit 7 set. It lasts until rwErrorClear.
    void RaiseFault(uint8_t report) { fault_ = uint8_t(report | 0x80); }
    // Raises report once, when status request number polls + 1 arrives.
    void RaiseFaultAfter(uint64_t polls, uint8_t report);

    // Faults of the board, for a self-test to find.
    void SetPinStuck(int pin, int level) { pins_.SetStuck(pin, level); }
    void ShortPins(int pin, int otherPin) { pins_.AddShort(pin, otherPin); }
    void ClearShorts() { pins_.ClearShorts(); }
    void SetSupplyError(int supply, SupplyError error) { supplies_.SetError(supply, error); }
    void SetVppLoad(double milliamps) { supplies_.SetVppLoad(milliamps); }

    const Pins& GetPins() const { return pins_; }
    const Supplies& GetSupplies() const { return supplies_; }
    Memory& GetMemory() { return memory_; }
    int Led() const { return led_; }
    uint64_t StatusRequests() const { return statusRequests_; }

  private:
    Pins pins_;
    Supplies supplies_;
    Memory memory_;
    uint8_t memAddress_ = 0;
    int led_ = 0;
    bool button_ = false;
    uint8_t fault_ = 0; // 0: none
    uint64_t statusRequests_ = 0;
    bool faultScheduled_ = false;
    uint64_t faultAfter_ = 0;
    uint8_t scheduledFault_ = 0;
};

} // namespace zsim
