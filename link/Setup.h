#pragma once
// A setup: one fixture's bench as an operator keeps it in a file (link/SetupFile.h), with
// the target's names for the pins, its electrical limits and its power sequences.
#include "link/BenchEvent.h"
#include "link/BenchSequence.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What the target may see: at most these levels; some pins never driven; while VPP is
// on, only some pins driven (pin P is released by VPP itself, so it is never asked).
struct TTargetLimits {
    int32_t vddMaxMillivolts = kVddMaxMillivolts;
    int32_t vppMaxMillivolts = kVppMaxMillivolts;
    std::array<bool, kPinCount> neverDriven{};
    std::array<bool, kPinCount> drivenWithVpp{true, true, true, true, true, true, true, true};
    bool operator==(const TTargetLimits&) const = default;
};

struct TSetupImage {
    std::string path; // as resolved against the setup file's folder
    uint32_t crc32 = 0;
    bool operator==(const TSetupImage&) const = default;
};

struct TSetup {
    std::string name; // one line, never empty: it names the setup in every refusal
    std::string note;
    std::array<std::string, kPinCount> pinNames{}; // "MCLR"; empty for none
    // The bench it describes: the levels, which supplies are on, the pins, the LED.
    TBenchState state;
    TTargetLimits limits;
    std::optional<TSetupImage> image;
    TBenchSequence powerUp;
    // Unless the file says otherwise, the bench's release-and-off.
    TBenchSequence powerDown{{TSequenceStep::TKind::ReleaseAndOff}};
    bool operator==(const TSetup&) const = default;
};

// "D (MCLR)", or "D" for a pin with no name.
std::string PinLabel(const TSetup& setup, int pin);
// Words about one pin with its name in the setup: "pin C pull-down" becomes
// "pin C (PGC) pull-down"; words that do not start with that pin stay as they are.
std::string WithPinName(const TSetup& setup, int pin, const std::string& words);
// "the setup \"PIC16 3V3\""
std::string SetupWords(const TSetup& setup);
// Why the image's CRC-32 refuses the connection ("FPGA image ... has CRC-32 ..., and the
// setup \"PIC16 3V3\" wants ..."); empty when the setup names no image or the image is it.
// imageSource names the image in use (its path, or "built in").
std::string SetupImageMismatch(const TSetup& setup, uint32_t imageCrc32,
                               const std::string& imageSource);
