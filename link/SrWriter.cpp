/*
 * Turns timed samples into evenly spaced slots kept in memory and writes them, with the events, as
 * members of a zip archive. Add maps a sample's time to a slot and fills the gap before it through
 * PushSlot; then StartOver retires a full chunk, or CheckpointIfDue looks at the recording's
 * clock. Both go through Checkpoint, which reopens the archive and overwrites the current chunk's
 * members, leaving those of earlier chunks alone. Open comes first; once Fail has run, Add,
 * AddEvent and Checkpoint return false until the next Open.
 */
#include "link/SrWriter.h"

#include "link/ReadingRecord.h"

#include <zip.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "session files hold little-endian samples, written here as they are in memory");

namespace {

// Two logic channels per pin come first: 2 * 8 + 1 = 17, so the analog channels are 17, 18 and 19.
// Metadata keys and member names both use this number and must agree.
constexpr int kFirstAnalog = 2 * kPinCount + 1;

// Bit n: pin n high; bit 8 + n: pin n not read.
uint16_t LogicUnit(const TRecordingSample& sample) {
    // A low pin leaves both of its bits clear. Pin 0 high and pin 2 not read give 0x0001 | 0x0400
    // = 0x0401.
    uint16_t unit = 0;
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (sample.lanes[pin] == TLane::High)
            unit = static_cast<uint16_t>(unit | (1u << pin));
        if (sample.lanes[pin] == TLane::NotRead)
            unit = static_cast<uint16_t>(unit | (1u << (kPinCount + pin)));
    }
    return unit;
}

// The unit LogicUnit gives when no lane was read: the upper eight bits set, no level bit.
constexpr uint16_t kNothingRead = 0xFF00;

// Checkpoints of a recording of days copy at most this much a second, on average.
constexpr int64_t kLongRecordingCheckpointBytesPerSecond = 64 * 1024;

std::string Metadata(const TRecordingChannels& channels, int32_t periodMs) {
    // libsigrok numbers the analog channels after "total probes": that key comes first.
    std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n";
    text += "total probes=" + std::to_string(2 * kPinCount) + "\n";
    // Whole division: 10 ms gives "100 Hz", 1 ms "1 kHz". The period has to be a nonzero divisor
    // of 1000, or the declared rate would not match the slots.
    text += "samplerate=" + SigrokSamplerateText(1000 / periodMs) + "\n";
    text += "total analog=3\n";
    for (int pin = 0; pin < kPinCount; ++pin)
        text += "probe" + std::to_string(pin + 1) + "=" + channels.pins[pin] + "\n";
    for (int pin = 0; pin < kPinCount; ++pin)
        text +=
            "probe" + std::to_string(kPinCount + pin + 1) + "=" + channels.pins[pin] + "_notread\n";
    const char* analog[3] = {kVddChannel, kVppChannel, kCvppChannel};
    for (int n = 0; n < 3; ++n)
        text += "analog" + std::to_string(kFirstAnalog + n) + "=" + analog[n] + "\n";
    return text + "unitsize=2\n";
}

std::string RecordingMember(int64_t startUnixMs, int32_t periodMs) {
    const std::chrono::system_clock::time_point start{std::chrono::milliseconds(startUnixMs)};
    return "start=" + LocalIsoTimestamp(start) + "\nstart_unix_ms=" + std::to_string(startUnixMs) +
           "\nsample_period_ms=" + std::to_string(periodMs) + "\n";
}

