#include "link/Programmer.h"

#include "bridge/BridgeIo.h"
#include "bridge/BridgeLibrary.h"
#include "bridge/DeviceSearch.h"
#include "link/CalibrationRead.h"
#include "link/CommandStream.h"
#include "link/FpgaLoader.h"
#include "platform/QuitSignals.h"

struct TProgrammer::TDevice {
    FT_HANDLE handle = nullptr; // null: no device open
    // Filled by every search and read by nobody: kept for whoever debugs a search.
    TFTSearch search;
};

namespace {

// Lets the pause encoders write through the programmer's own send operations.
class TPauseSink : public TCommandSink {
  public:
    explicit TPauseSink(TProgrammer& programmer) : programmer_(programmer) {}
    bool SendByte(uint8_t value) override { return ok_ = programmer_.SendByte(value); }
    bool SendBytes(const uint8_t* buffer, uint32_t count) override {
        return ok_ = programmer_.SendBytes(buffer, count);
    }
    // The encoders stop at the first false, so the last send tells how it went.
    bool Ok() const { return ok_; }

  private:
    TProgrammer& programmer_;
    bool ok_ = true;
};

constexpr uint8_t PowerPayload(TSupply supply, bool on) {
    if (supply == TSupply::Vdd)
        return on ? kPowerVddOn : kPowerVddOff;
    return on ? kPowerVppOn : kPowerVppOff;
}

constexpr TBytes5 BurstBytes(TBurst burst) {
    switch (burst) {
    case TBurst::AllLow:
        return kAllLowBurst;
    case TBurst::AllHigh:
        return kAllHighBurst;
    case TBurst::AllReleased:
        break;
    }
    return kAllZBurst;
}

} // namespace

TProgrammer::TProgrammer() : device_(std::make_unique<TDevice>()) {}

TProgrammer::~TProgrammer() = default;

TOpenStatus TProgrammer::Open(std::span<const uint8_t> fpgaImage, int32_t serialFilter) {
    Close();
    serial_ = -1;
    if (!LoadBridgeLibrary())
        return TOpenStatus::NoLibrary;
    int32_t foundIndex = -1;
    TFTIndexes serials;
    SearchDevices(kProgrammerVendorId, kProgrammerProductId, kProgrammerSerialMask, serialFilter,
                  &device_->search, &foundIndex, serials);
    if (serials.size() >= 2)
        return TOpenStatus::SeveralProgrammers;
    if (foundIndex < 0 || bridge::FT_Open(foundIndex, &device_->handle) != FT_OK) {
        device_->handle = nullptr;
        return TOpenStatus::NotFound;
    }
    // A serial that is not eight hex digits is -1 with all its bits set.
    serial_ = static_cast<int32_t>(serials.front());
    return BringUp(fpgaImage);
}

// A handle of null from a successful open has nothing to bring up; the caller's first
// poll finds no device.
TOpenStatus TProgrammer::BringUp(std::span<const uint8_t> fpgaImage) {
    const FT_HANDLE handle = device_->handle;
    if (handle) {
        if (fpgaImage.empty())
            return TOpenStatus::ConfigurationFailed;
        // A reply shorter than a packet leaves the chip only when its latency timer runs
        // out (16 ms from power-up): every exchange of the bring-up would wait that long.
        // Not essential, so a refusal is no failure.
        (void)bridge::FT_SetLatencyTimer(handle, kReplyLatencyMs);
        if (!ConfigureFpga(handle, fpgaImage.data(), static_cast<int32_t>(fpgaImage.size())))
            return TOpenStatus::ConfigurationFailed;
        // Written directly: the failure has a message of its own and the device stays open
        // for the caller to close after showing it.
        const TBytes5 reset = Word(rwReset);
        if (!WriteAll(handle, reset.data(), static_cast<DWORD>(reset.size())))
            return TOpenStatus::ResetFailed;
        // A failed read keeps the points of the last good one.
        ReadCalibration(calibration_, handle);
    }
    ForgetPendingStatus();
    return TOpenStatus::Opened;
}

void TProgrammer::Close() {
    if (device_->handle) {
        (void)bridge::FT_Close(device_->handle);
        device_->handle = nullptr;
    }
    failure_.reset();
    shutDownAfterQuit_ = false;
}

bool TProgrammer::IsOpen() const {
    return device_->handle != nullptr;
}

std::string TProgrammer::BackendName() {
    return BridgeBackendName();
}

std::string TProgrammer::BackendSearchOrder() {
    return BridgeBackendSearchOrder();
}

bool TProgrammer::Fail(TLinkFailure failure) {
    if (failure != TLinkFailure::NotOpen)
        failure_ = failure;
    if (sink_)
        sink_->LinkFailed(failure);
    return false;
}

void TProgrammer::Announce(TProgrammerCommand::TKind kind, TSupply supply, TPinPair pair) {
    if (watcher_)
        watcher_->BeforeCommand({kind, supply, pair});
}

bool TProgrammer::SendByte(uint8_t value) {
    return SendBytes(&value, 1);
}

