// Reading back a VCD VcdWriter wrote: its identifiers in the order it declares them (eight
// wires, three reals, the fault and change strings), the start from $date.
#include "link/RecordingReader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

namespace {

constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Stream extraction does not read "nan" or "inf", so these are matched by hand. The classic locale
// keeps the dot as decimal point whatever the global locale is.
float RealOf(const std::string& text) {
    if (text == "nan")
        return kNone;
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    float value = kNone;
    if (text == "inf" || text == "-inf")
        return text[0] == '-' ? -std::numeric_limits<float>::infinity()
                              : std::numeric_limits<float>::infinity();
    in >> value;
    return value;
}

// One lane read or one analog value known is enough to make a sample worth passing on.
bool NothingKnown(const TRecordingSample& sample) {
    for (TLane lane : sample.lanes)
        if (lane != TLane::NotRead)
            return false;
    return std::isnan(sample.vddVolts) && std::isnan(sample.vppVolts) &&
           std::isnan(sample.cvppMilliamps);
}

} // namespace

// Reads the declarations, then the changes. A VCD lists what changed, so state carries over from
// one time to the next, and a sample goes to the sink when its block ends. Events go out as their
// line is read, ahead of the sample of the same time. Returns an empty string on success or when
// the sink stops it, else the reason.
std::string ReadVcdRecording(const std::string& path, const TRecordingSink& sink) {
    std::ifstream in(path);
    if (!in)
        return path + ": cannot be opened";
    const std::string notOurs = path + ": not a recording this program wrote";
    std::optional<int64_t> start;
    std::vector<std::string> ids; // in the order declared
    std::string line;
    while (std::getline(in, line) && line != "$enddefinitions $end") {
        // "$date " takes 6 characters and " $end" 5, so what lies between is the line less 11.
        if (line.rfind("$date ", 0) == 0 && line.size() > 11)
            start = UnixMsOfIsoTimestamp(line.substr(6, line.size() - 11));
        else if (line.rfind("$var ", 0) == 0) {
            std::istringstream words(line);
            std::string var, type, width, id;
            // The identifier is the fourth word of a declaration, after the type and the width.
            words >> var >> type >> width >> id;
            ids.push_back(id);
        }
    }
    // 8 pins and 5 more make 13 declarations; another count means another writer.
    if (!start || ids.size() != kPinCount + 5)
        return notOurs;
    // The place in the declarations gives the meaning: 0 to 7 are pins, 8 to 10 the analog values,
    // 11 faults, 12 changes. An unknown identifier gives -1.
    const auto index = [&ids](const std::string& id) {
        for (size_t n = 0; n < ids.size(); ++n)
            if (ids[n] == id)
                return static_cast<int>(n);
        return -1;
    };

    TRecordingSample state;
    state.lanes.fill(TLane::NotRead);
    state.vddVolts = state.vppVolts = state.cvppMilliamps = kNone;
    int64_t time = 0;
    // A time whose block holds no string is a sample; one with only events is not.
    bool block = false, blockHasEvent = false, blockHasValue = false;
    const auto endBlock = [&](bool last) {
        // The last time alone is the end the writer's Close put there, not a sample.
        const bool sample = blockHasValue || (!blockHasEvent && !last);
        if (block && sample && !NothingKnown(state) && sink.sample) {
            state.unixMs = *start + time;
            sink.sample(state);
        }
        block = blockHasEvent = blockHasValue = false;
    };
    while (std::getline(in, line)) {
        if (line.empty() || line == "$dumpvars" || line == "$end")
            continue;
        if (line[0] == '#') {
            // The block before is sent with its own time, so this must come before time is
            // changed. At the first '#' no block is open and nothing is sent.
            endBlock(false);
            if (sink.Stopped())
                return {};
            time = std::atoll(line.c_str() + 1);
            block = true;
            continue;
        }
        const size_t space = line.rfind(' ');
        if (line[0] == 'r' || line[0] == 's') {
            if (space == std::string::npos)
                return notOurs;
            const int id = index(line.substr(space + 1));
            // From after the type letter up to the last space: in "r3.3 x" the space is at 4,
            // giving the 3 characters "3.3".
            const std::string value = line.substr(1, space - 1);
            if (line[0] == 'r' && id >= kPinCount && id < kPinCount + 3) {
                float* values[3] = {&state.vddVolts, &state.vppVolts, &state.cvppMilliamps};
                *values[id - kPinCount] = RealOf(value);
                blockHasValue = true;
            } else if (line[0] == 's' && id >= kPinCount + 3) {
                std::string text = value;
                // Underscores stand for the spaces of the text and are turned back.
                for (char& c : text)
                    if (c == '_')
                        c = ' ';
                if (sink.event)
                    sink.event({*start + time,
                                id == kPinCount + 3 ? TRecordingEvent::TKind::Fault
                                                    : TRecordingEvent::TKind::Change,
                                text});
                blockHasEvent = true;
            }
            continue;
        }
        // A pin's change has no space: one character of value, then the identifier. Characters
        // other than '0' and '1' mean not read.
        const int id = index(line.substr(1));
        if (id < 0 || id >= kPinCount)
            return notOurs;
        state.lanes[id] = line[0] == '1'   ? TLane::High
                          : line[0] == '0' ? TLane::Low
                                           : TLane::NotRead;
        blockHasValue = true;
    }
    // No further '#' follows the last block, so it is ended here.
    endBlock(true);
    return {};
}
