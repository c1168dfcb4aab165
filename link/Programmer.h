#pragma once
// One ZORVA programmer behind the USB bridge: the open device, its calibration, the
// status exchange and a sticky first failure. Front ends (the window, the command-line
// tool) drive it through typed operations and never see the bridge.
//
// Device handling: Open (find, open, configure, reset, calibrate), Close.
// Commands: supplies, pins, LED, bursts and pauses, each stopping at its first failed
// write. The status exchange: Poll, one step at a time.
// Failures: the first failed write, read or queue query stops all further traffic
// until Close; the failure sink hears of it once, at the moment it happens, as it
// hears of every command tried with no device open.
#include "link/Calibration.h"
#include "link/Protocol.h"
#include "link/StatusReply.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

enum class TSupply { Vdd, Vpp };
enum class TBurst { AllLow, AllHigh, AllReleased };

enum class TLinkFailure {
    NotOpen,      // a command was tried with no device open; nothing was written
    WriteFailed,  // the bridge refused a write or wrote only part of it
    QueueFailed,  // the receive queue could not be queried
    ReadFailed,   // a read failed or came back short
};

// A typed command about to go to the programmer, told before its first write (also when
// nothing can be written), so a watcher can tell what it changes in the order of the wire.
struct TProgrammerCommand {
    enum class TKind {
        SupplyLevel,    // SetSupplyLevel: supply
        SupplySwitch,   // SwitchSupply: supply
        PairLevels,     // SetPairLevels: pair
        PairPulls,      // SetPairPulls: pair
        Led,            // SetLed
        Burst,          // DriveAllPins
        AllSuppliesOff, // Shutdown's power word
        Reset,          // Shutdown's reset word
        ClearFault,
    };
    TKind kind;
    TSupply supply = TSupply::Vdd;
    TPinPair pair = kPairDC;
};

class TCommandWatcher {
  public:
    virtual ~TCommandWatcher() = default;
    virtual void BeforeCommand(const TProgrammerCommand& command) = 0;
};

class TLinkFailureSink {
  public:
    virtual ~TLinkFailureSink() = default;
    // May close the programmer; the operation that failed returns right after.
    virtual void LinkFailed(TLinkFailure failure) = 0;
};

enum class TOpenStatus {
    Opened,              // brought up (or FT_Open gave no handle: nothing to bring up)
    NoLibrary,           // no bridge library could be loaded
    SeveralProgrammers,  // more than one programmer matched
    NotFound,            // no programmer matched, or it could not be opened
    ConfigurationFailed, // the FPGA did not take its configuration; the device is still open
    ResetFailed,         // the reset word could not be written; the device is still open
};


// One step of the status exchange.
struct TPollStep {
    enum class TKind {
        NotOpen, // no device, or held back by a quit: nothing was tried
        Failed,  // the exchange failed (the failure sink has heard of it)
        Waiting, // no complete reply yet
        Reply,   // a reply was read: see reply
    };
    TKind kind = TKind::NotOpen;
    TStatusReply reply;
};

// The programmer's USB identity and the serial every programmer's text fits.
inline constexpr uint16_t kProgrammerVendorId = 0xA600;
inline constexpr uint16_t kProgrammerProductId = 0xA003;
inline constexpr const char* kProgrammerSerialMask = "A604????";
inline constexpr int32_t kAnySerial = -1;

// A status request that has seen this many polls without exactly one reply queued is
// given up, and what is queued dropped.
inline constexpr int kStatusWaitPolls = 10;
// How long the bridge holds a reply shorter than a USB packet before sending it.
inline constexpr uint8_t kReplyLatencyMs = 1;
// Lets a supply settle before the next command takes effect; the programmer carries
// the pause out, the host does not wait.
inline constexpr int32_t kSupplySettleUs = 10000;

class TProgrammer {
  public:
    TProgrammer();
    // Leaves a device open: a programmer shut down by Shutdown keeps its handle until
    // CloseAtExit (below) or Close.
    ~TProgrammer();
    TProgrammer(const TProgrammer&) = delete;
    TProgrammer& operator=(const TProgrammer&) = delete;

