#include "link/FpgaLoader.h"

#include "bridge/BridgeIo.h"
#include "bridge/BridgeLibrary.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// FT_SetBitMode modes; the mask is 0 in every call.
constexpr UCHAR kModeReset = 0x00;
constexpr UCHAR kModeMpsse = 0x02;
constexpr UCHAR kModeCbusBitBang = 0x20;
constexpr UCHAR kModeSyncFifo = 0x40;
// The FPGA's configuration-done signal among the CBUS pins.
constexpr UCHAR kConfigDoneBit = 0x08;

// MPSSE commands.
constexpr uint8_t kClockBytesOut = 0x10;
constexpr uint8_t kSetLowByte = 0x80;
constexpr uint8_t kReadLowByte = 0x81;
constexpr uint8_t kSetHighByte = 0x82;
constexpr uint8_t kSetDivisor = 0x86;
constexpr uint8_t kSendImmediate = 0x87;
constexpr uint8_t kDivideBy5Off = 0x8A;
// Not a command: the engine answers it with kBadCommandAnswer and the byte itself.
constexpr uint8_t kBadCommand = 0xAB;
constexpr uint8_t kBadCommandAnswer = 0xFA;

// Low byte: pin 0 (the serial clock) an output idling high, pin 1 (data out) an output
// low, the rest inputs. High byte: pin 7, the FPGA's configuration reset, an output.
constexpr uint8_t kClockHighDataLow = 0x01;
constexpr uint8_t kClockAndDataOut = 0x03;
constexpr uint8_t kProgramPin = 0x80;

constexpr uint8_t kBadCommandEcho[] = {kBadCommandAnswer, kBadCommand};
// Holds the FPGA in reset and sets the serial clock to 30 MHz (divisor 0, divide by 5
// off). The pin read and flush in the middle show the engine took the pin settings.
constexpr uint8_t kSetupPinsAndClock[] = {
    kSetLowByte,  kClockHighDataLow, kClockAndDataOut, kSetHighByte, 0x00,          kProgramPin,
    kReadLowByte, kSendImmediate,    kSetDivisor,      0x00,         0x00,          kDivideBy5Off};
// Releases the FPGA's configuration reset, then reads back as above.
constexpr uint8_t kReleaseFpgaReset[] = {kSetHighByte, kProgramPin, kProgramPin, kReadLowByte,
                                         kSendImmediate};
constexpr uint8_t kReadPinsNow[] = {kReadLowByte, kSendImmediate};

// One clock-out command carries at most 65,536 bytes (a 16-bit length minus one).
constexpr int32_t kMaxChunk = 65536;
constexpr int kChunkHeaderLength = 3;
constexpr uint32_t kSetupSettleMs = 1;
constexpr uint32_t kResetReleaseSettleMs = 10;
constexpr TQueueWait kLoaderWait{kQueueWaitMs, 10, true};

class TMpsseSession {
  public:
    explicit TMpsseSession(FT_HANDLE handle)
        : handle_(handle), scratch_(kMaxChunk + kChunkHeaderLength) {}

    bool SetBitMode(UCHAR mode) { return bridge::FT_SetBitMode(handle_, 0x00, mode) == FT_OK; }

    bool Drain() {
        DWORD queued = 0;
        return bridge::FT_GetQueueStatus(handle_, &queued) == FT_OK && DrainQueue(handle_, queued);
    }

    bool CheckEngineEcho() {
        const uint8_t command[] = {kBadCommand};
        if (!Write(command) || !WaitForQueue(handle_, sizeof kBadCommandEcho))
            return false;
        // More than the echo means the engine is not in the state we think.
        DWORD queued = 0;
        if (bridge::FT_GetQueueStatus(handle_, &queued) != FT_OK || queued > sizeof kBadCommandEcho)
            return false;
        return ReadAll(handle_, scratch_.data(), sizeof kBadCommandEcho) &&
               std::memcmp(scratch_.data(), kBadCommandEcho, sizeof kBadCommandEcho) == 0;
    }

    // Writes a command that ends in a pin read and consumes the read's one byte,
    // whatever its value.
    template <size_t N> bool Exchange(const uint8_t (&command)[N]) {
        if (!Write(command) || !WaitForQueue(handle_, 1))
            return false;
        DWORD read = 0;
        return bridge::FT_Read(handle_, scratch_.data(), 1, &read) == FT_OK;
    }

    bool SendImage(const uint8_t* image, int32_t length) {
        while (length > 0) {
            const int32_t chunk = std::min(length, kMaxChunk);
            scratch_[0] = kClockBytesOut;
            scratch_[1] = static_cast<uint8_t>((chunk - 1) & 0xFF);
            scratch_[2] = static_cast<uint8_t>((chunk - 1) >> 8);
            std::memcpy(scratch_.data() + kChunkHeaderLength, image, chunk);
            if (!WriteAll(handle_, scratch_.data(), static_cast<DWORD>(chunk + kChunkHeaderLength)))
                return false;
            image += chunk;
            length -= chunk;
        }
        return true;
    }

    bool ConfigurationDone() {
        UCHAR pins = 0;
        if (!SetBitMode(kModeCbusBitBang) || bridge::FT_GetBitMode(handle_, &pins) != FT_OK)
            return false;
        return (pins & kConfigDoneBit) != 0;
    }

  private:
    template <size_t N> bool Write(const uint8_t (&command)[N]) {
        std::memcpy(scratch_.data(), command, N);
        return WriteAll(handle_, scratch_.data(), N);
    }

    FT_HANDLE handle_;
    std::vector<uint8_t> scratch_;
};

// Everything between the reset and the final switch to FIFO mode.
bool Configure(TMpsseSession& session, const uint8_t* image, int32_t length) {
    if (!session.SetBitMode(kModeReset) || !session.SetBitMode(kModeMpsse) || !session.Drain() ||
        !session.CheckEngineEcho())
        return false;
    if (!session.Exchange(kSetupPinsAndClock))
        return false;
    Sleep(kSetupSettleMs);
    if (!session.Exchange(kReleaseFpgaReset))
        return false;
    Sleep(kResetReleaseSettleMs);
    return session.SendImage(image, length) && session.Exchange(kReadPinsNow) &&
           session.ConfigurationDone();
}

} // namespace

bool ConfigureFpga(FT_HANDLE handle, const uint8_t* image, int32_t length) {
    if (bridge::FT_ResetDevice(handle) != FT_OK)
        return false;
    TMpsseSession session(handle);
    const bool done = Configure(session, image, length);
    // Every way out after the reset leaves the bridge where the command stream runs.
    session.SetBitMode(kModeSyncFifo);
    return done;
}

bool WaitForQueue(FT_HANDLE handle, DWORD count) {
    return WaitForQueuedBytes(handle, count, kLoaderWait);
}
