// zorva-cli list: the programmers attached, from the bridge library's device list,
// without opening any; one that another program holds is listed as busy.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "link/JsonText.h"
#include "link/ProgrammerList.h"

int RunList(const TCliOptions& options) {
    const TProgrammerListing listing = ListProgrammers();
    std::vector<TListedProgrammer> programmers;
    for (const TListedProgrammer& programmer : listing.programmers)
        if (!options.serial || programmer.serial == *options.serial)
            programmers.push_back(programmer);
    if (options.json) {
        std::string json = "[";
        for (const TListedProgrammer& programmer : programmers)
            json += (json.size() > 1 ? "," : "") + TJsonObject()
                                                       .String("serial", SerialText(programmer.serial))
                                                       .String("backend", listing.backend)
                                                       .Bool("busy", programmer.busy)
                                                       .Text();
        WriteLine(json + "]");
    } else {
        for (const TListedProgrammer& programmer : programmers)
            WriteLine(SerialText(programmer.serial) + "  " + listing.backend +
                      (programmer.busy ? "  busy (another program holds it)" : ""));
    }
    if (!listing.libraryLoaded) {
        Tell("Cannot load ftd2xx.dll library");
        return kExitNoProgrammer;
    }
    if (programmers.empty()) {
        Tell("OpenDevice: Open failed");
        return kExitNoProgrammer;
    }
    return kExitOk;
}
