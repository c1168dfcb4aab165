#pragma once
// The FPGA configuration image embedded in the program at build time.
#include <cstdint>
#include <optional>
#include <vector>

// The embedded image's bytes; nothing when the program carries none.
std::optional<std::vector<uint8_t>> BuiltInFpgaImage();
