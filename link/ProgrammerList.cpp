/*
 * Lists the attached programmers from the bridge library's device list and converts a serial
 * between its numeric value and its printed text. A later open can use the same value as its
 * filter.
 */
#include "link/ProgrammerList.h"

#include "bridge/BridgeLibrary.h"
#include "bridge/DeviceSearch.h"
#include "link/OperatorTexts.h"
#include "link/Programmer.h"

#include <cstdio>

TProgrammerListing ListProgrammers() {
    TProgrammerListing listing;
    listing.libraryLoaded = LoadBridgeLibrary();
    // Returns with listed still false and backend empty, so a caller can tell a library that did
    // not load from one that found nothing.
    if (!listing.libraryLoaded)
        return listing;
    listing.backend = TProgrammer::BackendName();
    std::vector<TListedDevice> devices;
    listing.listed =
        ListDevicesUnopened(kProgrammerVendorId, kProgrammerProductId, kProgrammerSerialMask, devices);
    for (const TListedDevice& device : devices)
        listing.programmers.push_back({SerialValue(device.serial), device.busy});
    return listing;
}

// A busy programmer whose serial could not be read carries -1, so only kAnySerial matches it and
// its line says "unknown".
std::vector<std::string> HeldElsewhereTexts(int32_t serialFilter) {
    std::vector<std::string> texts;
    for (const TListedProgrammer& programmer : ListProgrammers().programmers)
        if (programmer.busy && (serialFilter == kAnySerial || serialFilter == programmer.serial))
            texts.push_back(HeldByAnotherProgramText(SerialText(programmer.serial)));
    return texts;
}

std::string LoadedBridgeBackend() {
    return LoadBridgeLibrary() ? TProgrammer::BackendName() : std::string{};
}

// Every programmer's serial starts "A6"; the value keeps the six hex digits after it.
std::string SerialText(int32_t serialValue) {
    if (serialValue < 0)
        return "unknown";
    char text[16];
    // The mask keeps the text at eight characters, leading zeros included: 0x1234 becomes
    // "A6001234".
    std::snprintf(text, sizeof text, "A6%06X", static_cast<unsigned>(serialValue) & 0xFFFFFFu);
    return text;
}

std::optional<int32_t> ParseSerialText(std::string_view text) {
    if (!SerialMatchesMask(kProgrammerSerialMask, text))
        return std::nullopt;
    const int32_t value = SerialValue(text);
    if (value < 0)
        return std::nullopt;
    return value;
}
