// zorva-cli --version: what would run, without touching a programmer.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SelfTestRun.h"
#include "link/ProgrammerList.h"
#include "resources/FpgaImageSource.h"

int PrintVersion(const TCliOptions& options) {
    WriteLine(std::string("zorva-cli (ZORVA tester) ") + TesterVersion());
    const std::string backend = LoadedBridgeBackend();
    WriteLine("bridge library: " +
              (backend.empty() ? std::string("none (Cannot load ftd2xx.dll library)") : backend));
    const TFpgaImageChoice choice = ChooseFpgaImage({options.fpgaImage, {"/usr/share"}});
    WriteLine("FPGA image: " + (choice.image ? DescribeFpgaImage(*choice.image) : choice.error));
    return kExitOk;
}
