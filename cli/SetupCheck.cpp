// zorva-cli setup check FILE: the file checked whole, as a front end would load it, and
// what it would do, without touching a programmer.
#include "cli/Commands.h"
#include "cli/Output.h"
#include "link/FixedText.h"
#include "link/OperatorTexts.h"
#include "link/SetupApply.h"
#include "link/SetupFile.h"
#include "link/SetupJson.h"

#include <string>
#include <vector>

namespace {

// Gives the letters of the set pins in index order with blanks between, and "none" when no pin is
// set, so the limits line always names something.
std::string PinList(const std::array<bool, kPinCount>& pins) {
    std::string list;
    for (int pin = 0; pin < kPinCount; ++pin)
        if (pins[pin])
            list += (list.empty() ? "" : " ") + std::string(1, kPinLetters[pin]);
    return list.empty() ? "none" : list;
}

// Numbers the steps from 1, as a reader counts them. An empty sequence gives no lines, so its
// heading then stands alone.
std::vector<std::string> Steps(const TBenchSequence& steps) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < steps.size(); ++i)
        lines.push_back("  " + std::to_string(i + 1) + ". " + StepWords(steps[i]));
    return lines;
}

// What applying it to a programmer just brought up (everything at its start) would send.
std::vector<std::string> ChangesFromStart(const TSetup& setup) {
    // Both the text and the JSON answer take their list from here, so the two agree.
    std::vector<std::string> words;
    for (const TSetupChange& change : SetupChanges(TBenchState{}, setup))
        words.push_back(change.words);
    return words;
}

std::vector<std::string> TextLines(const TSetup& setup, const std::string& file) {
    std::vector<std::string> lines{"setup \"" + setup.name + "\" (" + file + "): valid"};
    if (!setup.note.empty()) {
        lines.push_back("note:");
        // Cuts the note at its newlines. For "ab\ncd" (size 5) the pieces run 0 to 2 and 3 to 5;
        // the second search finds nothing, min turns npos into 5, and start becomes 6, which ends
        // the loop. Without min, end + 1 would wrap to 0 and the loop would start over.
        for (size_t start = 0; start <= setup.note.size();) {
            const size_t end = std::min(setup.note.find('\n', start), setup.note.size());
            lines.push_back("  " + setup.note.substr(start, end - start));
            start = end + 1;
        }
    }
    std::string pins;
    for (int pin = 0; pin < kPinCount; ++pin)
        pins += (pin ? ", " : "") + PinLabel(setup, pin);
    lines.push_back("pins: " + pins);
    const TTargetLimits& limits = setup.limits;
    lines.push_back("limits: VDD at most " + std::to_string(limits.vddMaxMillivolts) +
                    " mV, VPP at most " + std::to_string(limits.vppMaxMillivolts) +
                    " mV; never driven: " + PinList(limits.neverDriven) +
                    "; driven while VPP is on: " + PinList(limits.drivenWithVpp));
    if (setup.image)
        lines.push_back("FPGA image: " + setup.image->path + ", CRC-32 " +
                        Crc32Text(setup.image->crc32));
    lines.push_back("applied to a programmer just brought up:");
    for (const std::string& words : ChangesFromStart(setup))
        lines.push_back("  " + words);
    lines.push_back("power-up:");
    for (const std::string& line : Steps(setup.powerUp))
        lines.push_back(line);
    lines.push_back("power-down:");
    for (const std::string& line : Steps(setup.powerDown))
        lines.push_back(line);
    return lines;
}

} // namespace

int RunSetupCheck(const TCliOptions& options) {
    const TSetupLoad load = LoadSetupFile(options.setupFile);
    // The errors are told in both modes, apart from the written output: the JSON output stays a
    // single object, and the text mode needs no branch for a bad file.
    for (const std::string& error : load.errors)
        Tell(error);
    if (options.json) {
        // "ok" tells a reader which members follow: "setup" and "apply" when it is true, "errors"
        // when it is false.
        TJson json{{"ok", load.setup.has_value()}, {"file", options.setupFile}};
        if (load.setup) {
            json["setup"] = SetupJson(*load.setup);
            json["apply"] = ChangesFromStart(*load.setup);
        } else {
            json["errors"] = load.errors;
        }
        WriteLine(JsonText(json));
    } else if (load.setup) {
        // A reader that went away ends the listing; a failed write is told below.
        for (const std::string& line : TextLines(*load.setup, options.setupFile))
            if (!WriteLine(line))
                break;
    }
    // Looked at after the writes, and it outranks the verdict: a valid file still gives
    // kExitOutput when the answer could not be written.
    if (!OutputFailure().empty()) {
        Tell(OutputFailure());
        return kExitOutput;
    }
    return load.setup ? kExitOk : kExitSetup;
}
