#pragma once
// The programmers attached, found without opening any of them for use, and the serial
// text an operator reads on a programmer's label.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TListedProgrammer {
    int32_t serial = -1; // the serial value; -1 for a serial that is not hex or not read
    bool busy = false;   // another program holds it
};

struct TProgrammerListing {
    bool libraryLoaded = false;
    bool listed = false;  // the library gave its device list
    std::string backend;  // TProgrammer::BackendName
    std::vector<TListedProgrammer> programmers;
};

// Loads the bridge library when needed and lists the programmers from the library's
// device list: none is opened, reset or configured, and one that another program holds
// is listed as busy.
TProgrammerListing ListProgrammers();
// After an open that found no programmer: a line for each one (with that serial, or any for
// kAnySerial) that another program holds, saying so; none when none is held.
std::vector<std::string> HeldElsewhereTexts(int32_t serialFilter);
// Loads the bridge library when needed and names it ("D2XX (libftd2xx.so)"); empty when
// none can be loaded. No device is touched.
std::string LoadedBridgeBackend();

// How a programmer's serial is written, for messages about one that is not.
inline constexpr const char* kProgrammerSerialRule = "A604 and four hex digits, such as A6041234";

// "A6041234" for the serial value 0x041234; "unknown" for -1.
std::string SerialText(int32_t serialValue);
// The serial value of a programmer's serial text ("A6041234", either case); nothing for
// text that is no programmer's serial.
std::optional<int32_t> ParseSerialText(std::string_view text);
