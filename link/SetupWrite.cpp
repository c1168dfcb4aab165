/*
 * Writes a setup as TOML text, and makes a setup out of the bench's present state. SetupToml joins
 * the text from top to bottom: first the keys that belong to no table, then one table after
 * another, with the helpers giving the quoted strings, lists and steps. For a "save as",
 * SetupOfBench comes first and its result goes to SetupToml.
 */
#include "link/SetupWrite.h"

#include "link/FixedText.h"
#include "link/OperatorTexts.h"

#include <toml++/toml.h>

#include <sstream>

namespace {

// Quoted and escaped as TOML wants it.
std::string Quoted(const std::string& text) {
    std::ostringstream out;
    out << toml::value<std::string>(text);
    return out.str();
}

std::string Letter(int pin) {
    return Quoted(std::string(1, kPinLetters[static_cast<size_t>(pin)]));
}

// No flagged pin gives "[]", which is still a valid TOML array.
std::string PinList(const std::array<bool, kPinCount>& pins) {
    std::string list;
    for (int pin = 0; pin < kPinCount; ++pin)
        if (pins[pin])
            list += (list.empty() ? "" : ", ") + Letter(pin);
    return "[" + list + "]";
}

std::string Step(const TSequenceStep& step) {
    using TKind = TSequenceStep::TKind;
    switch (step.kind) {
    case TKind::Supply:
        // The level is written only for switching on; switching off gives { supply = "VDD", on =
        // false }.
        return std::string("{ supply = ") + (step.supply == TSupply::Vdd ? "\"VDD\"" : "\"VPP\"") +
               ", on = " + (step.on ? "true, mv = " + std::to_string(step.millivolts) : "false") +
               " }";
    case TKind::PinLevel:
        return "{ pin = " + Letter(step.pin) + ", level = " + Quoted(PinLevelName(step.code).word) +
               " }";
    case TKind::PinPull:
        return "{ pin = " + Letter(step.pin) + ", pull = " + Quoted(PullName(step.code).word) +
               " }";
    case TKind::Wait:
    case TKind::ReleaseAndOff:
        break;
    }
    return "{ wait_ms = " + std::to_string(step.waitMs) + " }";
}

// TOML allows line breaks and a last comma in an array, so each step can end alike and an empty
// sequence needs no special case.
std::string Sequence(const std::string& key, const TBenchSequence& steps) {
    std::string text = key + " = [\n";
    for (const TSequenceStep& step : steps)
        text += "  " + Step(step) + ",\n";
    return text + "]\n";
}

std::string Supply(const std::string& key, bool on, int32_t millivolts) {
    return "\n[" + key + "]\nmv = " + std::to_string(millivolts) +
           "\non = " + (on ? "true" : "false") + "\n";
}

} // namespace

std::string SetupToml(const TSetup& setup) {
    const TBenchSettings& s = setup.state.settings;
    // These keys must stay ahead of the first [table] header: in TOML a key after a header belongs
    // to that table.
    std::string text = "name = " + Quoted(setup.name) + "\n";
    if (!setup.note.empty())
        text += "note = " + Quoted(setup.note) + "\n";
    text += "led = " + Quoted(LedName(setup.state.led).word) + "\n";
    text += Supply("vdd", s.vddOn, s.vddMillivolts);
    text += Supply("vpp", s.vppOn, s.vppMillivolts);
    text += "\n[pins]\n";
    // Every pin gets a line, with its bare letter as the key; the name is left out when empty.
    for (int pin = 0; pin < kPinCount; ++pin)
        text += std::string(1, kPinLetters[pin]) + " = { " +
                (setup.pinNames[pin].empty() ? "" : "name = " + Quoted(setup.pinNames[pin]) + ", ") +
                "level = " + Quoted(PinLevelName(s.pins[pin].drive).word) +
                ", pull = " + Quoted(PullName(s.pins[pin].pull).word) + " }\n";
    const TTargetLimits& limits = setup.limits;
    text += "\n[limits]\nvdd_max_mv = " + std::to_string(limits.vddMaxMillivolts) +
            "\nvpp_max_mv = " + std::to_string(limits.vppMaxMillivolts) +
            "\nnever_driven = " + PinList(limits.neverDriven) +
            "\ndriven_with_vpp = " + PinList(limits.drivenWithVpp) + "\n";
    // The checksum is quoted because bare hex digits such as 2144DF1C are no TOML number.
    if (setup.image)
        text += "\n[fpga_image]\npath = " + Quoted(setup.image->path) + "\ncrc32 = \"" +
                Crc32Text(setup.image->crc32) + "\"\n";
    text += "\n[power]\n" + Sequence("up", setup.powerUp);
    // The bench's release-and-off is what a file without a power-down gets.
    if (setup.powerDown != TSetup{}.powerDown)
        text += Sequence("down", setup.powerDown);
    return text;
}

TSetup SetupOfBench(const TBenchState& state, TSetup base) {
    base.state = state;
    // The waves are running state that SetupToml has no key for, so they are not carried into the
    // setup.
    base.state.waves = false;
    return base;
}
