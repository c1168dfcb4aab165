/*
 * Checks the form's connection handle before unloading the bridge library.
 */
#include "ui/ProgramExit.h"

#include "bridge/BridgeLibrary.h"
#include "ui/TForm1.h"

void ReleaseBridgeLibraryAtExit(TForm1& form) {
    if (!form.Connection().DeviceHandle)
        UnloadBridgeLibrary();
}
