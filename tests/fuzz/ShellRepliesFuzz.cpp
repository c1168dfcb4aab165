// zorva-cli's shell fed any bytes, as a script or a fuzzer might send them: every reply is
// one line of valid UTF-8 JSON, an object with "ok", and every command line gets exactly
// one, up to 'quit'. The session has no programmer, so nothing is sent anywhere; the
// replies are made as they are for a bench.
#include "FuzzCheck.h"
#include "cli/CliBench.h"
#include "cli/ShellLines.h"
#include "link/QuitSignals.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
bool ValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t code = length == 1 ? c : c & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The lines that get a reply, as the shell splits its input: not blank, not a comment,
// none after a lone 'quit' (or 'exit').
size_t CommandLines(std::string_view input) {
    size_t commands = 0;
    for (size_t start = 0; start < input.size();) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        start = end + 1;
        std::vector<std::string_view> words;
        for (size_t at = 0; at < line.size();) {
            const size_t first = line.find_first_not_of(" \t\r", at);
            if (first == std::string_view::npos)
                break;
            const size_t last = std::min(line.find_first_of(" \t\r", first), line.size());
            words.push_back(line.substr(first, last - first));
            at = last;
        }
        if (line.size() <= 1024 && (words.empty() || words[0].front() == '#'))
            continue;
        ++commands;
        if (line.size() <= 1024 && words.size() == 1 &&
            (Lower(words[0]) == "quit" || Lower(words[0]) == "exit"))
            break;
    }
    return commands;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const TQuitSignalPipe signals;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TCliBench held("zorva-cli shell", false);
    std::vector<std::string> replies;
    TShellLines shell(
        held, signals,
        [&replies](const std::string& line) {
            replies.push_back(line);
            return true;
        },
        [](uint32_t) { return true; });
    // In pieces of up to 7 bytes, as a pipe may hand them over: a line split anywhere.
    for (size_t at = 0; at < input.size() && !shell.Ended(); at += 7)
        shell.Input(input.substr(at, 7));
    shell.EndOfInput();

    FUZZ_CHECK(replies.size() == CommandLines(input));
    for (const std::string& reply : replies) {
        FUZZ_CHECK(ValidUtf8(reply));
        FUZZ_CHECK(reply.find('\n') == std::string::npos);
        const TJson json = TJson::parse(reply, nullptr, false);
        FUZZ_CHECK(!json.is_discarded());
        FUZZ_CHECK(json.is_object() && json.contains("ok") && json["ok"].is_boolean());
        FUZZ_CHECK(json["ok"].get<bool>() || (json.contains("error") && json["error"].is_string()));
    }
    return 0;
}
