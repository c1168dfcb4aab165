// Reading back a session file SrWriter wrote: the metadata must be its layout (16 logic
// channels of two bytes, three analog), the start comes from the "recording" member, and
// the chunks are read one at a time.
#include "link/RecordingReader.h"

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>
#include <vector>

namespace {

// The archive is opened read-only, so it is discarded: there is nothing to write back.
struct TZipCloser {
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
using TZip = std::unique_ptr<zip_t, TZipCloser>;

// The member's bytes; nothing when it is not there.
std::optional<std::string> Member(zip_t* zip, const std::string& name) {
    zip_stat_t stat;
    if (zip_stat(zip, name.c_str(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    zip_file_t* file = zip_fopen(zip, name.c_str(), 0);
    if (!file)
        return std::nullopt;
    // The size comes from the archive's directory; a read that gives fewer bytes counts as no
    // member at all.
    std::string bytes(stat.size, '\0');
    const zip_int64_t read = zip_fread(file, bytes.data(), stat.size);
    zip_fclose(file);
    if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size)
        return std::nullopt;
    return bytes;
}

// A member read a piece at a time.
class TMemberReader {
  public:
    // A missing member is no error here: the file stays null and the size 0, and the caller asks
    // Exists(). The zip must outlive the reader.
    TMemberReader(zip_t* zip, const std::string& name) {
        zip_stat_t stat;
        if (zip_stat(zip, name.c_str(), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            size_ = stat.size;
            file_ = zip_fopen(zip, name.c_str(), 0);
        }
    }
    ~TMemberReader() {
        if (file_)
            zip_fclose(file_);
    }
    // A copy would close the same file twice.
    TMemberReader(const TMemberReader&) = delete;
    TMemberReader& operator=(const TMemberReader&) = delete;
    bool Exists() const { return file_ != nullptr; }
    zip_uint64_t Size() const { return size_; }
    // The next bytes, all of them or false.
    bool Read(size_t bytes, std::string& out) {
        out.resize(bytes);
        return file_ && zip_fread(file_, out.data(), bytes) == static_cast<zip_int64_t>(bytes);
    }

  private:
    zip_file_t* file_ = nullptr;
    zip_uint64_t size_ = 0;
};

// "key=value" lines, the value of the key.
std::optional<std::string> Value(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0)
            return line.substr(key.size() + 1);
    return std::nullopt;
}

// "1 kHz" gives 1000 and "100 Hz" gives 100. A text without a known unit gives 0, which the caller
// refuses.
int64_t SamplerateHz(const std::string& text) {
    const int64_t number = std::atoll(text.c_str());
    if (text.find(" kHz") != std::string::npos)
        return number * 1000;
    if (text.find(" MHz") != std::string::npos)
        return number * 1'000'000;
    return text.find(" Hz") != std::string::npos ? number : 0;
}

TRecordingSample SampleOfSlot(int64_t unixMs, uint16_t unit, const float (&analog)[3]) {
    TRecordingSample sample;
    sample.unixMs = unixMs;
    // The low bits hold the levels and the bits from kPinCount up mark lanes not read, which win
    // over the level. With eight pins, 0x0205 means pins 0 and 2 high, pin 1 not read and the rest
    // low.
    for (int pin = 0; pin < kPinCount; ++pin)
        sample.lanes[pin] = (unit >> (kPinCount + pin)) & 1 ? TLane::NotRead
                            : (unit >> pin) & 1             ? TLane::High
                                                            : TLane::Low;
    sample.vddVolts = analog[0];
    sample.vppVolts = analog[1];
    sample.cvppMilliamps = analog[2];
    return sample;
}

bool SameValues(const float (&a)[3], const float (&b)[3]) {
    // NaN stands for an unknown value and never equals itself, so two NaNs are matched explicitly.
    // Otherwise each slot with an unknown value would look like a change.
    for (int n = 0; n < 3; ++n)
        if (!((std::isnan(a[n]) && std::isnan(b[n])) || a[n] == b[n]))
            return false;
    return true;
}

void Events(const std::string& text, const TRecordingSink& sink) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // A line is the time, a tab, the kind, a tab and the text. Lines with fewer tabs are
        // skipped, and further tabs stay in the text. The number parse stops at the first tab by
        // itself.
        const size_t tab = line.find('\t');
        const size_t tab2 = line.find('\t', tab + 1);
        if (tab == std::string::npos || tab2 == std::string::npos || !sink.event)
            continue;
        const std::string kind = line.substr(tab + 1, tab2 - tab - 1);
        sink.event(
            {std::atoll(line.c_str()),
             kind == "fault" ? TRecordingEvent::TKind::Fault : TRecordingEvent::TKind::Change,
             line.substr(tab2 + 1)});
    }
}

} // namespace

// Returns an empty string on success and also when the sink stops the reading, otherwise a
// message. Samples and events handed on before an error are not taken back.
std::string ReadSrRecording(const std::string& path, const TRecordingSink& sink) {
    int error = 0;
    const TZip zip(zip_open(path.c_str(), ZIP_RDONLY, &error));
    if (!zip)
        return path + ": not a readable session file (zip error " + std::to_string(error) + ")";
    const auto metadata = Member(zip.get(), "metadata");
    const auto recording = Member(zip.get(), "recording");
    const std::string notOurs = path + ": not a recording this program wrote";
    if (!metadata || !recording || Value(*metadata, "total probes") != "16" ||
        Value(*metadata, "total analog") != "3" || Value(*metadata, "unitsize") != "2")
        return notOurs;
    const int64_t hertz = SamplerateHz(Value(*metadata, "samplerate").value_or(""));
    const auto start = Value(*recording, "start_unix_ms");
    // A slot must last a whole number of milliseconds: 100 Hz gives 10 ms, while 300 Hz and
    // anything above 1 kHz are refused.
    if (hertz <= 0 || 1000 % hertz != 0 || !start)
        return notOurs;
    const int64_t periodMs = 1000 / hertz;
    const int64_t startMs = std::atoll(start->c_str());

    constexpr uint16_t kNothingRead = 0xFF00;
    // Counts across all chunks, so sample times run on from one chunk to the next.
    int64_t slot = 0;
    uint16_t lastUnit = kNothingRead;
    float lastAnalog[3] = {0, 0, 0};
    // Needed because a first slot could equal the starting values above and would then be dropped
    // as a repeat.
    bool first = true;
    // Chunks are numbered from 1 and the first number without logic data ends the recording.
    // Events are looked up before that test, so those stored under that last number are still
    // handed on. Within a chunk they come ahead of its samples, not merged with them by time.
    for (int chunk = 1;; ++chunk) {
        const std::string number = std::to_string(chunk);
        if (const auto events = Member(zip.get(), "events-" + number))
            Events(*events, sink);
        // Read a block of slots at a time, so that the first ones are handed on at once.
        TMemberReader logic(zip.get(), "logic-1-" + number);
        if (!logic.Exists())
            break;
        TMemberReader analog[3] = {
            {zip.get(), "analog-1-17-" + number},
            {zip.get(), "analog-1-18-" + number},
            {zip.get(), "analog-1-19-" + number}};
        // A slot takes two bytes of logic and a four-byte float in each analog channel, so each
        // analog member must be exactly twice as long.
        for (int n = 0; n < 3; ++n)
            if (!analog[n].Exists() || analog[n].Size() != 2 * logic.Size())
                return path + ": chunk " + number + " is not whole";
        constexpr size_t kBlockSlots = 4096;
        std::string logicBlock, analogBlock[3];
        for (size_t left = logic.Size() / 2; left > 0;) {
            const size_t slots = std::min(left, kBlockSlots);
            left -= slots;
            bool whole = logic.Read(2 * slots, logicBlock);
            for (int n = 0; n < 3; ++n)
                whole = whole && analog[n].Read(4 * slots, analogBlock[n]);
            if (!whole)
                return path + ": chunk " + number + " is not whole";
            for (size_t at = 0; at < slots; ++at, ++slot) {
                // The low byte comes first. The casts keep a byte of 0x80 or more from being
                // sign-extended into the high half.
                const uint16_t unit =
                    static_cast<uint16_t>(static_cast<uint8_t>(logicBlock[2 * at]) |
                                          static_cast<uint8_t>(logicBlock[2 * at + 1]) << 8);
                float values[3];
                for (int n = 0; n < 3; ++n)
                    std::memcpy(&values[n], analogBlock[n].data() + 4 * at, 4);
                // Only changes are handed on, so a sample holds until the next one. The loop still
                // counts the skipped slot: at 100 Hz, slot 250 lies 2500 ms after the start
                // whatever was skipped.
                if (!first && unit == lastUnit && SameValues(values, lastAnalog))
                    continue;
                // Gaps are remembered too, though not handed on, so the first slot after one is
                // sent even if it equals the last before it.
                first = false;
                lastUnit = unit;
                std::memcpy(lastAnalog, values, sizeof values);
                // A slot of the writer's gaps: no lane read and no value known.
                const bool gap = unit == kNothingRead && std::isnan(values[0]) &&
                                 std::isnan(values[1]) && std::isnan(values[2]);
                if (!gap && sink.sample)
                    sink.sample(SampleOfSlot(startMs + slot * periodMs, unit, values));
                if (sink.Stopped())
                    return {};
            }
        }
    }
    return {};
}
