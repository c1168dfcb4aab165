/*
 * Reads a recording on a thread of its own into a temporary file of fixed-size samples, from which
 * any stretch can be fetched by binary search. The thread gathers samples in pending_; Publish
 * writes them out and only then raises samples_, the count up to which Fill reads. Markers stay in
 * memory, sorted by time and guarded by mutex_. Ready and Progress are queued to the object's own
 * thread, and after Ready the reading waits for Resume, or a second at most. Sample times must
 * never go down along the file, because the search rests on that order.
 */
#include "ui/history/RecordingView.h"

#include "link/RecordingReader.h"

#include <QFile>

#include <algorithm>
#include <type_traits>

// Publish writes the samples' bytes and SampleAt reads them straight back into a sample, so a
// member that owns memory, such as a QString, would break both.
static_assert(std::is_trivially_copyable_v<THistorySample>,
              "samples go to the file as they are in memory");

namespace {
// Samples written together: the fewer the writes, the faster the reading.
constexpr size_t kSamplesPerWrite = 1024;
// Sample n starts at n * kRecordBytes; the signed 64-bit type keeps that product from overflowing
// in long recordings.
constexpr qint64 kRecordBytes = sizeof(THistorySample);
// The window follows the reading this often: more would take its time from the painting.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);
} // namespace

// Bit n of both masks stands for pin n. Pin 0 High, pin 1 read but not High and pin 2 NotRead set
// bit 0 in pinLevels and bits 0 and 1 in pinsRead, so a clear level bit means low only where the
// pin was read.
THistorySample HistorySampleOf(const TRecordingSample& sample) {
    THistorySample shown;
    shown.timeMs = sample.unixMs;
    for (int pin = 0; pin < kPinCount; ++pin) {
        if (sample.lanes[pin] == TLane::High)
            shown.pinLevels = static_cast<uint8_t>(shown.pinLevels | (1u << pin));
        if (sample.lanes[pin] != TLane::NotRead)
            shown.pinsRead = static_cast<uint8_t>(shown.pinsRead | (1u << pin));
    }
    shown.vddVolts = sample.vddVolts;
    shown.vppVolts = sample.vppVolts;
    shown.cvppMilliamps = sample.cvppMilliamps;
    return shown;
}

TRecordingView::TRecordingView(const QString& path, QObject* parent, int64_t readyAfterMs)
    : QObject(parent), path_(path), readyAfterMs_(readyAfterMs) {
    if (samplesFile_.open())
        sampleReader_.setFileName(samplesFile_.fileName());
    // A second handle on the same file, so seeking here does not move the writer. Unbuffered, so
    // reads go to the file itself and not to bytes buffered before it grew.
    if (!samplesFile_.isOpen() || !sampleReader_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        error_ = path + QStringLiteral(": no room for its samples in the temporary folder (") +
                 samplesFile_.errorString() + QStringLiteral(")");
        finished_ = true;
        // Queued, because nobody can be connected to the signal while the constructor still runs.
        QMetaObject::invokeMethod(this, [this] { emit Ready(); }, Qt::QueuedConnection);
        return;
    }
    writer_ = std::make_unique<QFile>(samplesFile_.fileName());
    // Started last, as the thread uses writer_ at once. It gets its own copy of the path.
    reader_ = std::thread([this, file = path.toStdString()] { Read(file); });
}

// stop_ is set before Resume so that a waiting thread wakes and sees it. The join must come before
// the members the thread uses are destroyed; there is no thread when the constructor gave up
// early.
TRecordingView::~TRecordingView() {
    stop_ = true;
    Resume();
    if (reader_.joinable())
        reader_.join();
}

// Runs on the reading thread. Each branch ends in Publish(true), so Ready and the finished state
// come even when nothing could be read.
void TRecordingView::Read(const std::string& path) {
    std::string error;
    if (!writer_->open(QIODevice::WriteOnly | QIODevice::Append)) {
        error = path + ": no room for its samples in the temporary folder";
    } else if (const auto kind = RecordingKindOfPath(path); !kind) {
        error = path + ": not a recording (its name ends neither in .sr, .vcd nor .csv)";
    } else {
        int64_t newest = INT64_MIN;
        TRecordingSink sink;
        sink.sample = [&](const TRecordingSample& recorded) {
            // After 5000, a sample at 4000 is stored as 5000.
            THistorySample sample = HistorySampleOf(recorded);
            // Times only go forward in the History: a clock set back takes the last time.
            newest = sample.timeMs = std::max(sample.timeMs, newest);
            pending_.push_back(sample);
            if (pending_.size() >= kSamplesPerWrite)
                Publish(false);
        };
        sink.event = [&](const TRecordingEvent& event) {
            THistoryMarker marker;
            marker.timeMs = event.unixMs;
            marker.kind = event.kind == TRecordingEvent::TKind::Fault
                              ? THistoryMarkerKind::Fault
                              : THistoryMarkerKind::OperatorChange;
            marker.text = QString::fromStdString(event.text);
            const std::lock_guard lock(mutex_);
            // The number follows the order of arrival, while the place in markers_ follows the
            // time. upper_bound puts a marker after those of the same time, so equals keep their
            // order.
            marker.number = markers_.size();
            const auto at = std::upper_bound(
                markers_.begin(), markers_.end(), marker.timeMs,
                [](int64_t time, const THistoryMarker& m) { return time < m.timeMs; });
            markers_.insert(at, std::move(marker));
        };
        sink.stopped = [this] { return stop_.load(); };
        error = ReadRecording(path, *kind, sink);
    }
    {
        // Stored before Publish(true) sets finished_, as Error() gives the text out only from then
        // on.
        const std::lock_guard lock(mutex_);
        error_ = QString::fromStdString(error);
    }
    Publish(true);
}

