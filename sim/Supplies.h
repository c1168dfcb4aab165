#pragma once
// The VDD and VPP supplies: DAC codes set the volts, the ADC measures them (and the
// current drawn from VPP) back, both through the calibration lines in memory.
#include "Memory.h"

#include <array>
#include <cstdint>

namespace zsim {

class Supplies {
  public:
    // The target's steady load on VPP while it is on.
    static constexpr double kVppLoadMilliamps = 2.0;

    void SetDac(int channel, int code) { dac_[channel & 1] = code & 0xFFF; }
    // Select/state bit pairs: a supply whose select bit is clear keeps its state.
    void SetPower(uint8_t bits);
    void Off();

    int Dac(int channel) const { return dac_[channel & 1]; }
    bool VddOn() const { return vddOn_; }
    bool VppOn() const { return vppOn_; }
    double VddVolts(const Memory& memory) const;
    double VppVolts(const Memory& memory) const;
    // The 10-bit reading of an ADC channel; 0 for a channel with nothing on it.
    int Reading(int channel, const Memory& memory) const;

  private:
    std::array<int, 2> dac_{};
    bool vddOn_ = false;
    bool vppOn_ = false;
};

} // namespace zsim
