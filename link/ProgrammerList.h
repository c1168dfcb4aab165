#pragma once
// The programmers attached, found without opening any of them for use, and the serial
// text an operator reads on a programmer's label.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TProgrammerListing {
    bool libraryLoaded = false;
    std::string backend;          // TProgrammer::BackendName
    std::vector<int32_t> serials; // serial values; -1 for a serial that is not hex
};

// Loads the bridge library when needed and runs the device search.
TProgrammerListing ListProgrammers();
// Loads the bridge library when needed and names it ("D2XX (libftd2xx.so)"); empty when
// none can be loaded. No device is touched.
std::string LoadedBridgeBackend();

// "A6041234" for the serial value 0x041234; "unknown" for -1.
std::string SerialText(int32_t serialValue);
// The serial value of a programmer's serial text ("A6041234", either case); nothing for
// text that is no programmer's serial.
std::optional<int32_t> ParseSerialText(std::string_view text);
