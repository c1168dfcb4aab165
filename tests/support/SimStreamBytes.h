#pragma once
// Command-stream bytes for the simulator tests, spelled here from the framing rules
// so that no test leans on the tester's encoders. In a namespace of their own: the
// tester's link layer has functions of the same names.
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace simbytes {

using Bytes = std::vector<uint8_t>;

// Both pin reads, the status byte, and the VDD, VPP and CVPP readings.
inline const Bytes kStatusPoll{0x24, 0x2C, 0x16, 0x29, 0x80, 0x29, 0x81, 0x29, 0x83};

// The five bytes of a word write: register a, payload b and c.
Bytes Word(uint8_t a, uint8_t b = 0, uint8_t c = 0);
// opDacSet for channel 0 (VDD) or 1 (VPP) and a 12-bit code.
Bytes DacSet(int channel, int code);
Bytes Join(std::initializer_list<Bytes> parts);

} // namespace simbytes
