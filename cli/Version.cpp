// zorva-cli --version: what would run, without touching a programmer.
#include "bridge/BridgeLibrary.h"
#include "cli/Commands.h"
#include "cli/Output.h"
#include "cli/SelfTestRun.h"
#include "resources/FpgaImageSource.h"

int PrintVersion(const TCliOptions& options) {
    WriteLine(std::string("zorva-cli (ZORVA tester) ") + TesterVersion());
    WriteLine("bridge library: " + (LoadBridgeLibrary() ? BridgeBackendName()
                                                        : std::string("none (Cannot load "
                                                                      "ftd2xx.dll library)")));
    const TFpgaImageChoice choice = ChooseFpgaImage({options.fpgaImage, {"/usr/share"}});
    WriteLine("FPGA image: " + (choice.image ? DescribeFpgaImage(*choice.image) : choice.error));
    return kExitOk;
}
