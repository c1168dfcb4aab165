#pragma once
// The FPGA configuration image embedded in the program at build time.
#include <cstdint>
#include <optional>
#include <vector>

// Registers the embedded image with the resource system. Done once at program start;
// calling it again is harmless.
void RegisterFpgaImage();
// The embedded image's bytes; nothing when the program carries none.
std::optional<std::vector<uint8_t>> BuiltInFpgaImage();
