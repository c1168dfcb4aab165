// Decoding the 72-byte calibration reply: it succeeds exactly when no reply byte has
// bit 7 set, a failure leaves the record as it was, and a success fills every field
// with the signed 16-bit value the memory bytes at its address spell.
// Input: the 72 reply bytes; shorter inputs are skipped, further bytes are ignored.
#include "FuzzCheck.h"
#include "link/Calibration.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

struct FieldAddress {
    int32_t TCalibration::*field;
    int address; // of the low byte
};

constexpr std::array<FieldAddress, 10> kLayout{{
    {&TCalibration::CvppRaw0mA, 40},
    {&TCalibration::CvppRaw100mA, 42},
    {&TCalibration::VddRaw0V, 48},
    {&TCalibration::VddRaw5V, 50},
    {&TCalibration::VppRaw0V, 52},
    {&TCalibration::VppRaw20V, 54},
    {&TCalibration::VddDac0V, 56},
    {&TCalibration::VddDac5V, 58},
    {&TCalibration::VppDac0V, 60},
    {&TCalibration::VppDac20V, 62},
}};

// Values no 16-bit field can take, so a field the decoder wrote is always visible.
TCalibration Sentinel() {
    TCalibration record;
    int32_t value = 0x5EA70000;
    for (const FieldAddress& entry : kLayout)
        record.*entry.field = value++;
    return record;
}

std::array<int32_t, 10> Fields(const TCalibration& record) {
    std::array<int32_t, 10> fields{};
    for (size_t i = 0; i < kLayout.size(); ++i)
        fields[i] = record.*kLayout[i].field;
    return fields;
}

// Memory byte at an address of the block: seven bits from the first reply byte of
// its pair, the eighth from bit 0 of the second.
int MemoryByte(const uint8_t* reply, int address) {
    const int pair = address - kCalibrationFirstAddress;
    return (reply[2 * pair] & 0x7F) + 128 * (reply[2 * pair + 1] & 1);
}

int32_t MemoryWord(const uint8_t* reply, int address) {
    const int word = MemoryByte(reply, address) + 256 * MemoryByte(reply, address + 1);
    return word >= 0x8000 ? word - 0x10000 : word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kCalibrationReplyLength)
        return 0;
    std::array<uint8_t, kCalibrationReplyLength> reply{};
    std::copy_n(data, reply.size(), reply.begin());

    TCalibration record = Sentinel();
    const bool decoded = DecodeCalibrationReply(reply.data(), record);
    const bool anyBit7 =
        std::any_of(reply.begin(), reply.end(), [](uint8_t b) { return b & 0x80; });
    FUZZ_CHECK(decoded == !anyBit7);
    if (!decoded) {
        FUZZ_CHECK(Fields(record) == Fields(Sentinel()));
        return 0;
    }
    for (const FieldAddress& entry : kLayout) {
        const int32_t value = record.*entry.field;
        FUZZ_CHECK(value >= INT16_MIN && value <= INT16_MAX);
        FUZZ_CHECK(value == MemoryWord(reply.data(), entry.address));
    }
    return 0;
}
