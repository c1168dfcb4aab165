#pragma once
// Loading the FPGA configuration over the bridge's MPSSE engine.
#include "bridge/D2xx.h"

#include <cstdint>

inline constexpr uint32_t kQueueWaitMs = 1000;

// Registers the embedded image TALVBIN with the resource system. Done once at program
// start; calling it again is harmless.
void RegisterFpgaImage();
// Reads the embedded image TALVBIN and configures; false also when the image is missing.
bool LoadFpgaConfiguration(FT_HANDLE handle);
bool ConfigureFpga(FT_HANDLE handle, const uint8_t* image, int32_t length);
bool WaitForQueue(FT_HANDLE handle, DWORD count);
