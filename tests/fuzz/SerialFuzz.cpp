// Serial texts as a bridge device may report them: normalisation, the mask comparison
// and the serial value, held to their properties for any mask and any serial text.
// Input: one byte giving the mask's length, the mask, then the serial text.
#include "FuzzCheck.h"
#include "bridge/DeviceSearch.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

std::string ChangeCase(std::string_view text, char first, char last, int shift) {
    std::string result(text);
    for (char& c : result)
        if (c >= first && c <= last)
            c = static_cast<char>(c + shift);
    return result;
}

std::string Upper(std::string_view text) {
    return ChangeCase(text, 'a', 'z', 'A' - 'a');
}
std::string Lower(std::string_view text) {
    return ChangeCase(text, 'A', 'Z', 'a' - 'A');
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The number eight hex digits spell, cut to 24 bits; -1 for any other text.
int64_t ExpectedSerialValue(std::string_view text) {
    if (text.size() != 8)
        return -1;
    int64_t value = 0;
    for (char c : text) {
        if (HexDigit(c) < 0)
            return -1;
        value = value * 16 + HexDigit(c);
    }
    return value % 0x1000000;
}

void CheckNormalisation(std::string_view serial) {
    const bool dropsA = serial.size() == 9 && serial[8] == 'A';
    FUZZ_CHECK(NormaliseSerial(serial) == (dropsA ? serial.substr(0, 8) : serial));
}

void CheckSerialValue(std::string_view serial) {
    const int32_t value = SerialValue(serial);
    FUZZ_CHECK(value == -1 || (value >= 0 && value <= 0xFFFFFF));
    FUZZ_CHECK(value == ExpectedSerialValue(serial));
    FUZZ_CHECK(SerialValue(Upper(serial)) == value);
    FUZZ_CHECK(SerialValue(Lower(serial)) == value);
}

void CheckMask(std::string_view mask, std::string_view serial) {
    const bool fits = SerialMatchesMask(mask, serial);
    FUZZ_CHECK(SerialMatchesMask(serial, serial));
    // '?' is a wildcard on both sides, so the comparison is symmetric.
    FUZZ_CHECK(SerialMatchesMask(serial, mask) == fits);
    FUZZ_CHECK(SerialMatchesMask(Upper(mask), Lower(serial)) == fits);
    FUZZ_CHECK(SerialMatchesMask(Lower(mask), Upper(serial)) == fits);
    FUZZ_CHECK(SerialMatchesMask(std::string(serial.size(), '?'), serial));
    if (mask.size() != serial.size()) {
        FUZZ_CHECK(!fits);
        return;
    }
    // Without wildcards only the same text, up to the case of a..z, fits.
    const bool wildcards = mask.find('?') != mask.npos || serial.find('?') != serial.npos;
    if (!wildcards)
        FUZZ_CHECK(fits == (Upper(mask) == Upper(serial)));
    // A wildcard put into the serial text never turns a fit into a misfit.
    if (fits && !serial.empty()) {
        std::string widened(serial);
        widened[serial.size() / 2] = '?';
        FUZZ_CHECK(SerialMatchesMask(mask, widened));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t maskLength = std::min<size_t>(data[0], rest.size());
    const std::string_view mask = rest.substr(0, maskLength);
    const std::string_view serial = rest.substr(maskLength);

    CheckNormalisation(serial);
    CheckSerialValue(serial);
    CheckSerialValue(NormaliseSerial(serial));
    CheckMask(mask, serial);
    CheckMask(mask, NormaliseSerial(serial));
    return 0;
}
