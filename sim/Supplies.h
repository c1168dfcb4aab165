#pragma once
// The VDD and VPP supplies: DAC codes set the volts, the ADC measures them (and the
// current drawn from VPP) back, both through the calibration lines in memory.
#include "Memory.h"

#include <array>
#include <cstdint>

namespace zsim {

// A supply's output error: it gives set volts x gain + offset, never below 0 V.
struct SupplyError {
    double gain = 1.0;
    int offsetMillivolts = 0;
};

class Supplies {
  public:
    // The target's steady load on VPP while it is on, unless the board says otherwise.
    static constexpr double kVppLoadMilliamps = 2.0;

    // Supplies are numbered like the DAC channels: 0 VDD, 1 VPP.
    void SetDac(int channel, int code) { dac_[channel & 1] = code & 0xFFF; }
    // Select/state bit pairs: a supply whose select bit is clear keeps its state.
    void SetPower(uint8_t bits);
    void Off();
    // DAC codes 0 and both supplies off; the board's errors and load stay.
    void RestartLogic();

    // Faults of the board.
    void SetError(int supply, SupplyError error) { errors_[supply & 1] = error; }
    void SetVppLoad(double milliamps) { vppLoadMilliamps_ = milliamps; }

    int Dac(int channel) const { return dac_[channel & 1]; }
    bool VddOn() const { return vddOn_; }
    bool VppOn() const { return vppOn_; }
    double VddVolts(const Memory& memory) const;
    double VppVolts(const Memory& memory) const;
    // The 10-bit reading of an ADC channel; 0 for a channel with nothing on it.
    int Reading(int channel, const Memory& memory) const;

  private:
    double Output(int supply, double setVolts) const;

    std::array<int, 2> dac_{};
    bool vddOn_ = false;
    bool vppOn_ = false;
    std::array<SupplyError, 2> errors_{};
    double vppLoadMilliamps_ = kVppLoadMilliamps;
};

} // namespace zsim
