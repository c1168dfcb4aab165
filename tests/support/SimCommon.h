#pragma once
// What the tests of either simulator share: exact byte sequences, the placeholder
// image, and the recorded events. Links no simulator: the test program links the
// one it drives, and these calls go to it.
#include "SimStreamBytes.h"
#include "ZorvaSim.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

using simbytes::Bytes;
using simbytes::kStatusPoll;

inline constexpr uint32_t kProgrammerVid = 0xA600;
inline constexpr uint32_t kProgrammerPid = 0xA003;
inline constexpr uint8_t kModeReset = 0x00;
inline constexpr uint8_t kModeMpsse = 0x02;
inline constexpr uint8_t kModeCbus = 0x20;
inline constexpr uint8_t kModeFifo = 0x40;
inline constexpr uint32_t kPlaceholderLength = 132164;

// The word that resets the programmer's logic.
inline const Bytes kResetWordBytes{0x21, 0x80, 0x80, 0x81, 0x90};
// The MPSSE writes that pulse the FPGA's program pin: low, then high again.
inline const Bytes kProgramPinLow{0x82, 0x00, 0x80};
inline const Bytes kProgramPinHigh{0x82, 0x80, 0x80};

// A placeholder image of the given length: magic, length, filler, CRC-32.
Bytes MakePlaceholder(uint32_t length);
// The CRC-32 of IEEE 802.3, bit by bit.
uint32_t ReferenceCrc32(const uint8_t* data, size_t count);
// Rewrites the last four bytes to the CRC of everything before them.
void Reseal(Bytes& image);

// Names parameterised tests after their case's name member.
struct CaseName {
    template <typename Info> std::string operator()(const Info& testInfo) const {
        return testInfo.param.name;
    }
};

// The MPSSE command that clocks count data bytes out, with the bytes.
Bytes ClockOut(const uint8_t* data, size_t count);

// Removes every ZORVA_SIM_* variable this suite uses, so a caller's environment
// cannot change the results.
void ClearSimEnvironment();

struct Event {
    std::string name;
    uint32_t status;
    Bytes bytes;
    bool operator==(const Event&) const = default;
};
std::vector<Event> TraceEvents();
void PrintTo(const Event& event, std::ostream* os);