bool TProgrammer::SendBytes(const uint8_t* buffer, uint32_t count) {
    if (!device_->handle)
        return Fail(TLinkFailure::NotOpen);
    // Heard of once already; nothing more goes out until the device is closed.
    if (failure_ || HeldBackByQuit())
        return false;
    if (!WriteAll(device_->handle, buffer, count))
        return Fail(TLinkFailure::WriteFailed);
    return true;
}

bool TProgrammer::SetSupplyLevel(TSupply supply, int32_t millivolts) {
    Announce(TProgrammerCommand::TKind::SupplyLevel, supply);
    const float volts = static_cast<float>(millivolts) / 1000.0f;
    const bool vdd = supply == TSupply::Vdd;
    const int32_t code =
        vdd ? VddVoltsToDac(calibration_, volts) : VppVoltsToDac(calibration_, volts);
    if (!Send(DacSetBytes(vdd ? kDacVdd : kDacVpp, code)))
        return false;
    // A failed pause has been reported; the level itself went out.
    PauseUs(kSupplySettleUs);
    return true;
}

bool TProgrammer::SwitchSupply(TSupply supply, bool on) {
    Announce(TProgrammerCommand::TKind::SupplySwitch, supply);
    return Send(PowerWord(PowerPayload(supply, on)));
}

bool TProgrammer::SetPairLevels(TPinPair pair, uint8_t firstDrive, uint8_t secondDrive) {
    Announce(TProgrammerCommand::TKind::PairLevels, TSupply::Vdd, pair);
    return SendByte(opDriveSet) && SendByte(LevelOperand(pair, firstDrive, secondDrive));
}

bool TProgrammer::SetPairPulls(TPinPair pair, uint8_t firstPull, uint8_t secondPull) {
    Announce(TProgrammerCommand::TKind::PairPulls, TSupply::Vdd, pair);
    return SendByte(opPullSet) && SendByte(PullOperand(pair, firstPull, secondPull));
}

bool TProgrammer::SetLed(int colour) {
    Announce(TProgrammerCommand::TKind::Led);
    return Send(LedWord(colour));
}

bool TProgrammer::DriveAllPins(TBurst burst) {
    Announce(TProgrammerCommand::TKind::Burst);
    return Send(BurstBytes(burst));
}

bool TProgrammer::PauseNs(int64_t ns) {
    TPauseSink sink(*this);
    ::PauseNs(sink, ns);
    return sink.Ok();
}

bool TProgrammer::PauseUs(int32_t us) {
    TPauseSink sink(*this);
    ::PauseUs(sink, us);
    return sink.Ok();
}

bool TProgrammer::ClearFault() {
    Announce(TProgrammerCommand::TKind::ClearFault);
    return Send(Word(rwErrorClear));
}

bool TProgrammer::HeldBackByQuit() const {
    return quitEndsCommands_ && !shuttingDown_ && QuitSignalRaised();
}

bool TProgrammer::Shutdown() {
    const bool afterQuit = quitEndsCommands_ && QuitSignalRaised();
    if (afterQuit && shutDownAfterQuit_)
        return true;
    shuttingDown_ = true;
    bool done = DriveAllPins(TBurst::AllReleased);
    if (done) {
        Announce(TProgrammerCommand::TKind::AllSuppliesOff);
        done = Send(PowerWord(kPowerAllOff));
    }
    if (done) {
        Announce(TProgrammerCommand::TKind::Reset);
        done = Send(Word(rwReset));
    }
    shuttingDown_ = false;
    shutDownAfterQuit_ = afterQuit;
    return done;
}

TPollStep TProgrammer::Poll() {
    using TKind = TPollStep::TKind;
    const FT_HANDLE handle = device_->handle;
    if (!handle || HeldBackByQuit())
        return {TKind::NotOpen, {}};
    if (failure_)
        return {TKind::Failed, {}};
    if (statusPending_ == 0) {
        if (!Send(kStatusRequest))
            return {TKind::Failed, {}};
        statusPending_ = kStatusReplyLength;
        statusWaitPolls_ = 0;
    }
    DWORD queued = 0;
    if (bridge::FT_GetQueueStatus(handle, &queued) != FT_OK) {
        Fail(TLinkFailure::QueueFailed);
        return {TKind::Failed, {}};
    }
    if (queued != kStatusReplyLength) {
        // Stray bytes, or a reply that will not complete: give the request up quietly so
        // the next one starts clean.
        if (queued > kStatusReplyLength || ++statusWaitPolls_ >= kStatusWaitPolls) {
            if (!DrainQueue(handle, queued)) {
                Fail(TLinkFailure::ReadFailed);
                return {TKind::Failed, {}};
            }
            ForgetPendingStatus();
        }
        return {TKind::Waiting, {}};
    }
    uint8_t reply[kStatusReplyLength]{};
    if (!ReadAll(handle, reply, kStatusReplyLength)) {
        Fail(TLinkFailure::ReadFailed);
        return {TKind::Failed, {}};
    }
    statusPending_ = 0;
    return {TKind::Reply, DecodeStatusReply(reply)};
}

void TProgrammer::ForgetPendingStatus() {
    statusPending_ = 0;
    statusWaitPolls_ = 0;
}

void CloseAtExit(TProgrammer& programmer) {
    programmer.Close();
    UnloadBridgeLibrary();
}
