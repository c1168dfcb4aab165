#pragma once
// Loading the FPGA configuration over the bridge's MPSSE engine.
#include "bridge/D2xx.h"

#include <cstdint>

inline constexpr uint32_t kQueueWaitMs = 1000;

// Pushes the image into the FPGA and leaves the bridge in synchronous FIFO mode
// (unless the bridge reset itself failed); true when the FPGA reports it configured.
bool ConfigureFpga(FT_HANDLE handle, const uint8_t* image, int32_t length);
// Waits up to kQueueWaitMs for count bytes in the receive queue.
bool WaitForQueue(FT_HANDLE handle, DWORD count);
