#pragma once
// A recording as a sigrok session file (.sr, a zip archive read by sigrok-cli and
// PulseView): the pins as logic channels, each with a companion "<pin>_notread" channel
// set where nothing was read, VDD, VPP (V) and CVPP (mA) as analog channels.
//
// The session format knows one fixed samplerate, the poll does not keep one: a sample
// stands in the slot nearest its time (one slot later when that slot is taken, so no
// sample is lost) and is held until the next, at most maxHoldMs; a longer gap (no
// programmer) is written as slots where nothing was read and no value is known.
//
// Written as it goes: every checkpointMs of recording time (by the samples' clock) the
// archive is closed whole, through libzip, which replaces the file in one rename; a
// crash leaves the archive of the last checkpoint. Memory is bounded by chunkSamples:
// a full chunk becomes members of its own and is not held any more.
#include "link/RecordingSample.h"

#include <cstdint>
#include <string>
#include <vector>

struct TSrOptions {
    int32_t samplePeriodMs = 10; // divides 1000
    int32_t maxHoldMs = 1000;
    int64_t checkpointMs = 10'000;
    // For recordings of days: each checkpoint copies the whole archive, so one waits, besides
    // checkpointMs, a second of recording for every checkpointBytesPerSecond the archive
    // holds (0: it does not), though never longer than maxCheckpointMs.
    int64_t checkpointBytesPerSecond = 0;
    int64_t maxCheckpointMs = 600'000;
    size_t chunkSamples = size_t{1} << 18;
    // An export written at once rather than a recording: stored, not deflated, and the
    // archive made at Close (or a full chunk) only.
    bool exportOnce = false;
};

class TSrWriter {
  public:
    TSrWriter() = default;
    ~TSrWriter();
    TSrWriter(const TSrWriter&) = delete;
    TSrWriter& operator=(const TSrWriter&) = delete;

    // Replaces the file with an archive of no samples. startUnixMs is the recording's
    // start, the time of its first slot. False when it cannot be written (Error says why).
    bool Open(const std::string& path, const TRecordingChannels& channels, int64_t startUnixMs,
              const TSrOptions& options = {});
    // Samples and events in time order; one earlier than the last takes the last's time.
    bool Add(const TRecordingSample& sample);
    bool AddEvent(const TRecordingEvent& event);
    // Closes the archive whole now.
    bool Checkpoint();
    // The last checkpoint, then nothing more is written.
    bool Close();
    bool IsOpen() const { return open_; }
    const std::string& Error() const { return error_; }
    // Slots written so far (the samplerate's samples in the file once checkpointed).
    int64_t SlotCount() const { return slotsBefore_ + static_cast<int64_t>(logic_.size() / 2); }
    // Slots the file on disk holds: those of the last checkpoint.
    int64_t CheckpointedSlots() const { return checkpointedSlots_; }
    // The recording time the file on disk holds.
    int64_t CheckpointedMs() const { return checkpointedSlots_ * options_.samplePeriodMs; }
    // The recording time from one checkpoint to the next, as the archive is now.
    int64_t CheckpointIntervalMs() const;

  private:
    void PushSlot(uint16_t logic, const float (&analog)[3]);
    bool StartOver(int64_t unixMs);
    bool CheckpointIfDue(int64_t unixMs);
    bool Fail(const std::string& what);

    bool open_ = false;
    bool created_ = false;
    std::string metadata_;
    std::string recording_;
    std::string path_;
    TSrOptions options_;
    int64_t startUnixMs_ = 0;
    // The slot of the last sample written, -1 before the first.
    int64_t lastSlot_ = -1;
    int64_t lastSampleSlot_ = -1;
    uint16_t lastLogic_ = 0;
    float lastAnalog_[3] = {0, 0, 0};
    int64_t lastCheckpointMs_ = 0;
    // The chunk being written: its number, its samples and events.
    int chunk_ = 1;
    int64_t slotsBefore_ = 0;
    int64_t checkpointedSlots_ = 0;
    int64_t archiveBytes_ = 0;
    std::vector<uint8_t> logic_;
    std::vector<float> analog_[3];
    std::string events_;
    std::string error_;
};

// File > Record...: checkpoints that space out as the archive grows, smaller chunks.
TSrOptions LongRecordingSrOptions();

// "100 Hz", "1 kHz": as sigrok writes a samplerate.
std::string SigrokSamplerateText(int64_t hertz);
