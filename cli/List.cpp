// zorva-cli list: the programmers attached, found without taking any of them.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "link/Json.h"
#include "link/ProgrammerList.h"
#include "link/QuitSignals.h"

int RunList(const TCliOptions& options) {
    const TProgrammerListing listing = ListProgrammers();
    // A quit during the search lock's wait: nothing was listed.
    if (QuitSignalCame()) {
        Tell(std::string("interrupted by ") + QuitSignalThatCame());
        return kExitFailed;
    }
    std::vector<int32_t> serials;
    for (const int32_t serial : listing.serials)
        if (!options.serial || serial == *options.serial)
            serials.push_back(serial);
    if (options.json) {
        TJson json = TJson::array();
        for (const int32_t serial : serials)
            json.push_back({{"serial", SerialText(serial)}, {"backend", listing.backend}});
        WriteLine(JsonText(json));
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
