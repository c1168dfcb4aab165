#pragma once
// The bridge backend a test program runs on, and everything the tests expect to differ
// between the two, in one place. A suite is built once per backend from the same
// objects: on the D2XX simulator (libftd2xx.so, ftd2xx.dll on Windows), or on Debian's
// libftdi1 over the stand-in libusb (Linux only), where the simulator sees USB transfers
// instead of D2XX calls.
#include <cstddef>
#include <string>
#include <string_view>

// What BridgeBackendName() says on this backend: all of it, and the library it names
// first ("D2XX", "libftdi1").
std::string ExpectedBridgeBackendName();
std::string_view BridgeBackendKind();

// The simulator's names for the calls tests look for.
struct TSimCallNames {
    const char* open;
    const char* close;
    const char* write;
    const char* resetDevice; // on libftdi also a purge: both are the chip's reset request
    const char* setBitMode;
};
const TSimCallNames& SimCalls();

// Whether a trace event is a write to the programmer.
bool SimEventIsWrite(size_t event);
// Whether a trace event stands for a bridge call of the tester's own (every event on
// D2XX; on libftdi not the USB bookkeeping around them, such as claiming the interface
// or libftdi's own reset inside its open).
bool SimEventIsBridgeCall(size_t event);

// Faults, armed alike on either backend.
void FailNextOpen();
void FailNextQueueQuery();
// The read of a reply fails. Where the backend fills its own buffer at the queue query
// (libftdi), the bytes already buffered cannot fail to read: the transfer that brings
// them fails instead, and the tester sees its queue query fail.
void FailNextRead();
bool ReadOfQueuedBytesCanFail();

// Whether a write that delivers one byte fewer fails (D2XX reports it; libftdi sends
// the missing byte in a transfer of its own and reports the write whole).
bool ShortWriteFails();

// How many queue queries gather a reply that the simulator hands out in pieces: one more
// piece per query, on D2XX as on libftdi (whose backend makes one transfer per query).
int QueueQueriesForReplyIn(int pieces);

// A simulator's trace file (ZORVA_SIM_TRACE) as another process writes it: the line of a
// whole write of these bytes ("24 2C ..." as the file spells them) to the device at this
// place in the simulator's device table (a program started on its own has the default
// programmer, the first), and whether a line records a write to it.
std::string SimTraceLineOfWrite(std::string_view hexBytes, int device = 0);
bool SimTraceLineIsWrite(std::string_view line, int device = 0);
// The directory of the simulator library that a program started with it on
// LD_LIBRARY_PATH runs on; no other simulator is there.
std::string SimLibraryDir();
