#include "Memory.h"

namespace zsim {

// Points of a plausible board: 10-bit readings stay inside 0..1023 up to
// VDD 5.5 V and VPP 20 V, 12-bit DAC codes inside 0..4095.
Memory::Memory() {
    bytes_.fill(0xFF);
    SetWord(kCvppRaw0mA, 20);
    SetWord(kCvppRaw100mA, 720);
    SetWord(kVddRaw0V, 12);
    SetWord(kVddRaw5V, 862);
    SetWord(kVppRaw0V, 8);
    SetWord(kVppRaw20V, 968);
    SetWord(kVddDac0V, 40);
    SetWord(kVddDac5V, 3440);
    SetWord(kVppDac0V, 25);
    SetWord(kVppDac20V, 3785);
}

int16_t Memory::Word(CalibrationAddress address) const {
    return int16_t(uint16_t(bytes_[address] | bytes_[address + 1] << 8));
}

void Memory::SetWord(CalibrationAddress address, int16_t value) {
    bytes_[address] = uint8_t(value & 0xFF);
    bytes_[address + 1] = uint8_t((uint16_t(value) >> 8) & 0xFF);
}

} // namespace zsim