// One archive open for one checkpoint: members added from buffers that outlive it.
class TArchive {
  public:
    TArchive(const std::string& path, bool replace, bool deflate) : deflate_(deflate) {
        int error = 0;
        // Truncating drops whatever stood at the path; flags of 0 open the existing archive, so
        // the members of earlier checkpoints stay.
        zip_ = zip_open(path.c_str(), replace ? ZIP_CREATE | ZIP_TRUNCATE : 0, &error);
        // There is no handle to ask for the reason, so it is built from the code. zip_ stays null
        // and Put and Close then return false.
        if (!zip_) {
            zip_error_t reason;
            zip_error_init_with_code(&reason, error);
            error_ = zip_error_strerror(&reason);
            zip_error_fini(&reason);
        }
    }
    ~TArchive() {
        // Still set when Close was not reached or failed: discarding leaves the file on disk as it
        // was.
        if (zip_)
            zip_discard(zip_);
    }
    bool Put(const std::string& name, const void* data, size_t size) {
        if (!zip_)
            return false;
        // libzip reads the buffer at zip_close, not here, and the 0 leaves ownership with the
        // caller: the data must not change or move before Close. An empty vector may have a null
        // data(), hence "".
        zip_source_t* source = zip_source_buffer(zip_, size ? data : "", size, 0);
        if (!source)
            return Fail();
        const zip_int64_t index = zip_file_add(zip_, name.c_str(), source, ZIP_FL_OVERWRITE);
        // The archive takes the source over only when the add succeeds; otherwise it is still ours
        // to free.
        if (index < 0) {
            zip_source_free(source);
            return Fail();
        }
        // The fastest level: the archive is rewritten at every checkpoint.
        zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index),
                                 deflate_ ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 1);
        return true;
    }
    bool Close() {
        if (!zip_)
            return false;
        // A failed zip_close keeps the handle alive, so Fail can read its error and the destructor
        // can discard it.
        if (zip_close(zip_) != 0)
            return Fail();
        zip_ = nullptr;
        return true;
    }
    const std::string& Error() const { return error_; }

  private:
    bool Fail() {
        if (error_.empty())
            error_ = zip_strerror(zip_);
        return false;
    }
    zip_t* zip_ = nullptr;
    bool deflate_ = true;
    std::string error_;
};

} // namespace

std::string SigrokSamplerateText(int64_t hertz) {
    if (hertz >= 1000 && hertz % 1000 == 0)
        return std::to_string(hertz / 1000) + " kHz";
    return std::to_string(hertz) + " Hz";
}

// The result of this last checkpoint is lost here; a caller who needs it calls Close first.
TSrWriter::~TSrWriter() {
    Close();
}

bool TSrWriter::Open(const std::string& path, const TRecordingChannels& channels,
                     int64_t startUnixMs, const TSrOptions& options) {
    // An earlier recording still open is finished under its own path and options, before they are
    // replaced below.
    Close();
    lastSlot_ = lastSampleSlot_ = -1;
    chunk_ = 1;
    slotsBefore_ = checkpointedSlots_ = archiveBytes_ = 0;
    logic_.clear();
    for (auto& values : analog_)
        values.clear();
    events_.clear();
    error_.clear();
    path_ = path;
    options_ = options;
    startUnixMs_ = startUnixMs;
    lastCheckpointMs_ = startUnixMs;
    metadata_ = Metadata(channels, options.samplePeriodMs);
    recording_ = RecordingMember(startUnixMs, options.samplePeriodMs);
    created_ = false;
    open_ = true;
    // With exportOnce nothing touches the disk yet, so a path that cannot be written shows at the
    // first checkpoint instead.
    return options.exportOnce || Checkpoint();
}

// Adds two bytes of logic, low byte first, and one value to each analog vector. They must grow
// together: the slot count is taken from logic_ alone.
void TSrWriter::PushSlot(uint16_t logic, const float (&analog)[3]) {
    logic_.push_back(static_cast<uint8_t>(logic & 0xFF));
    logic_.push_back(static_cast<uint8_t>(logic >> 8));
    for (int n = 0; n < 3; ++n)
        analog_[n].push_back(analog[n]);
    ++lastSlot_;
}

bool TSrWriter::Add(const TRecordingSample& sample) {
    if (!open_)
        return false;
    const int64_t period = options_.samplePeriodMs;
    const int64_t sinceStart = std::max<int64_t>(sample.unixMs - startUnixMs_, 0);
    // The nearest slot, halves going up: at 10 ms a sample 14 ms after the start gets (14 + 5) /
    // 10 = 1, one at 15 ms gets 2. A slot already used moves it to the next free one.
    const int64_t slot = std::max((sinceStart + period / 2) / period, lastSlot_ + 1);
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    const float nothing[3] = {kNone, kNone, kNone};
    while (lastSlot_ + 1 < slot) {
        // Counted from the last real sample, not from filler: at 10 ms and a hold of 1000 ms, 100
        // slots after it repeat its values and the 101st is unknown. Slots before the first sample
        // are unknown too.
        const bool held = lastSampleSlot_ >= 0 &&
                          (lastSlot_ + 1 - lastSampleSlot_) * period <= options_.maxHoldMs;
        PushSlot(held ? lastLogic_ : kNothingRead, held ? lastAnalog_ : nothing);
        // A long gap can fill several chunks, so they are written out inside the loop to keep
        // memory bounded.
        if (logic_.size() / 2 >= options_.chunkSamples && !StartOver(sample.unixMs))
            return false;
    }
    lastLogic_ = LogicUnit(sample);
    lastAnalog_[0] = sample.vddVolts;
    lastAnalog_[1] = sample.vppVolts;
    lastAnalog_[2] = sample.cvppMilliamps;
    PushSlot(lastLogic_, lastAnalog_);
    lastSampleSlot_ = lastSlot_;
    if (logic_.size() / 2 >= options_.chunkSamples)
        return StartOver(sample.unixMs);
    return CheckpointIfDue(sample.unixMs);
}

