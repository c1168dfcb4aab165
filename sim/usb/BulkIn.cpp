/*
 * Builds one IN transfer by moving queued reply bytes into packets, each opened by the chip's
 * modem-status header.
 */
#include "BulkIn.h"

#include <algorithm>

namespace zsim {

size_t FillInTransfer(ReceiveQueue& queue, const ChipTraits& chip, uint8_t* out, size_t length) {
    queue.Query();
    size_t filled = 0;
    while (length - filled >= kModemStatusLength) {
        size_t packet = std::min<size_t>(chip.bulkPacketSize, length - filled);
        uint8_t* at = out + filled;
        std::copy_n(chip.modemStatus, kModemStatusLength, at);
        size_t payload = queue.Read(at + kModemStatusLength, packet - kModemStatusLength);
        filled += kModemStatusLength + payload;
        // Exactly 510 queued bytes fill a 512-byte packet, so a header-only packet follows if room
        // remains.
        if (kModemStatusLength + payload < chip.bulkPacketSize)
            break;
    }
    return filled;
}

} // namespace zsim
