#pragma once
// What the chip sends on its bulk IN endpoint for one transfer.
#include "ChipDescriptors.h"
#include "ReceiveQueue.h"

#include <cstddef>
#include <cstdint>

namespace zsim {

// Packets of up to the chip's packet size, each starting with the modem-status
// header, the rest taken from the queue. A full packet is followed by the next one
// while the transfer has room; a short packet ends it. With nothing queued the
// transfer carries the header alone. Reveals one held piece of a split reply first,
// as a queue query does. Returns the bytes written to out.
size_t FillInTransfer(ReceiveQueue& queue, const ChipTraits& chip, uint8_t* out, size_t length);

} // namespace zsim
