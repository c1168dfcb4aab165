/*
 * Turns samples and events into the text of a value change dump and hands it to a line file. Open
 * writes the declarations and a dump of unknown values at time 0, Add writes just the channels
 * that differ from the sample before, AddEvent writes a string change, and Close writes a last
 * time mark. They share lastTime_, which keeps the time marks rising, and last_, against which the
 * next sample is compared. Open must come first: without an open file Add and AddEvent return
 * false. Blocks travel without their last newline, directly to the file or through pending_ when
 * buffered.
 */
#include "link/VcdWriter.h"

#include "link/ReadingRecord.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

// Identifiers: the pins from '!', then VDD, VPP, CVPP, fault, change.
char PinId(int pin) {
    // VCD identifiers must be printable ASCII, '!' (33) to '~' (126), so with the five identifiers
    // after the pins kPinCount can be 89 at most.
    return static_cast<char>('!' + pin);
}
constexpr char kAnalogIds[3] = {'!' + kPinCount, '!' + kPinCount + 1, '!' + kPinCount + 2};
constexpr char kFaultId = '!' + kPinCount + 3;
constexpr char kChangeId = '!' + kPinCount + 4;

char LaneChar(TLane lane) {
    return lane == TLane::High ? '1' : lane == TLane::Low ? '0' : 'x';
}

// The order of n is shared with kAnalogIds and with the names in Open; changing one alone would
// put values under another channel's name.
float Analog(const TRecordingSample& sample, int n) {
    return n == 0 ? sample.vddVolts : n == 1 ? sample.vppVolts : sample.cvppMilliamps;
}

TRecordingSample NothingKnown() {
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    TRecordingSample sample;
    sample.lanes.fill(TLane::NotRead);
    sample.vddVolts = sample.vppVolts = sample.cvppMilliamps = kNone;
    return sample;
}

// NaN compares unequal to itself, so without the first test a channel with no value would be
// written again at each sample.
bool SameValue(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

std::string VcdRealText(float value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    char text[32];
    // to_chars on the float itself gives the shortest form: 3.3f becomes "3.3", where widening it
    // to double first would give "3.299999952316284".
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc{} ? std::string(text, end) : "nan";
}

bool TVcdWriter::Open(const std::string& path, const TRecordingChannels& channels,
                      int64_t startUnixMs, bool buffered) {
    file_.Close();
    buffered_ = buffered;
    pending_.clear();
    startUnixMs_ = startUnixMs;
    // No time is written yet; -1 makes the header's TimeMark put out "#0" instead of taking 0 as
    // already marked.
    lastTime_ = -1;
    // Must agree with the values dumped below, because Add leaves out whatever equals last_: a
    // first sample whose VPP is NaN writes nothing for VPP.
    last_ = NothingKnown();
    const std::chrono::system_clock::time_point start{std::chrono::milliseconds(startUnixMs)};
    std::string header = "$date " + LocalIsoTimestamp(start) + " $end\n";
    header +=
        "$version ZORVA tester recording $end\n$timescale 1 ms $end\n$scope module zorva $end\n";
    for (int pin = 0; pin < kPinCount; ++pin)
        header += std::string("$var wire 1 ") + PinId(pin) + " " + channels.pins[pin] + " $end\n";
    const char* analog[3] = {kVddChannel, kVppChannel, kCvppChannel};
    for (int n = 0; n < 3; ++n)
        header += std::string("$var real 64 ") + kAnalogIds[n] + " " + analog[n] + " $end\n";
    header += std::string("$var string 1 ") + kFaultId + " fault $end\n";
    header += std::string("$var string 1 ") + kChangeId + " change $end\n";
    header += "$upscope $end\n$enddefinitions $end\n";
    // Time 0 is the start, where readers begin: nothing is known there until the first
    // sample.
    header += TimeMark(startUnixMs) + "$dumpvars\n";
    for (int pin = 0; pin < kPinCount; ++pin)
        (header += LaneChar(last_.lanes[pin])) += PinId(pin) + std::string("\n");
    for (int n = 0; n < 3; ++n)
        header += std::string("rnan ") + kAnalogIds[n] + "\n";
    header += "$end";
    return file_.Open(path, TLineFile::TMode::Replace) && file_.WriteLine(header);
}

std::string TVcdWriter::TimeMark(int64_t unixMs) {
    std::string mark;
    AppendTimeMark(mark, unixMs);
    return mark;
}

void TVcdWriter::AppendTimeMark(std::string& out, int64_t unixMs) {
    // Times are clamped to the last one written, or to 0 at first, since VCD time may not run
    // backwards. With a start of 1000 and lastTime_ 40, a sample at 1050 writes "#50", while one
    // at 1030 is held at 40 and writes no mark.
    const int64_t time = std::max(unixMs - startUnixMs_, lastTime_ < 0 ? int64_t{0} : lastTime_);
    if (time == lastTime_)
        return;
    lastTime_ = time;
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, time);
    out += '#';
    out.append(digits, end);
    out += '\n';
}