    void SetFailureSink(TLinkFailureSink* sink) { sink_ = sink; }
    void SetCommandWatcher(TCommandWatcher* watcher) { watcher_ = watcher; }
    // From the moment a quit signal comes (link/QuitSignals.h), nothing more is written
    // but Shutdown's sequence, and that once: the process is ending, and the shutdown is
    // the last thing the programmer gets, however much work was queued. A command held
    // back returns false without being a failure. Off unless set.
    void SetQuitEndsCommands(bool on) { quitEndsCommands_ = on; }

    // Loads the bridge library, finds the one programmer (or the one whose serial value
    // is serialFilter), opens it and brings it up with the FPGA image. An empty image
    // counts as one the FPGA does not take.
    TOpenStatus Open(std::span<const uint8_t> fpgaImage, int32_t serialFilter = kAnySerial);
    // The serial value of the programmer last opened: the low 24 bits of its eight hex
    // digits, or -1 when its serial is not eight hex digits.
    int32_t Serial() const { return serial_; }
    void Close();
    bool IsOpen() const;
    // The first failure since the device was opened.
    std::optional<TLinkFailure> Failure() const { return failure_; }

    // The bridge library in use ("D2XX (libftd2xx.so)"); empty before the first open.
    static std::string BackendName();
    // The libraries the bridge would be served by, in the order they are tried, without
    // loading any: "D2XX (libftd2xx.so, liblin_ftd2xx.so), else libftdi1 1.5".
    static std::string BackendSearchOrder();

    // Kept from the last successful read; all zero until one succeeded.
    const TCalibration& Calibration() const { return calibration_; }

    // Raw command-stream writes, one write each.
    bool SendByte(uint8_t value);
    bool SendBytes(const uint8_t* buffer, uint32_t count);

    // The DAC setting for the level, then the settle pause. True when the DAC setting
    // went out.
    bool SetSupplyLevel(TSupply supply, int32_t millivolts);
    bool SwitchSupply(TSupply supply, bool on);
    // opDriveSet and the pair's level operand, one byte per write.
    bool SetPairLevels(TPinPair pair, uint8_t firstDrive, uint8_t secondDrive);
    // opPullSet and the pair's pull operand, one byte per write.
    bool SetPairPulls(TPinPair pair, uint8_t firstPull, uint8_t secondPull);
    // 0 none, 1 yellow, 2 red.
    bool SetLed(int colour);
    bool DriveAllPins(TBurst burst);
    bool PauseNs(int64_t ns);
    bool PauseUs(int32_t us);
    bool ClearFault();
    // All pins released, both supplies off, the reset word; stops at the first failure.
    bool Shutdown();

    // Writes the status request when none is outstanding and reads the reply once all
    // of it is queued; never waits for the programmer.
    TPollStep Poll();
    int32_t StatusPending() const { return statusPending_; }
    // No request is outstanding from now on (a fresh start of polling).
    void ForgetPendingStatus();

  private:
    struct TDevice;
    TOpenStatus BringUp(std::span<const uint8_t> fpgaImage);
    bool Fail(TLinkFailure failure);
    void Announce(TProgrammerCommand::TKind kind, TSupply supply = TSupply::Vdd,
                  TPinPair pair = kPairDC);
    bool HeldBackByQuit() const;
    template <size_t N> bool Send(const std::array<uint8_t, N>& bytes) {
        return SendBytes(bytes.data(), static_cast<uint32_t>(N));
    }

    std::unique_ptr<TDevice> device_;
    TLinkFailureSink* sink_ = nullptr;
    TCommandWatcher* watcher_ = nullptr;
    TCalibration calibration_;
    int32_t serial_ = -1;
    int32_t statusPending_ = 0; // 0, or the reply length while a reply is awaited
    int statusWaitPolls_ = 0;
    std::optional<TLinkFailure> failure_;
    bool quitEndsCommands_ = false;
    bool shuttingDown_ = false;
    bool shutDownAfterQuit_ = false;
};

// At the end of the run, once the shutdown has gone out: the device closed (the system is
// not left to close it) and then the bridge library released, never under an open handle.
void CloseAtExit(TProgrammer& programmer);
