// The simulator under arbitrary write sequences through its D2XX entry points, in
// every bit mode. Besides running clean under the sanitizers, its receive queue must
// hold exactly the replies the written bytes ask for, in order and within its bound:
// a reference model of the MPSSE subset and of the command-stream framing predicts
// every reply byte.
//
// Input: a script of steps. A step's first byte holds its kind in bits 7..6 and a
// number n in bits 5..0:
//   0 write  the next n + 1 bytes in one FT_Write
//   1 read   FT_Read of 4 * n bytes (n = 63: all that is queued)
//   2 mode   FT_SetBitMode: n & 3 picks reset, MPSSE, CBUS or FIFO; with n & 4 a mode
//            the bridge does not have (n | 0x40), which must change nothing
//   3 purge  FT_Purge of the receive queue, for n < 32; for larger n a flood: the
//            next byte (n - 31) * 1024 times in one FT_Write, enough to fill the queue;
//            floods stop at twice the queue's bound per input, to keep runs fast
// Every input starts from a fresh simulator with a configured FPGA in FIFO mode.
#include "FuzzCheck.h"

#include "Crc32.h"
#include "SimEntryPoints.h"
#include "ZorvaSim.h"
#include "link/Protocol.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

namespace {

constexpr uint32_t kOk = 0;
constexpr uint8_t kModeReset = 0x00;
constexpr uint8_t kModeMpsse = 0x02;
constexpr uint8_t kModeCbus = 0x20;
constexpr uint8_t kModeFifo = 0x40;
constexpr std::array<uint8_t, 4> kModes{kModeReset, kModeMpsse, kModeCbus, kModeFifo};
constexpr uint32_t kPurgeReceive = 1;
// What a host that never reads can pile up in the bridge.
constexpr size_t kQueueBound = 64 * 1024;
constexpr unsigned kFloodStep = 32;
constexpr size_t kFloodUnit = 1024;
constexpr size_t kFloodBudget = 2 * kQueueBound;

// The MPSSE commands the simulated engine knows (FTDI's command set), spelled here on
// their own so that a wrong code in the simulator shows.
constexpr uint8_t kClockBytesOut = 0x10;
constexpr uint8_t kSetLowByte = 0x80;
constexpr uint8_t kReadLowByte = 0x81;
constexpr uint8_t kSetHighByte = 0x82;
constexpr uint8_t kReadHighByte = 0x83;
constexpr uint8_t kSetDivisor = 0x86;
constexpr uint8_t kSendImmediate = 0x87;
constexpr uint8_t kDivideBy5Off = 0x8A;
constexpr uint8_t kDivideBy5On = 0x8B;
constexpr uint8_t kBadCommand = 0xFA;

// What one expected reply byte must be.
struct Expected {
    enum Kind { Any, Exactly, Bit7Clear } kind = Any;
    uint8_t value = 0;

    bool Admits(uint8_t byte) const {
        return kind == Any || (kind == Exactly && byte == value) ||
               (kind == Bit7Clear && !(byte & 0x80));
    }
};

using Replies = std::vector<Expected>;

// The MPSSE engine: commands with two operands, clocked-out data, the two pin reads,
// and the bad-command answer for every other command byte.
class MpsseModel {
public:
    void Reset() { *this = MpsseModel(); }

    void Feed(uint8_t byte, Replies& replies) {
        if (dataLeft_ > 0) {
            --dataLeft_;
        } else if (operandsLeft_ > 0) {
            operands_[2 - operandsLeft_] = byte;
            if (--operandsLeft_ == 0 && command_ == kClockBytesOut)
                dataLeft_ = operands_[0] + 256u * operands_[1] + 1;
        } else {
            Start(byte, replies);
        }
    }

private:
    void Start(uint8_t command, Replies& replies) {
        switch (command) {
        case kClockBytesOut:
        case kSetLowByte:
        case kSetHighByte:
        case kSetDivisor:
            command_ = command;
            operandsLeft_ = 2;
            break;
        case kReadLowByte:
        case kReadHighByte:
            replies.push_back({});
            break;
        case kSendImmediate:
        case kDivideBy5Off:
        case kDivideBy5On:
            break;
        default:
            replies.push_back({Expected::Exactly, kBadCommand});
            replies.push_back({Expected::Exactly, command});
            break;
        }
    }

    uint8_t command_ = 0;
    int operandsLeft_ = 0;
    std::array<uint8_t, 2> operands_{};
    uint32_t dataLeft_ = 0;
};

// The command stream's framing: an opcode starts a command, operands follow it. Reads
// answer at once, an ADC read at its channel operand. A memory byte comes as two bytes
// with bit 7 clear; with no fault raised, the second byte of an ADC reading has bit 7
// clear as well (a set bit 7 there is a fault report).
class StreamModel {
public:
    void Reset() { *this = StreamModel(); }

