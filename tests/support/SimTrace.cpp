/*
 * Reads the simulator's event trace by position: a test takes a mark, acts, then collects the
 * writes or call names recorded from that mark on.
 */
#include "SimTrace.h"

#include "Backend.h"

#include "sim/ZorvaSim.h"

size_t SimTraceMark() {
    return zsim_event_count();
}

TWrite SimEventBytes(size_t event) {
    // The first call only asks for the size; the second fills the buffer.
    TWrite bytes(zsim_event_bytes(event, nullptr, 0));
    zsim_event_bytes(event, bytes.data(), bytes.size());
    return bytes;
}

TWrites SimWritesSince(size_t mark) {
    TWrites writes;
    for (size_t i = mark; i < zsim_event_count(); ++i)
        if (SimEventIsWrite(i))
            writes.push_back(SimEventBytes(i));
    return writes;
}

std::vector<std::string> SimCallsSince(size_t mark) {
    std::vector<std::string> names;
    for (size_t i = mark; i < zsim_event_count(); ++i)
        if (SimEventIsBridgeCall(i))
            names.emplace_back(zsim_event_name(i));
    return names;
}
