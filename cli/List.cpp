// zorva-cli list: the programmers attached, found without taking any of them.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "link/JsonText.h"
#include "link/ProgrammerList.h"

int RunList(const TCliOptions& options) {
    const TProgrammerListing listing = ListProgrammers();
    std::vector<int32_t> serials;
    for (const int32_t serial : listing.serials)
        if (!options.serial || serial == *options.serial)
            serials.push_back(serial);
    if (options.json) {
        std::string json = "[";
        for (const int32_t serial : serials)
            json += (json.size() > 1 ? "," : "") + TJsonObject()
                                                       .String("serial", SerialText(serial))
                                                       .String("backend", listing.backend)
                                                       .Text();
        WriteLine(json + "]");
    } else {
        for (const int32_t serial : serials)
            WriteLine(SerialText(serial) + "  " + listing.backend);
    }
    if (!listing.libraryLoaded) {
        Tell("Cannot load ftd2xx.dll library");
        return kExitNoProgrammer;
    }
    if (serials.empty()) {
        Tell("OpenDevice: Open failed");
        return kExitNoProgrammer;
    }
    return kExitOk;
}
