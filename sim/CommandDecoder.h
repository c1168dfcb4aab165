#pragma once
// Framing of the command stream: splits bytes into commands, decodes their operand
// fields and hands the results to the programmer. Constant memory for any input.
#include "Programmer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zsim {

class CommandDecoder {
  public:
    void Feed(uint8_t byte, Programmer& programmer, std::vector<uint8_t>& reply);
    // Forgets the current command and any staged drive settings.
    void Reset();

  private:
    static constexpr uint8_t kNoCommand = 0xFF;
    static constexpr int kNotStaged = -1;

    void Start(uint8_t opcode, Programmer& programmer, std::vector<uint8_t>& reply);
    void Operand(uint8_t operand, Programmer& programmer, std::vector<uint8_t>& reply);
    void StageDrive(uint8_t operand, Programmer& programmer);
    void Execute(Programmer& programmer, std::vector<uint8_t>& reply);

    uint8_t opcode_ = kNoCommand;
    size_t operandCount_ = 0;
    std::array<uint8_t, 4> operands_{};
    // Per pin pair: the drive field (bits 3..0) waiting for the apply bit.
    std::array<int, 4> stagedDrive_{kNotStaged, kNotStaged, kNotStaged, kNotStaged};
};

} // namespace zsim
