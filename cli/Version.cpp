// zorva-cli --version: what would run, without touching a programmer, as the window says it.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "link/VersionText.h"
#include "resources/FpgaImageSource.h"

int PrintVersion(const TCliOptions& options) {
    WriteLine(VersionText(
        "zorva-cli", FpgaImageChoiceWords(ChooseFpgaImage({options.fpgaImage, {"/usr/share"}}))));
    return kExitOk;
}