    void Feed(uint8_t byte, Replies& replies) {
        if (byte & 0x80) {
            if (adcChannelDue_)
                replies.insert(replies.end(), {{}, {Expected::Bit7Clear}});
            adcChannelDue_ = false;
            return;
        }
        adcChannelDue_ = byte == opAdcRead;
        if (byte == opReadPinsDCIL || byte == opReadPinsPRST || byte == opReadStatus)
            replies.push_back({});
        else if (byte == opMemRead)
            replies.insert(replies.end(), {{Expected::Bit7Clear}, {Expected::Bit7Clear}});
    }

private:
    bool adcChannelDue_ = false;
};

// The smallest image the simulated FPGA accepts: magic, length, filler, CRC-32.
std::vector<uint8_t> SmallImage() {
    std::vector<uint8_t> image{'Z', 'R', 'V', 'A', 'F', 'P', 'G', 'A', 20, 0, 0, 0, 1, 2, 3, 4};
    zsim::Crc32 crc;
    crc.Update(image.data(), image.size());
    for (int i = 0; i < 4; ++i)
        image.push_back(static_cast<uint8_t>(crc.Value() >> (8 * i)));
    return image;
}

class Session {
public:
    Session() {
        zsim_reset();
        FUZZ_CHECK(FT_SetVIDPID(0xA600, 0xA003) == kOk);
        FUZZ_CHECK(FT_Open(0, &handle_) == kOk);
        Configure();
    }
    ~Session() { FT_Close(handle_); }

    void Write(const uint8_t* data, size_t count) {
        Replies produced;
        for (size_t i = 0; i < count; ++i) {
            if (mode_ == kModeMpsse)
                mpsse_.Feed(data[i], produced);
            else if (mode_ == kModeFifo && configured_)
                stream_.Feed(data[i], produced);
        }
        uint32_t written = 0;
        FUZZ_CHECK(FT_Write(handle_, const_cast<uint8_t*>(data), static_cast<uint32_t>(count),
                            &written) == kOk);
        FUZZ_CHECK(written == count);
        // A full queue drops what does not fit.
        const size_t room = kQueueBound - queue_.size();
        queue_.insert(queue_.end(), produced.begin(),
                      produced.begin() +
                          static_cast<std::ptrdiff_t>(std::min(room, produced.size())));
        FollowConfiguration();
    }

    void Read(size_t count) {
        uint32_t queued = 0;
        FUZZ_CHECK(FT_GetQueueStatus(handle_, &queued) == kOk);
        FUZZ_CHECK(queued == queue_.size());
        std::vector<uint8_t> bytes(std::min(count, queue_.size() + 1));
        uint32_t read = 0;
        FUZZ_CHECK(FT_Read(handle_, bytes.data(), static_cast<uint32_t>(bytes.size()), &read) ==
                   kOk);
        FUZZ_CHECK(read == std::min(bytes.size(), queue_.size()));
        for (uint32_t i = 0; i < read; ++i) {
            FUZZ_CHECK(queue_.front().Admits(bytes[i]));
            queue_.pop_front();
        }
    }

    void SetMode(uint8_t mode) {
        const bool known = std::find(kModes.begin(), kModes.end(), mode) != kModes.end();
        FUZZ_CHECK((FT_SetBitMode(handle_, 0, mode) == kOk) == known);
        if (known) {
            mode_ = mode;
            // Every mode change restarts the engine's command parser.
            mpsse_.Reset();
        }
        FUZZ_CHECK(zsim_bit_mode() == mode_);
        FollowConfiguration();
    }

    void Purge() {
        FUZZ_CHECK(FT_Purge(handle_, kPurgeReceive) == kOk);
        queue_.clear();
    }

    void CheckQueue() const {
        FUZZ_CHECK(queue_.size() <= kQueueBound);
        FUZZ_CHECK(zsim_queued_bytes() == queue_.size());
    }

    size_t Queued() const { return queue_.size(); }

private:
    // The loader's sequence: a pulse on the program pin, then the image clocked out.
    void Configure() {
        SetMode(kModeReset);
        SetMode(kModeMpsse);
        const std::vector<uint8_t> image = SmallImage();
        std::vector<uint8_t> load{kSetHighByte, 0x00, 0x80, kSetHighByte, 0x80, 0x80};
        load.insert(load.end(), {kClockBytesOut, static_cast<uint8_t>(image.size() - 1), 0});
        load.insert(load.end(), image.begin(), image.end());
        Write(load.data(), load.size());
        SetMode(kModeFifo);
        FUZZ_CHECK(configured_);
        CheckQueue();
    }

    // A new configuration starts the command decoder afresh; the program pin's pulse
    // it needs also drops any command in progress.
    void FollowConfiguration() {
        const bool configured = zsim_fpga_configured() != 0;
        if (configured != configured_)
            stream_.Reset();
        configured_ = configured;
    }

    void* handle_ = nullptr;
    uint8_t mode_ = kModeReset;
    bool configured_ = false;
    MpsseModel mpsse_;
    StreamModel stream_;
    std::deque<Expected> queue_;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The simulator reads these at every reset; the fuzzer wants its defaults.
    zsim_unset_environment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session session;
    size_t at = 0;
    size_t flooded = 0;
    while (at < size) {
        const uint8_t step = data[at++];
        const unsigned n = step & 0x3F;
        switch (step >> 6) {
        case 0: {
            const size_t count = std::min<size_t>(n + 1, size - at);
            session.Write(data + at, count);
            at += count;
            break;
        }
        case 1:
            session.Read(n == 63 ? session.Queued() : 4 * n);
            break;
        case 2:
            session.SetMode(n & 4 ? static_cast<uint8_t>(n | 0x40) : kModes[n & 3]);
            break;
        default:
            if (n < kFloodStep) {
                session.Purge();
            } else if (at < size && flooded < kFloodBudget) {
                const std::vector<uint8_t> flood((n - kFloodStep + 1) * kFloodUnit, data[at++]);
                session.Write(flood.data(), flood.size());
                flooded += flood.size();
            }
            break;
        }
        session.CheckQueue();
    }
    return 0;
}
