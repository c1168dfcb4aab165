/*
 * Keeps a rolling record of samples and markers, each in order of time. A reading becomes a
 * sample, or a marker if it is a fault report, and every addition ends in DropOld, which trims
 * both by count and by age. The binary searches and the trimming from the front rely on that
 * order.
 */
#include "ui/history/History.h"

#include <QStringList>

#include <algorithm>

// Tests the read mask first, so a pin that was not read does not pass for low. With pinsRead
// 0b0101 and pinLevels 0b0001, pin 0 is High, pin 1 NotRead and pin 2 Low.
TLaneLevel THistorySample::Lane(int pin) const {
    if (!((pinsRead >> pin) & 1))
        return TLaneLevel::NotRead;
    return ((pinLevels >> pin) & 1) ? TLaneLevel::High : TLaneLevel::Low;
}

void THistory::AddReading(int64_t unixMs, const TStatusReply& status, float vddVolts,
                          float vppVolts, float cvppMilliamps, uint8_t shownPinsMask) {
    // A fault report leaves only a marker; the voltages, current and pin mask that came with it
    // are not kept.
    if (status.isFaultReport) {
        QStringList names;
        for (const std::string& name : FaultBitNames(status.faultCode))
            names << QString::fromStdString(name);
        AddMarker(unixMs, THistoryMarkerKind::Fault, names.join(QStringLiteral(", ")));
        return;
    }
    THistorySample sample;
    sample.timeMs = unixMs;
    sample.vddVolts = vddVolts;
    sample.vppVolts = vppVolts;
    sample.cvppMilliamps = cvppMilliamps;
    sample.pinLevels = status.pinLevels;
    sample.pinsRead = shownPinsMask;
    sample.buttonPressed = status.buttonPressed;
    AddSample(sample);
}

void THistory::AddSample(const THistorySample& sample) {
    // A sample older than the last one, as after the clock was set back, would break the order, so
    // the history starts again, markers included. An equal time is accepted.
    if (!samples_.empty() && sample.timeMs < samples_.back().timeMs)
        Clear();
    samples_.push_back(sample);
    DropOld();
}

void THistory::AddMarker(int64_t unixMs, THistoryMarkerKind kind, const QString& text) {
    // Unlike a sample, a marker may arrive late and is put in its place, behind those of the same
    // time: 20 goes into 10, 20, 30 just before the 30.
    const auto later = std::upper_bound(
        markers_.begin(), markers_.end(), unixMs,
        [](int64_t time, const THistoryMarker& marker) { return time < marker.timeMs; });
    markers_.insert(later, THistoryMarker{unixMs, kind, text, markersAdded_++});
    DropOld();
}

void THistory::Clear() {
    samples_.clear();
    markers_.clear();
}

// With samples at 100, 200 and 300, both 150 and 200 give 1; 301 gives 3, the size, when there is
// none.
size_t THistory::FirstSampleAtOrAfter(int64_t unixMs) const {
    return static_cast<size_t>(
        std::partition_point(samples_.begin(), samples_.end(),
                             [unixMs](const THistorySample& s) { return s.timeMs < unixMs; }) -
        samples_.begin());
}

size_t THistory::FirstMarkerAtOrAfter(int64_t unixMs) const {
    return static_cast<size_t>(
        std::partition_point(markers_.begin(), markers_.end(),
                             [unixMs](const THistoryMarker& m) { return m.timeMs < unixMs; }) -
        markers_.begin());
}

namespace {
// If one side is absent the other is the answer, and with both absent there is none; pick gets
// real times only.
template <typename TPick>
std::optional<int64_t> EitherOf(std::optional<int64_t> a, std::optional<int64_t> b, TPick pick) {
    if (!a || !b)
        return a ? a : b;
    return pick(*a, *b);
}

template <typename TItems> std::optional<int64_t> FrontTime(const TItems& items) {
    return items.empty() ? std::nullopt : std::optional<int64_t>(items.front().timeMs);
}

template <typename TItems> std::optional<int64_t> BackTime(const TItems& items) {
    return items.empty() ? std::nullopt : std::optional<int64_t>(items.back().timeMs);
}
} // namespace

std::optional<int64_t> THistory::NewestTime() const {
    return EitherOf(BackTime(samples_), BackTime(markers_),
                    [](int64_t a, int64_t b) { return std::max(a, b); });
}

std::optional<int64_t> THistory::OldestTime() const {
    return EitherOf(FrontTime(samples_), FrontTime(markers_),
                    [](int64_t a, int64_t b) { return std::min(a, b); });
}

void THistory::DropOld() {
    // Always has a value here, since both callers have just added an entry. It may come from the
    // other list, so a new marker can age samples out.
    const int64_t newest = *NewestTime();
    // An entry exactly kHistoryKeptMs old goes; one a millisecond younger stays.
    const auto tooOld = [newest](int64_t time) { return newest - time >= kHistoryKeptMs; };
    while (!samples_.empty() &&
           (samples_.size() > kHistoryMaxSamples || tooOld(samples_.front().timeMs)))
        samples_.pop_front();
    // A marker added with a time already too old is removed again here.
    while (!markers_.empty() &&
           (markers_.size() > kHistoryMaxMarkers || tooOld(markers_.front().timeMs)))
        markers_.pop_front();
}
