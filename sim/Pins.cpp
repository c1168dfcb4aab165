#include "Pins.h"

namespace zsim {
namespace {
constexpr uint8_t kDriven = 2;
constexpr uint8_t kPullDown = 1;
constexpr uint8_t kPullUp = 2;
} // namespace

void Pins::Release() {
    drive_.fill(0);
    pull_.fill(0);
}

void Pins::AddShort(int pin, int otherPin) {
    shortedTo_[pin] = uint8_t(shortedTo_[pin] | 1 << otherPin);
    shortedTo_[otherPin] = uint8_t(shortedTo_[otherPin] | 1 << pin);
}

uint8_t Pins::NetOf(int pin) const {
    uint8_t net = uint8_t(1 << pin);
    for (uint8_t grown = 0; grown != net;) {
        grown = net;
        for (int other = 0; other < kPinCount; ++other)
            if (grown >> other & 1)
                net = uint8_t(net | shortedTo_[other]);
    }
    return net;
}

int Pins::LevelFrom(int pin, Source source) const {
    switch (source) {
    case Source::Driven:
        return drive_[pin] & kDriven ? drive_[pin] & 1 : -1;
    case Source::External:
        return external_[pin];
    case Source::Pulled:
        return pull_[pin] == kPullUp ? 1 : pull_[pin] == kPullDown ? 0 : -1;
    }
    return -1;
}

// On a net the strongest kind of source present decides: a driver over the
// outside world over a pull. Equal sources that disagree read 0: two drivers
// fighting, or two pulls meeting half-way, do not reach an input's high level.
// A floating net reads 0.
bool Pins::Level(int pin) const {
    if (stuck_[pin] >= 0)
        return stuck_[pin] == 1;
    const uint8_t net = NetOf(pin);
    for (Source source : {Source::Driven, Source::External, Source::Pulled}) {
        bool any = false;
        bool allHigh = true;
        for (int member = 0; member < kPinCount; ++member) {
            int level = net >> member & 1 ? LevelFrom(member, source) : -1;
            any = any || level >= 0;
            allHigh = allHigh && level != 0;
        }
        if (any)
            return allHigh;
    }
    return false;
}

uint8_t Pins::Levels(int firstPin) const {
    uint8_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits = uint8_t(bits | Level(firstPin + i) << i);
    return bits;
}

} // namespace zsim
