#pragma once
class TForm1;

// Releases the bridge library at the end of the run, but only when no device is open:
// the shutdown leaves the programmer's handle open, and unloading the library under an
// open handle would pull its code away from whatever it still runs for that device.
void ReleaseBridgeLibraryAtExit(TForm1& form);
