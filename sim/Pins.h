#pragma once
// The eight target pins D, C, I, L, P, R, S, T (0..7): what the programmer drives
// and pulls, what the outside world applies, and the board's pin faults.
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
    void SetExternal(int pin, int level) { external_[pin] = LevelOrNone(level); }
    // Drive and pull released; the outside world and the faults stay as they are.
    void Release();

    // Faults of the board. A stuck input reads its level (-1: not stuck) whatever
    // is on the pin; what the pin drives still reaches the pins shorted to it.
    void SetStuck(int pin, int level) { stuck_[pin] = LevelOrNone(level); }
    // Shorts join pins into nets; a pin shorted to itself changes nothing.
    void AddShort(int pin, int otherPin);
    void ClearShorts() { shortedTo_.fill(0); }

    uint8_t Drive(int pin) const { return drive_[pin]; }
    uint8_t Pull(int pin) const { return pull_[pin]; }
    bool Level(int pin) const;
    // Levels of four pins from firstPin on, in bits 0..3.
    uint8_t Levels(int firstPin) const;

  private:
    enum class Source { Driven, External, Pulled };

    static int LevelOrNone(int level) { return level < 0 ? -1 : level ? 1 : 0; }
    // The pins joined to pin by shorts, pin included, as a bit mask.
    uint8_t NetOf(int pin) const;
    // What pin puts on its net through source: -1 nothing, else a level.
    int LevelFrom(int pin, Source source) const;

    std::array<uint8_t, kPinCount> drive_{};
    std::array<uint8_t, kPinCount> pull_{};
    std::array<int, kPinCount> external_{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, kPinCount> stuck_{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<uint8_t, kPinCount> shortedTo_{}; // per pin: the pins wired straight to it
};

} // namespace zsim
