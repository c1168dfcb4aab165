// zorva-cli list: the programmers attached, from the bridge library's device list,
// without opening any; one that another program holds is listed as busy.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "link/Json.h"
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "link/QuitSignals.h"

int RunList(const TCliOptions& options) {
    const TProgrammerListing listing = ListProgrammers();
    // A quit during the search lock's wait: nothing was listed.
    if (QuitSignalCame()) {
        Tell(InterruptedText());
        return kExitFailed;
    }
    std::vector<TListedProgrammer> programmers;
    for (const TListedProgrammer& programmer : listing.programmers)
        if (!options.serial || programmer.serial == *options.serial)
            programmers.push_back(programmer);
    if (options.json) {
        TJson json = TJson::array();
        for (const TListedProgrammer& programmer : programmers)
            json.push_back({{"serial", SerialText(programmer.serial)},
                            {"backend", listing.backend},
                            {"busy", programmer.busy}});
        WriteLine(JsonText(json));
    } else {
        for (const TListedProgrammer& programmer : programmers)
            WriteLine(SerialText(programmer.serial) + "  " + listing.backend +
                      (programmer.busy ? "  busy (another program holds it)" : ""));
    }
    if (!listing.libraryLoaded) {
        Tell(OpenFailureText(TOpenStatus::NoLibrary));
        return kExitNoProgrammer;
    }
    if (programmers.empty()) {
        Tell(OpenFailureText(TOpenStatus::NotFound));
        return kExitNoProgrammer;
    }
    return kExitOk;
}