bool TSrWriter::AddEvent(const TRecordingEvent& event) {
    if (!open_)
        return false;
    std::string text = event.text;
    // An event is one line of three fields parted by tabs, so its text may hold neither tabs nor
    // line breaks.
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    events_ += std::to_string(event.unixMs) +
               (event.kind == TRecordingEvent::TKind::Fault ? "\tfault\t" : "\tchange\t") + text +
               "\n";
    return CheckpointIfDue(event.unixMs);
}

TSrOptions LongRecordingSrOptions() {
    TSrOptions options;
    options.checkpointBytesPerSecond = kLongRecordingCheckpointBytesPerSecond;
    // Each checkpoint deflates the chunk being written again: 11 minutes of it at most.
    options.chunkSamples = size_t{1} << 16;
    return options;
}

int64_t TSrWriter::CheckpointIntervalMs() const {
    if (options_.checkpointBytesPerSecond <= 0)
        return options_.checkpointMs;
    // At 65536 bytes a second an archive of 6553600 bytes asks for 100000 ms. maxCheckpointMs caps
    // that, and checkpointMs is the floor.
    const int64_t forSize = archiveBytes_ * 1000 / options_.checkpointBytesPerSecond;
    return std::max(options_.checkpointMs, std::min(forSize, options_.maxCheckpointMs));
}

bool TSrWriter::CheckpointIfDue(int64_t unixMs) {
    if (unixMs - lastCheckpointMs_ < CheckpointIntervalMs())
        return true;
    lastCheckpointMs_ = unixMs;
    return Checkpoint();
}

// A full chunk stays in the archive as it is; the next one starts empty.
bool TSrWriter::StartOver(int64_t unixMs) {
    // The chunk must be on disk before its buffers are cleared, and its slots counted into
    // slotsBefore_ while logic_ still holds them.
    if (!Checkpoint())
        return false;
    lastCheckpointMs_ = unixMs;
    slotsBefore_ += static_cast<int64_t>(logic_.size() / 2);
    ++chunk_;
    logic_.clear();
    for (auto& values : analog_)
        values.clear();
    events_.clear();
    return true;
}

bool TSrWriter::Checkpoint() {
    if (!open_)
        return false;
    TArchive archive(path_, !created_, !options_.exportOnce);
    const std::string number = std::to_string(chunk_);
    // The members describing the recording go in once, with the archive's creation; later
    // checkpoints find them there.
    bool put = created_ || (archive.Put("version", "2", 1) &&
                            archive.Put("metadata", metadata_.data(), metadata_.size()) &&
                            archive.Put("recording", recording_.data(), recording_.size()));
    if (put && !logic_.empty()) {
        put = archive.Put("logic-1-" + number, logic_.data(), logic_.size());
        for (int n = 0; put && n < 3; ++n)
            put = archive.Put("analog-1-" + std::to_string(kFirstAnalog + n) + "-" + number,
                              analog_[n].data(), analog_[n].size() * sizeof(float));
    }
    if (put && !events_.empty())
        put = archive.Put("events-" + number, events_.data(), events_.size());
    if (!put || !archive.Close())
        return Fail(archive.Error());
    created_ = true;
    checkpointedSlots_ = SlotCount();
    std::error_code unknown;
    const auto bytes = std::filesystem::file_size(path_, unknown);
    // An unknown size keeps the previous one; it serves only to space the checkpoints.
    archiveBytes_ = unknown ? archiveBytes_ : static_cast<int64_t>(bytes);
    return true;
}

bool TSrWriter::Close() {
    // With nothing open there is nothing to write, so the destructor may follow an explicit Close.
    if (!open_)
        return true;
    const bool written = Checkpoint();
    open_ = false;
    return written;
}

bool TSrWriter::Fail(const std::string& what) {
    error_ = path_ + ": " + what;
    open_ = false;
    return false;
}
