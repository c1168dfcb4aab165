#pragma once
// The bridge's MPSSE engine, as far as the configuration transfer uses it: pin
// setting and reading, clock setup, byte clocking and the bad-command answer.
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
    // Back to power-on: parser idle, every pin an input.
    void Reset();

  private:
    void Start(uint8_t command, std::vector<uint8_t>& reply);
    void Finish();
    void SetHighByte(uint8_t value, uint8_t direction);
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
};

} // namespace zsim
