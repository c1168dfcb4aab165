/*
 * Picks a reader by the kind of recording and reads the CSV kind itself, line by line. Each line
 * after the header becomes a fault event or a sample and goes to the sink before the next line is
 * read. A malformed line ends the read with a text naming the path and the line, after the lines
 * before it were delivered. An empty text means success, also when the sink asked to stop.
 */
#include "link/RecordingReader.h"

#include "link/ReadingRecord.h"

#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::vector<std::string> Fields(const std::string& line) {
    // Starting with one empty field gives one field more than there are commas: "a,,b" yields
    // three, the middle one empty. A trailing comma yields an empty last field, which the CSV
    // reader takes as "no fault". Quotes have no special meaning.
    std::vector<std::string> fields(1);
    for (char c : line)
        if (c == ',')
            fields.emplace_back();
        else
            fields.back() += c;
    return fields;
}

bool ReadFloat(const std::string& text, float& value) {
    if (text.empty())
        return false;
    // strtof would follow the locale's separator; the file has '.' whatever the locale.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    // The number must use up the whole text: "3.3" is read, "3.3V" is refused.
    return static_cast<bool>(in >> value) && in.peek() == std::char_traits<char>::eof();
}

} // namespace

// The comparison is case-sensitive, so "run.CSV" gives nothing.
std::optional<TRecordingKind> RecordingKindOfPath(const std::string& path) {
    if (EndsWith(path, ".csv"))
        return TRecordingKind::Csv;
    if (EndsWith(path, ".sr"))
        return TRecordingKind::Sr;
    if (EndsWith(path, ".vcd"))
        return TRecordingKind::Vcd;
    return std::nullopt;
}

std::string ReadRecording(const std::string& path, TRecordingKind kind,
                          const TRecordingSink& sink) {
    switch (kind) {
    case TRecordingKind::Csv:
        return ReadCsvRecording(path, sink);
    case TRecordingKind::Sr:
        return ReadSrRecording(path, sink);
    case TRecordingKind::Vcd:
        break;
    }
    return ReadVcdRecording(path, sink);
}

std::string ReadCsvRecording(const std::string& path, const TRecordingSink& sink) {
    std::ifstream in(path);
    if (!in)
        return path + ": cannot be opened";
    std::string line;
    if (!std::getline(in, line) || line != ReadingCsvHeader())
        return path + ": not a record of readings (its first line is not " + ReadingCsvHeader() +
               ")";
    // With eight pins this is 15 columns: the time is field 0, the pins are fields 2 to 9, the
    // three supply values fields 11 to 13 and the fault text field 14. Fields 1 and 10 are not
    // used here.
    constexpr size_t kColumns = 2 + kPinCount + 5;
    for (int number = 2; std::getline(in, line); ++number) {
        const std::vector<std::string> fields = Fields(line);
        const std::optional<int64_t> time =
            fields.size() == kColumns ? UnixMsOfIsoTimestamp(fields[0]) : std::nullopt;
        if (!time)
            return path + ": line " + std::to_string(number) + " is not a reading";
        const std::string& fault = fields.back();
        if (!fault.empty()) {
            if (sink.event)
                sink.event({*time, TRecordingEvent::TKind::Fault, fault});
            // A fault line's other columns are not looked at, and the sink is not asked to stop
            // after it.
            continue;
        }
        TRecordingSample sample;
        sample.unixMs = *time;
        bool ok = true;
        for (int pin = 0; pin < kPinCount; ++pin) {
            const std::string& level = fields[2 + static_cast<size_t>(pin)];
            ok = ok && (level == "0" || level == "1");
            sample.lanes[pin] = level == "1" ? TLane::High : TLane::Low;
        }
        constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
        float* values[3] = {&sample.vddVolts, &sample.vppVolts, &sample.cvppMilliamps};
        for (size_t n = 0; n < 3; ++n)
            if (!ReadFloat(fields[kColumns - 4 + n], *values[n]))
                *values[n] = kNone;
        if (!ok)
            return path + ": line " + std::to_string(number) + " is not a reading";
        if (sink.sample)
            sink.sample(sample);
        if (sink.Stopped())
            return {};
    }
    return {};
}
