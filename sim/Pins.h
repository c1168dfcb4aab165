#pragma once
// The eight target pins D, C, I, L, P, R, S, T (0..7): what the programmer drives
// and pulls, and what the outside world applies.
#include <array>
#include <cstdint>

namespace zsim {

inline constexpr int kPinCount = 8;

class Pins {
  public:
    // Drive codes: upper bit driven, lower bit the level (0 and 1 not driven).
    void SetDrive(int pin, uint8_t code) { drive_[pin] = code & 3; }
    // Pull codes: 1 down, 2 up, anything else none.
    void SetPull(int pin, uint8_t code) { pull_[pin] = code & 3; }
    // -1 floating, 0 or 1 applied by the outside world.
    void SetExternal(int pin, int level) { external_[pin] = level < 0 ? -1 : level ? 1 : 0; }
    // Drive and pull released; the outside world stays as it is.
    void Release();

    uint8_t Drive(int pin) const { return drive_[pin]; }
    uint8_t Pull(int pin) const { return pull_[pin]; }
    bool Level(int pin) const;
    // Levels of four pins from firstPin on, in bits 0..3.
    uint8_t Levels(int firstPin) const;

  private:
    std::array<uint8_t, kPinCount> drive_{};
    std::array<uint8_t, kPinCount> pull_{};
    std::array<int, kPinCount> external_{-1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace zsim
