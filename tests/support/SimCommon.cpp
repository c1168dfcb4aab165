/*
 * Builds images and commands for the simulator tests and reads back the simulator's event trace.
 * MakePlaceholder fills an image and leaves its checksum to Reseal, which tests can call again
 * after altering bytes.
 */
#include "SimCommon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iomanip>

uint32_t ReferenceCrc32(const uint8_t* data, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        // Subtracting the low bit from zero gives a mask of all ones or none, so the polynomial
        // applies only when a 1 is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

static void PutLittleEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

void Reseal(Bytes& image) {
    // Needs at least four bytes, or the subtraction wraps.
    size_t body = image.size() - 4;
    PutLittleEndian(image.data() + body, ReferenceCrc32(image.data(), body));
}

Bytes MakePlaceholder(uint32_t length) {
    Bytes image(length);
    std::memcpy(image.data(), "ZRVAFPGA", 8);
    PutLittleEndian(image.data() + 8, length);
    // The filler repeats every 251 bytes, out of step with power-of-two blocks; byte 12 is 84.
    for (size_t i = 12; i < length; ++i)
        image[i] = uint8_t(i * 7 % 251);
    Reseal(image);
    return image;
}

Bytes ClockOut(const uint8_t* data, size_t count) {
    Bytes command(3 + count);
    command[0] = 0x10;
    // The length goes out as count minus one, low byte first: 256 bytes give FF 00. Count must be
    // 1 to 65536.
    command[1] = uint8_t((count - 1) & 0xFF);
    command[2] = uint8_t((count - 1) >> 8);
    std::copy_n(data, count, command.begin() + 3);
    return command;
}

void ClearSimEnvironment() {
    zsim_unset_environment();
}

std::vector<Event> TraceEvents() {
    std::vector<Event> events;
    for (size_t i = 0; i < zsim_event_count(); ++i) {
        Bytes bytes(zsim_event_bytes(i, nullptr, 0));
        zsim_event_bytes(i, bytes.data(), bytes.size());
        events.push_back({zsim_event_name(i), zsim_event_status(i), bytes});
    }
    return events;
}

void PrintTo(const Event& event, std::ostream* os) {
    *os << event.name << " -> " << event.status;
    for (uint8_t b : event.bytes)
        *os << ' ' << std::hex << std::setw(2) << std::setfill('0') << int(b) << std::dec;
}