void TRecordingView::Publish(bool last) {
    if (!pending_.empty()) {
        const qint64 bytes = static_cast<qint64>(pending_.size()) * kRecordBytes;
        // The flush hands the bytes to the file before samples_ counts them; otherwise the other
        // handle could look for samples that are still in the writer's buffer.
        if (writer_->write(reinterpret_cast<const char*>(pending_.data()), bytes) != bytes ||
            !writer_->flush()) {
            const std::lock_guard lock(mutex_);
            error_ = path_ + QStringLiteral(": no room for its samples in the temporary folder");
            stop_ = true;
        } else {
            // pending_ is in time order, so its front and back are its limits. The count is raised
            // after them.
            firstMs_ = std::min(firstMs_.load(), pending_.front().timeMs);
            lastMs_ = std::max(lastMs_.load(), pending_.back().timeMs);
            samples_ += static_cast<int64_t>(pending_.size());
        }
        pending_.clear();
    }
    if (last) {
        writer_->close();
        finished_ = true;
    }
    // Ready is sent once: when the samples cover readyAfterMs_, or at the end for a shorter or
    // empty recording.
    const bool ready =
        !readySent_ &&
        (last || (samples_.load() > 0 && lastMs_.load() - firstMs_.load() >= readyAfterMs_));
    readySent_ = readySent_ || ready;
    const auto now = std::chrono::steady_clock::now();
    if (!ready && !last && now - progressSent_ < kProgressEvery)
        return;
    progressSent_ = now;
    // Runs in the thread of this object, so receivers living there need no locks of their own.
    QMetaObject::invokeMethod(
        this,
        [this, ready] {
            if (ready)
                emit Ready();
            emit Progress();
        },
        Qt::QueuedConnection);
    // Gives the first span time to be painted. The limit of a second keeps the reading going if no
    // Resume comes, and one that came earlier is not lost, since resume_ stays set.
    if (ready && !last) {
        std::unique_lock lock(mutex_);
        resumed_.wait_for(lock, std::chrono::seconds(1), [this] { return resume_ || stop_; });
    }
}

void TRecordingView::Resume() {
    {
        // Set under the lock, so the change cannot fall between the waiting thread's check and its
        // sleep, where the notification would be missed.
        const std::lock_guard lock(mutex_);
        resume_ = true;
    }
    resumed_.notify_all();
}

std::optional<std::pair<int64_t, int64_t>> TRecordingView::Range() const {
    int64_t first = firstMs_.load();
    int64_t last = lastMs_.load();
    // A session file tells a chunk's events before its samples: they count once all is read.
    if (finished_.load()) {
        const std::lock_guard lock(mutex_);
        if (!markers_.empty()) {
            first = std::min(first, markers_.front().timeMs);
            last = std::max(last, markers_.back().timeMs);
        }
    }
    // First above last means that nothing has set the limits yet.
    if (first > last)
        return std::nullopt;
    return std::pair{first, last};
}

QString TRecordingView::Error() const {
    const std::lock_guard lock(mutex_);
    return finished_ ? error_ : QString();
}

// Gives nothing when the seek fails or the record is not there in full. The file position is
// shared with Fill and not guarded by mutex_, so both belong to one thread.
std::optional<THistorySample> TRecordingView::SampleAt(int64_t index) const {
    THistorySample sample;
    if (!sampleReader_.seek(index * kRecordBytes) ||
        sampleReader_.read(reinterpret_cast<char*>(&sample), kRecordBytes) != kRecordBytes)
        return std::nullopt;
    return sample;
}

// The index of the first sample later than unixMs, or count if there is none. For times 10, 20, 30
// and unixMs 20 it tries index 1, then 2, and returns 2. A sample that cannot be read counts as
// later, so the search still ends.
int64_t TRecordingView::FirstSampleAfter(int64_t unixMs, int64_t count) const {
    int64_t low = 0;
    int64_t high = count;
    while (low < high) {
        const int64_t middle = low + (high - low) / 2;
        const auto sample = SampleAt(middle);
        if (sample && sample->timeMs <= unixMs)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

void TRecordingView::Fill(int64_t fromMs, int64_t toMs, THistory& history) const {
    history.Clear();
    // Read once, so both searches and the read agree while the thread goes on adding.
    const int64_t count = samples_.load();
    // Takes one sample more on either side, so the lines running into the view have both ends. For
    // times 10, 20, 30, 40 and a view from 20 to 30, first is 0 and end is 4.
    const int64_t first = std::max<int64_t>(FirstSampleAfter(fromMs - 1, count) - 1, 0);
    const int64_t end = std::min(FirstSampleAfter(toMs, count) + 1, count);
    if (first < end) {
        std::vector<THistorySample> samples(static_cast<size_t>(end - first));
        const qint64 bytes = static_cast<qint64>(samples.size()) * kRecordBytes;
        if (sampleReader_.seek(first * kRecordBytes) &&
            sampleReader_.read(reinterpret_cast<char*>(samples.data()), bytes) == bytes)
            for (const THistorySample& sample : samples)
                history.AddSample(sample);
    }
    // Held to the end, since an insert by the reading thread could move the markers. They are
    // points, so only those from fromMs to toMs, both included, are taken.
    const std::lock_guard lock(mutex_);
    const auto from = std::lower_bound(
        markers_.begin(), markers_.end(), fromMs,
        [](const THistoryMarker& m, int64_t time) { return m.timeMs < time; });
    for (auto marker = from; marker != markers_.end() && marker->timeMs <= toMs; ++marker)
        history.AddMarker(marker->timeMs, marker->kind, marker->text);
}
