#pragma once
// Pause commands and the sink they are written through.
#include <cstdint>

// The connection's send operations. Both return false after a failed write, having
// already reported it; callers stop at the first false.
class TCommandSink {
public:
    virtual ~TCommandSink() = default;
    virtual bool SendByte(uint8_t value) = 0;
    virtual bool SendBytes(const uint8_t* buffer, uint32_t count) = 0;
};

// Writes 0x12, 0x8F and the pause code for ns (saturating) into out.
void EncodeLongPause(uint8_t out[3], int64_t ns);
void PauseNs(TCommandSink& sink, int64_t ns);
void PauseUs(TCommandSink& sink, int32_t us);
