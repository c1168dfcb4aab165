// The instrument port fed any bytes, on two connections at once, as a network may deliver
// them: it never crashes or hangs, each reply is one line of printable ASCII, no line gets
// more than one reply, and the error queue stays within its bounds. No programmer is open,
// so nothing is sent anywhere; the commands run as they do on a bench.
#include "FuzzCheck.h"
#include "cli/CliBench.h"
#include "cli/scpi/ScpiInstrument.h"
#include "cli/scpi/ScpiParser.h"
#include "link/QuitSignals.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

bool PrintableLine(std::string_view line) {
    return std::all_of(line.begin(), line.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7F;
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TQuitSignalPipe signals;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    for (size_t start = 0; start <= input.size();) {
        const size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view line = input.substr(start, end - start);
        const std::vector<TScpiUnit> units = ParseScpiLine(line);
        FUZZ_CHECK(units.size() <=
                   static_cast<size_t>(std::count(line.begin(), line.end(), ';')) + 1);
        start = end + 1;
    }

    TCliBench held("zorva-cli serve", false);
    TScpiConfig config;
    config.maxLineLength = 256; // the overrun path is reached by short inputs too
    TScpiInstrument instrument(
        held, config, signals, [](uint32_t) { return true; },
        [] { return TScpiInstrument::TTime{}; });
    instrument.Connect(1, "127.0.0.1:1");
    instrument.Connect(2, "127.0.0.1:2");
    size_t lines[3] = {0, 0, 0};
    std::string replies[3];
    // In pieces of up to 5 bytes, alternating between the connections.
    for (size_t at = 0, piece = 0; at < input.size(); at += 5, ++piece) {
        const int id = 1 + static_cast<int>(piece % 2);
        const std::string_view bytes = input.substr(at, 5);
        lines[id] += static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
        replies[id] += instrument.Input(id, bytes);
    }
    for (int id = 1; id <= 2; ++id) {
        size_t count = 0;
        for (size_t start = 0; start < replies[id].size();) {
            const size_t end = replies[id].find('\n', start);
            FUZZ_CHECK(end != std::string::npos); // every reply ends its line
            FUZZ_CHECK(PrintableLine(std::string_view(replies[id]).substr(start, end - start)));
            ++count;
            start = end + 1;
        }
        FUZZ_CHECK(count <= lines[id]);
        const std::string errors = instrument.Input(id, "\nSYST:ERR:COUN?\n");
        FUZZ_CHECK(!errors.empty() &&
                   std::stoi(errors.substr(errors.rfind('\n', errors.size() - 2) + 1)) <= 16);
    }
    instrument.Disconnect(1, "closed the connection");
    instrument.Disconnect(2, "closed the connection");
    return 0;
}
