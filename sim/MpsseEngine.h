#pragma once
// The bridge's MPSSE engine, as far as the configuration transfer uses it: pin
// setting and reading, clock setup, byte clocking and the bad-command answer.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zsim {

// What the engine's pins are wired to on the programmer's board.
class MpsseWiring {
  public:
    virtual ~MpsseWiring() = default;
    // High-byte pin 7, the FPGA's program pin; called when its level changes.
    virtual void ProgramPin(bool high) = 0;
    // Bytes clocked out on the data line.
    virtual void ClockedOut(const uint8_t* data, size_t count) = 0;
};

class MpsseEngine {
  public:
    explicit MpsseEngine(MpsseWiring& wiring) : wiring_(wiring) {}

    // A command's operands and data may continue in a later call.
    void Feed(const uint8_t* data, size_t count, std::vector<uint8_t>& reply);
    // Back to power-on: parser idle, every pin an input, the clock divided by 5.
    void Reset();
    // How long the data clocked out since the last call took at the set clock.
    std::chrono::nanoseconds TakeClockedTime();

  private:
    void Start(uint8_t command, std::vector<uint8_t>& reply);
    void Finish();
    void SetHighByte(uint8_t value, uint8_t direction);
    // Turns the bits clocked so far into time before the clock changes.
    void SettleClockedTime();
    // Inputs read high: the board pulls them up.
    static uint8_t Levels(uint8_t value, uint8_t direction) {
        return uint8_t((value & direction) | ~direction);
    }

    MpsseWiring& wiring_;
    uint8_t command_ = 0;
    size_t operandsNeeded_ = 0;
    size_t operandCount_ = 0;
    uint8_t operands_[2] = {};
    uint32_t dataLeft_ = 0;
    uint8_t lowValue_ = 0, lowDirection_ = 0;
    uint8_t highValue_ = 0, highDirection_ = 0;
    uint16_t divisor_ = 0;
    bool divideBy5_ = true;
    uint64_t clockedBits_ = 0;   // at the present clock
    uint64_t settledThirds_ = 0; // thirds of a ns: clocked time not yet taken
};

} // namespace zsim
