#pragma once
// What the History window shows, without any widget: the readings of the last ten
// minutes and the markers set among them (faults, the operator's changes). Times are
// Unix milliseconds from the wall clock. Memory stays bounded: at most ten minutes
// and at most kHistoryMaxSamples samples and kHistoryMaxMarkers markers are kept,
// whichever is fewer.
#include "link/BenchRules.h"
#include "link/StatusReply.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

inline constexpr int64_t kHistoryKeptMs = 10 * 60 * 1000;
// Ten minutes at the 100 ms poll.
inline constexpr size_t kHistoryMaxSamples = 6000;
inline constexpr size_t kHistoryMaxMarkers = 1000;

enum class TLaneLevel : uint8_t { Low, High, NotRead };

struct THistorySample {
    int64_t timeMs = 0;
    float vddVolts = 0;      // NaN when the reading could not be converted
    float vppVolts = 0;      // NaN while VPP is off
    float cvppMilliamps = 0; // NaN while VPP is off
    uint8_t pinLevels = 0;   // bits 0..7: D, C, I, L, P, R, S, T
    uint8_t pinsRead = 0;    // bit set: the pin's level was read (the tester neither
                             // drove it nor ran waves)
    bool buttonPressed = false;

    // pin 0..7 in the order D, C, I, L, P, R, S, T
    TLaneLevel Lane(int pin) const;
};

enum class THistoryMarkerKind : uint8_t { Fault, OperatorChange };

struct THistoryMarker {
    int64_t timeMs = 0;
    THistoryMarkerKind kind = THistoryMarkerKind::OperatorChange;
    QString text;
    // Counts every marker ever added, so a marker keeps its number while older ones go.
    uint64_t number = 0;
};

class THistory {
  public:
    // One status reply as the poller read it. A fault report adds a fault marker that
    // names every fault it reports, and no sample. shownPinsMask: bit set, the pin's
    // level is shown (not driven by the tester, no waves running).
    void AddReading(int64_t unixMs, const TStatusReply& status, float vddVolts, float vppVolts,
                    float cvppMilliamps, uint8_t shownPinsMask);
    // A sample earlier than the newest one means the wall clock was set back: what is
    // held is dropped, and the history starts again from it.
    void AddSample(const THistorySample& sample);
    // Markers keep their time order wherever they fall; one older than the ten minutes
    // before the newest time held is not kept.
    void AddMarker(int64_t unixMs, THistoryMarkerKind kind, const QString& text);
    void Clear();

    // In time order, oldest first.
    const std::deque<THistorySample>& Samples() const { return samples_; }
    const std::deque<THistoryMarker>& Markers() const { return markers_; }
    // Index of the first sample (marker) at or after the time; the count when none is.
    size_t FirstSampleAtOrAfter(int64_t unixMs) const;
    size_t FirstMarkerAtOrAfter(int64_t unixMs) const;
    // The latest and the earliest time of a sample or a marker held.
    std::optional<int64_t> NewestTime() const;
    std::optional<int64_t> OldestTime() const;

  private:
    void DropOld();

    std::deque<THistorySample> samples_;
    std::deque<THistoryMarker> markers_;
    uint64_t markersAdded_ = 0;
};