bool TVcdWriter::Add(const TRecordingSample& sample) {
    if (!file_.IsOpen())
        return false;
    // One buffer for every sample: an export writes thousands.
    std::string& block = block_;
    block.clear();
    AppendTimeMark(block, sample.unixMs);
    for (int pin = 0; pin < kPinCount; ++pin)
        if (sample.lanes[pin] != last_.lanes[pin]) {
            block += LaneChar(sample.lanes[pin]);
            block += PinId(pin);
            block += '\n';
        }
    for (int n = 0; n < 3; ++n)
        if (!SameValue(Analog(sample, n), Analog(last_, n))) {
            block += 'r';
            block += VcdRealText(Analog(sample, n));
            block += ' ';
            block += kAnalogIds[n];
            block += '\n';
        }
    // Replaced only after both loops have compared against the old sample.
    last_ = sample;
    // A sample that changed nothing still marks its time.
    if (block.empty())
        return true;
    // Each line above ended in a newline; the last is taken off because Write expects a block
    // without it.
    block.pop_back();
    return Write(block);
}

bool TVcdWriter::Write(const std::string& block) {
    constexpr size_t kPiece = 256 * 1024;
    if (!buffered_)
        return file_.WriteLine(block);
    // Blocks carry no last newline, so one goes between them here.
    if (!pending_.empty())
        pending_ += '\n';
    pending_ += block;
    // Below 256 KiB the block is only queued, and true does not yet mean it is on file; a failure
    // shows in a later call or in Close.
    if (pending_.size() < kPiece)
        return true;
    const bool written = file_.WriteLine(pending_);
    pending_.clear();
    return written;
}

bool TVcdWriter::AddEvent(const TRecordingEvent& event) {
    if (!file_.IsOpen())
        return false;
    // A string value ends at the first white space, so a blank inside would cut the text short and
    // be followed by something other than the identifier: "over current" goes out as
    // "sover_current". Empty text becomes "-" so that a value is there.
    std::string text = event.text.empty() ? "-" : event.text;
    for (char& c : text)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            c = '_';
    const char id = event.kind == TRecordingEvent::TKind::Fault ? kFaultId : kChangeId;
    return Write(TimeMark(event.unixMs) + "s" + text + " " + id);
}

bool TVcdWriter::Close(int64_t endUnixMs) {
    if (!file_.IsOpen())
        return true;
    // At least one past the last mark, so the last values get a width: with lastTime_ 1500 and an
    // end at 1500 the file ends with "#1501".
    const int64_t end = std::max(endUnixMs - startUnixMs_, lastTime_ + 1);
    // Write may have flushed everything already when buffered, so the rest is written only if some
    // is left.
    const bool written =
        Write("#" + std::to_string(end)) && (pending_.empty() || file_.WriteLine(pending_));
    pending_.clear();
    file_.Close();
    return written;
}
