#pragma once
// The programmer's 256-byte memory, holding its calibration block at 32..67.
#include <array>
#include <cstdint>

namespace zsim {

// Addresses of the calibration points (signed 16-bit, little-endian).
enum CalibrationAddress : uint8_t {
    kCvppRaw0mA = 40,
    kCvppRaw100mA = 42,
    kVddRaw0V = 48,
    kVddRaw5V = 50,
    kVppRaw0V = 52,
    kVppRaw20V = 54,
    kVddDac0V = 56,
    kVddDac5V = 58,
    kVppDac0V = 60,
    kVppDac20V = 62,
};

class Memory {
  public:
    Memory(); // erased, with the default calibration block

    uint8_t Byte(uint8_t address) const { return bytes_[address]; }
    void SetByte(uint8_t address, uint8_t value) { bytes_[address] = value; }
    int16_t Word(CalibrationAddress address) const;

  private:
    void SetWord(CalibrationAddress address, int16_t value);

    std::array<uint8_t, 256> bytes_;
};

} // namespace zsim
