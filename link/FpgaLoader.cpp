#include "link/FpgaLoader.h"

#include "bridge/BridgeLibrary.h"
#include "platform/Clock.h"

#include <QByteArray>
#include <QFile>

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

// MPSSE commands. The engine answers a bad command with 0xFA and the command.
constexpr uint8_t kBadCommand[] = {0xAB};
constexpr uint8_t kBadCommandEcho[] = {0xFA, 0xAB};
// Clock idles high with data low; high-byte pin 7 (the FPGA's configuration reset)
// held low; read the low byte and flush, so the reply shows the engine took it all;
// divisor 0 with the divide-by-5 off runs the serial clock at 30 MHz.
constexpr uint8_t kSetupPinsAndClock[] = {0x80, 0x01, 0x03, 0x82, 0x00, 0x80,
                                          0x81, 0x87, 0x86, 0x00, 0x00, 0x8A};
// Releases the FPGA's configuration reset, then reads back as above.
constexpr uint8_t kReleaseFpgaReset[] = {0x82, 0x80, 0x80, 0x81, 0x87};
constexpr uint8_t kReadPinsNow[] = {0x81, 0x87};
constexpr uint8_t kClockBytesOut = 0x10;

// One clock-out command carries at most 65,536 bytes (a 16-bit length minus one).
constexpr int32_t kMaxChunk = 65536;
constexpr int kChunkHeaderLength = 3;
constexpr DWORD kDrainReadMax = 4096;
constexpr uint32_t kSetupSettleMs = 1;
constexpr uint32_t kResetReleaseSettleMs = 10;
constexpr uint32_t kQueuePollMs = 10;

class TMpsseSession {
  public:
    explicit TMpsseSession(FT_HANDLE handle)
        : handle_(handle), scratch_(kMaxChunk + kChunkHeaderLength) {}

    bool SetBitMode(UCHAR mode) {
        return BridgeEntryPoints().FT_SetBitMode(handle_, 0x00, mode) == FT_OK;
    }

    bool Drain() {
        DWORD queued = 0;
        if (bridge::FT_GetQueueStatus(handle_, &queued) != FT_OK)
            return false;
        while (queued > 0) {
            DWORD read = 0;
            if (bridge::FT_Read(handle_, scratch_.data(), std::min(queued, kDrainReadMax), &read) !=
                FT_OK)
                return false;
            queued = 0;
            if (bridge::FT_GetQueueStatus(handle_, &queued) != FT_OK)
                return false;
        }
        return true;
    }

    bool CheckEngineEcho() {
        if (!Write(kBadCommand) || !WaitForQueue(handle_, sizeof kBadCommandEcho))
            return false;
        // More than the echo means the engine is not in the state we think.
        DWORD queued = 0;
        if (bridge::FT_GetQueueStatus(handle_, &queued) != FT_OK || queued > sizeof kBadCommandEcho)
            return false;
        DWORD read = 0;
        if (bridge::FT_Read(handle_, scratch_.data(), sizeof kBadCommandEcho, &read) != FT_OK)
            return false;
        return read == sizeof kBadCommandEcho &&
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
            DWORD written = 0;
            if (bridge::FT_Write(handle_, scratch_.data(), chunk + kChunkHeaderLength, &written) !=
                FT_OK)
                return false;
            image += chunk;
            length -= chunk;
        }
        return true;
    }

    bool ConfigurationDone() {
        UCHAR pins = 0;
        if (!SetBitMode(kModeCbusBitBang) ||
            BridgeEntryPoints().FT_GetBitMode(handle_, &pins) != FT_OK)
            return false;
        return (pins & kConfigDoneBit) != 0;
    }

  private:
    template <size_t N> bool Write(const uint8_t (&command)[N]) {
        std::memcpy(scratch_.data(), command, N);
        DWORD written = 0;
        return bridge::FT_Write(handle_, scratch_.data(), N, &written) == FT_OK;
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

// Outside any namespace, as the resource initialiser's declaration requires.
void RegisterFpgaImage() {
    Q_INIT_RESOURCE(fpga_image);
}

namespace {
// The image lives in a static library whose own initialiser the linker may drop.
const bool kFpgaImageRegistered = (RegisterFpgaImage(), true);
} // namespace

bool LoadFpgaConfiguration(FT_HANDLE handle) {
    QFile file(QStringLiteral(":/TALVBIN"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray image = file.readAll();
    if (image.size() != file.size())
        return false;
    return ConfigureFpga(handle, reinterpret_cast<const uint8_t*>(image.constData()),
                         static_cast<int32_t>(image.size()));
}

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
    const uint32_t start = GetTickCount();
    for (;;) {
        DWORD queued = 0;
        if (bridge::FT_GetQueueStatus(handle, &queued) != FT_OK)
            return false;
        if (queued >= count)
            return true;
        if (GetTickCount() - start >= kQueueWaitMs)
            return false;
        Sleep(kQueuePollMs);
    }
}
