#include "resources/FpgaImage.h"

#include <cstddef>

// Generated at build time from the image file.
extern const uint8_t kBuiltInFpgaImage[];
extern const size_t kBuiltInFpgaImage_size;

std::optional<std::vector<uint8_t>> BuiltInFpgaImage() {
    if (kBuiltInFpgaImage_size == 0)
        return std::nullopt;
    return std::vector<uint8_t>(kBuiltInFpgaImage, kBuiltInFpgaImage + kBuiltInFpgaImage_size);
}
