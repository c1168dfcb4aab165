#pragma once
// Writes a fixed-size command (a burst, a word, a DAC setting) as one write.
#include "link/CommandStream.h"

#include <array>
#include <cstddef>
#include <cstdint>

template <std::size_t N> bool SendArray(TCommandSink& sink, const std::array<uint8_t, N>& bytes) {
    return sink.SendBytes(bytes.data(), static_cast<uint32_t>(N));
}
