#pragma once
// A scripted operator session against the programmer simulator: the bring-up, every
// kind of control, waves started and stopped, polls with a fault report, "Reload" and
// the shutdown. Each step lists the writes it makes on a healthy connection, grouped
// by where a failed write stops the handler making it; the fault tests predict the
// operator's messages from that, and the clean run is checked against it byte by byte.
#include "ExpectedBytes.h"
#include "ui/window/TForm1.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>


// Who makes the write, which decides what its failure shows.
enum class TWriteKind {
    Send,        // SendByte/SendBytes: "Communication error!" after the close
    Loader,      // the FPGA configuration: "OpenDevice: ZORVA configuration failed"
    ResetWord,   // the bring-up's reset word: "OpenDevice: ZORVA communication error"
    Calibration, // the calibration request: nothing, the bring-up goes on
};

// Where the writing handler goes after this write failed.
enum class TAfterFailure {
    GoOn,     // its next write (which then finds no device open)
    EndGroup, // a level or pull handler that stops at its failed opcode
    EndStep,  // the whole operator action ends
};

struct TStepWrite {
    TWrite head;       // the write's first bytes (all of them unless length says more)
    size_t length = 0; // 0: head.size()
    TAfterFailure afterFailure = TAfterFailure::GoOn;
    TWriteKind kind = TWriteKind::Send;

    size_t Length() const { return length ? length : head.size(); }
};

struct TWriteGroup {
    std::vector<TStepWrite> writes;
    // A cycle of the wave loop: none follows once a failure has closed the connection,
    // and neither do the loop's closing writes.
    bool waveCycle = false;
    // Written only to a connection that is open, and nothing said when there is none
    // ("Reload" releasing the programmer before it closes it).
    bool onlyWhenOpen = false;
    // The connection is opened (again) before these writes.
    bool opensConnection = false;
};

enum class TSegment { BringUp, Operator, Recovery, Shutdown };

struct TStep {
    std::string name;
    TSegment segment = TSegment::Operator;
    std::function<void(TForm1&)> action; // empty for the bring-up: the window is created
    std::vector<TWriteGroup> groups;
    bool opensConnection = false; // the bring-up and "Reload"
    bool poll = false;            // a poll tick: silent when no device is open
};

const std::vector<TStep>& SessionSteps();

// The levels the outside world applies to pins D C I L P R S T during the session,
// and the pin labels a status reply then shows with no pin driven.
inline constexpr std::array<int, 8> kSessionPinInputs{1, 0, 1, 1, 0, 1, 0, 0};
void ApplySessionPinInputs();
std::vector<std::string> ExpectedUndrivenPinLabels();
std::vector<std::string> PinLabels(const TForm1& form);

// The session's wave loop stops itself after this many cycles beyond its plan and
// reports it here: a loop that would not end must not hang the test.
bool WaveLoopRanAway();
