#pragma once
// One USB bridge chip with the programmer behind it: bit modes, the receive queue,
// and where written bytes go in each mode.
#include "Fpga.h"
#include "MpsseEngine.h"
#include "ReceiveQueue.h"

#include <chrono>
#include <cstdint>

namespace zsim {

inline constexpr uint8_t kModeReset = 0x00;
inline constexpr uint8_t kModeMpsse = 0x02;
inline constexpr uint8_t kModeCbusBitBang = 0x20;
inline constexpr uint8_t kModeSyncFifo = 0x40;

class Bridge {
  public:
    Bridge() = default;
    Bridge(const Bridge&) = delete; // the engine holds a reference to the FPGA
    Bridge& operator=(const Bridge&) = delete;

    // False for a mode this bridge does not model; the mode then stays.
    bool SetBitMode(uint8_t mode);
    uint8_t BitMode() const { return mode_; }
    // The pins FT_GetBitMode reads.
    uint8_t PinStates() const;
    // Returns how long the MPSSE engine takes to clock out what the bytes carry.
    std::chrono::nanoseconds Write(const uint8_t* data, size_t count);

    // The chip sends a short IN packet only when this runs out after its last packet.
    void SetLatencyTimer(uint8_t milliseconds) { latencyMs_ = milliseconds; }
    uint8_t LatencyTimer() const { return latencyMs_; }
    // When the chip last sent an IN packet, on the timing model's clock.
    std::chrono::nanoseconds lastInPacket{0};

    ReceiveQueue& Queue() { return queue_; }
    Fpga& GetFpga() { return fpga_; }
    const Fpga& GetFpga() const { return fpga_; }

  private:
    uint8_t mode_ = kModeReset;
    uint8_t latencyMs_ = 16;
    Fpga fpga_;
    MpsseEngine mpsse_{fpga_};
    ReceiveQueue queue_;
};

} // namespace zsim
