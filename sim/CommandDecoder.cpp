#include "CommandDecoder.h"

#include "StreamCodes.h"

namespace zsim {
namespace {

constexpr int kPinsDCIL = 0;
constexpr int kPinsPRST = 4;

// Operands a fixed-length command takes; 0 for commands that act at once or take
// a variable number of operands one by one.
size_t FixedOperands(uint8_t opcode) {
    switch (opcode) {
    case opAdcRead:
        return 1;
    case opLongPause:
    case opDacSet:
        return 2;
    case opWordWrite:
        return 4;
    default:
        return 0;
    }
}

int PairOf(uint8_t operand) {
    return (operand >> 4) & 3;
}

} // namespace

void CommandDecoder::Feed(uint8_t byte, Programmer& programmer, std::vector<uint8_t>& reply) {
    if (byte & kOperandFlag)
        Operand(byte, programmer, reply);
    else
        Start(byte, programmer, reply);
}

void CommandDecoder::Reset() {
    opcode_ = kNoCommand;
    operandCount_ = 0;
    stagedDrive_.fill(kNotStaged);
}

void CommandDecoder::Start(uint8_t opcode, Programmer& programmer, std::vector<uint8_t>& reply) {
    // A drive command that ended without its apply operand changes nothing.
    Reset();
    opcode_ = opcode;
    switch (opcode) {
    case opReadPinsDCIL:
        programmer.ReadPins(kPinsDCIL, reply);
        break;
    case opReadPinsPRST:
        programmer.ReadPins(kPinsPRST, reply);
        break;
    case opReadStatus:
        programmer.ReadStatus(reply);
        break;
    case opMemRead:
        programmer.ReadMemory(reply);
        break;
    default: // short pauses only take time; the rest waits for operands
        break;
    }
}

void CommandDecoder::Operand(uint8_t operand, Programmer& programmer, std::vector<uint8_t>& reply) {
    if (opcode_ == opDriveSet) {
        StageDrive(operand, programmer);
    } else if (opcode_ == opPullSet) {
        int pair = PairOf(operand);
        programmer.SetPull(2 * pair, operand & 3);
        programmer.SetPull(2 * pair + 1, (operand >> 2) & 3);
    } else if (operandCount_ < FixedOperands(opcode_)) {
        operands_[operandCount_++] = operand;
        if (operandCount_ == FixedOperands(opcode_))
            Execute(programmer, reply);
    }
    // Operands of unknown commands, and surplus ones, are dropped.
}

// Operands without the apply bit are held; the apply operand sets its own pair and
// every held pair together, so all pins of one burst change at the same moment.
void CommandDecoder::StageDrive(uint8_t operand, Programmer& programmer) {
    stagedDrive_[PairOf(operand)] = operand & 0x0F;
    if (!(operand & kApplyBit))
        return;
    for (int pair = 0; pair < 4; ++pair) {
        if (stagedDrive_[pair] == kNotStaged)
            continue;
        programmer.SetDrive(2 * pair, uint8_t(stagedDrive_[pair] & 3));
        programmer.SetDrive(2 * pair + 1, uint8_t((stagedDrive_[pair] >> 2) & 3));
    }
    stagedDrive_.fill(kNotStaged);
}

void CommandDecoder::Execute(Programmer& programmer, std::vector<uint8_t>& reply) {
    const auto& op = operands_;
    switch (opcode_) {
    case opDacSet:
        programmer.SetDac((op[0] >> 5) & 1, (op[0] & 0x1F) << 7 | (op[1] & 0x7F));
        break;
    case opWordWrite: {
        uint32_t word = uint32_t(op[0] & 0x07) << 21 | uint32_t(op[1] & 0x7F) << 14 |
                        uint32_t(op[2] & 0x7F) << 7 | uint32_t(op[3] & 0x7F);
        programmer.WriteWord(uint8_t(word & 0xFF), uint8_t((word >> 8) & 0xFF),
                             uint8_t(word >> 16));
        break;
    }
    case opAdcRead:
        programmer.ReadAdc(op[0] & 0x7F, reply);
        break;
    default: // the long pause only takes time
        break;
    }
}

} // namespace zsim
