/*
 * Builds JSON values from a bench state and from a whole setup. SetupJson nests the result of
 * BenchStateJson under "settings", so the bench part of a setup has the same shape as a bench
 * state on its own. Both only read their argument and return a new value; the helpers turn pin
 * flags and sequence steps into arrays.
 */
#include "link/SetupJson.h"

#include "link/FixedText.h"
#include "link/OperatorTexts.h"

namespace {

// The pin indexes kPinLetters unchecked, so it must lie in 0 to kPinCount - 1.
std::string Letter(int pin) {
    return std::string(1, kPinLetters[static_cast<size_t>(pin)]);
}

TJson PinList(const std::array<bool, kPinCount>& pins) {
    // Started as an array, so that no flagged pin gives [] and not null.
    TJson list = TJson::array();
    for (int pin = 0; pin < kPinCount; ++pin)
        if (pins[pin])
            list.push_back(Letter(pin));
    return list;
}

TJson StepsJson(const TBenchSequence& steps) {
    TJson list = TJson::array();
    for (const TSequenceStep& step : steps)
        list.push_back(StepWords(step));
    return list;
}

} // namespace

TJson BenchStateJson(const TBenchState& state) {
    const TBenchSettings& s = state.settings;
    TJson pins = TJson::object();
    for (int pin = 0; pin < kPinCount; ++pin)
        pins[Letter(pin)] = {{"level", PinLevelName(s.pins[pin].drive).word},
                             {"pull", PullName(s.pins[pin].pull).word}};
    return {{"vdd", {{"on", s.vddOn}, {"mv", s.vddMillivolts}}},
            {"vpp", {{"on", s.vppOn}, {"mv", s.vppMillivolts}}},
            {"led", LedName(state.led).word},
            {"pins", std::move(pins)}};
}

TJson SetupJson(const TSetup& setup) {
    // Only named pins get a member, so a missing letter means an unnamed pin, and no names at all
    // give {}.
    TJson names = TJson::object();
    for (int pin = 0; pin < kPinCount; ++pin)
        if (!setup.pinNames[pin].empty())
            names[Letter(pin)] = setup.pinNames[pin];
    const TTargetLimits& limits = setup.limits;
    // Stays null for a setup without an image, so the fpga_image member is there either way.
    TJson image = nullptr;
    if (setup.image)
        image = {{"path", setup.image->path}, {"crc32", Crc32Text(setup.image->crc32)}};
    return {{"name", setup.name},
            {"note", setup.note},
            {"settings", BenchStateJson(setup.state)},
            {"pin_names", std::move(names)},
            {"limits",
             {{"vdd_max_mv", limits.vddMaxMillivolts},
              {"vpp_max_mv", limits.vppMaxMillivolts},
              {"never_driven", PinList(limits.neverDriven)},
              {"driven_with_vpp", PinList(limits.drivenWithVpp)}}},
            {"fpga_image", std::move(image)},
            {"power_up", StepsJson(setup.powerUp)},
            {"power_down", StepsJson(setup.powerDown)}};
}
