#include "Pins.h"

namespace zsim {
namespace {
constexpr uint8_t kDriven = 2;
constexpr uint8_t kPullUp = 2;
} // namespace

void Pins::Release() {
    drive_.fill(0);
    pull_.fill(0);
}

bool Pins::Level(int pin) const {
    if (drive_[pin] & kDriven)
        return drive_[pin] & 1;
    if (external_[pin] >= 0)
        return external_[pin] == 1;
    return pull_[pin] == kPullUp; // pulled down and unpulled both read 0
}

uint8_t Pins::Levels(int firstPin) const {
    uint8_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = uint8_t(bits | Level(firstPin + i) << i);
    return bits;
}

} // namespace zsim
