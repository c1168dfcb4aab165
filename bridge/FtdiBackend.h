#pragma once
// The bridge served by libftdi1 (Debian's open-source FTDI library on libusb) where no
// D2XX library is installed: the same entry points, with the differences made up here.
//
// - Listing: only devices with the IDs named by FT_SetVIDPID are listed, and nothing is
//   listed before that, so no other FTDI device on the machine (a USB-serial adapter) is
//   ever opened, reset or taken from its kernel driver.
// - The receive queue: libftdi has none to query, so each open device keeps its own
//   buffer, topped up from the chip by every queue query and read; a reset or an RX
//   purge empties it.
// - Writes: libftdi re-sends partial transfers, so a write is whole or it failed.
#include "bridge/BridgeLibrary.h"

#include <string>

// Fills the table with this backend's entry points; false when libftdi cannot start
// (libusb finds no USB subsystem).
bool InstallFtdiBackend(TBridgeEntryPoints& table);
// Frees what the backend keeps between calls: the last device listing, and closes the
// devices still open.
void ReleaseFtdiBackend();
// "libftdi1 1.5" with the library's own version.
std::string FtdiBackendName();

// The latency timer set at every open: the chip sends a partial packet after this many
// ms, so a queue query with nothing queued costs no more than this.
inline constexpr unsigned char kFtdiLatencyMs = 1;
// At least the loader's largest write (a 65,536-byte chunk and its header), so one write
// is one bulk transfer.
inline constexpr unsigned kFtdiWriteChunk = 1u << 17;
