#pragma once
// A recording file (CSV, session file or VCD that this program wrote) as the History window
// shows it. The file is read once, in a thread of its own, into a file of its samples as
// the History holds them (fixed-size records in time order, in the temporary folder), so
// that the span in view is found and read in a few steps however long the recording: only
// that span is in memory at full resolution. The events are kept as markers.
#include "link/RecordingSample.h"
#include "ui/history/History.h"

#include <QFile>

#include <QObject>
#include <QString>
#include <QTemporaryFile>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class TRecordingView : public QObject {
    Q_OBJECT

  public:
    // Starts reading the file; Ready follows once readyAfterMs of it are read (the span a
    // window shows first), or all of it.
    explicit TRecordingView(const QString& path, QObject* parent = nullptr,
                            int64_t readyAfterMs = 60'000);
    ~TRecordingView() override;

    const QString& Path() const { return path_; }
    // The times of the first and the last sample read so far; once finished, of the events
    // too.
    std::optional<std::pair<int64_t, int64_t>> Range() const;
    int64_t SamplesRead() const { return samples_.load(); }
    bool Finished() const { return finished_.load(); }
    // Once finished: why the file was not read to its end ("path: ..."); empty when it was.
    QString Error() const;
    // After Ready the reading waits (a second at most) until this is called, so that the
    // window's first paint does not share the processor with it.
    void Resume();
    // The samples from fromMs to toMs, with the one before and the one after, and the
    // markers between, in place of what the history held.
    void Fill(int64_t fromMs, int64_t toMs, THistory& history) const;

  signals:
    // Once, when the first readyAfterMs are read or the reading ended.
    void Ready();
    // More has been read (at most four times a second), or the reading ended.
    void Progress();

  private:
    void Read(const std::string& path);
    // Hands what was read so far to the window's thread.
    void Publish(bool last);
    std::optional<THistorySample> SampleAt(int64_t index) const;
    int64_t FirstSampleAfter(int64_t unixMs, int64_t count) const;

    QString path_;
    QTemporaryFile samplesFile_;
    // The window's thread reads the samples through a file of its own, unbuffered, so that
    // it sees what the reading thread appends.
    mutable QFile sampleReader_;
    std::vector<THistorySample> pending_; // the reading thread's, not yet written
    std::unique_ptr<QFile> writer_; // the reading thread's
    std::atomic<int64_t> samples_{0};
    std::atomic<int64_t> firstMs_{INT64_MAX};
    std::atomic<int64_t> lastMs_{INT64_MIN};
    std::atomic<bool> finished_{false};
    std::atomic<bool> stop_{false};
    int64_t readyAfterMs_ = 0;
    // The reading thread's: whether Ready was sent, when Progress was last sent.
    bool readySent_ = false;
    std::chrono::steady_clock::time_point progressSent_;
    mutable std::mutex mutex_;
    std::condition_variable resumed_;
    bool resume_ = false; // under mutex_
    std::vector<THistoryMarker> markers_; // in time order; under mutex_
    QString error_;                       // under mutex_
    std::thread reader_;
};

// A sample of a recording as the History holds it.
THistorySample HistorySampleOf(const TRecordingSample& sample);
