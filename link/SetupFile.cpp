/*
 * Turns a setup file's TOML text into a setup, or into a list of errors, those about the content
 * with line and column. Loading reads a bounded number of bytes and hands them to the parser; the
 * reader then walks the parsed tables and fills the setup, noting faults and positions as it goes.
 * If that finds no fault, the setup and its power sequences are tried on a bench with no
 * programmer, and refusals become faults too. A setup is returned only when both passes found
 * nothing.
 */
#include "link/SetupFile.h"

#include "link/Bench.h"
#include "link/LevelText.h"
#include "link/OperatorTexts.h"
#include "link/SetupApply.h"
#include "link/SetupLimits.h"

#include <toml++/toml.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <utility>

namespace {

using TKind = TBenchSetting::TKind;
using TPosition = toml::source_position;

struct TFault {
    TPosition where;
    std::string what;
};

std::string Quoted(std::string_view text) {
    return "'" + std::string(text) + "'";
}

std::string Listed(std::initializer_list<std::string_view> words) {
    std::string list;
    for (const std::string_view word : words)
        list += (list.empty() ? "" : ", ") + std::string(word);
    return list;
}

std::string PinLetters() {
    std::string letters;
    for (const char letter : kPinLetters)
        letters += (letters.empty() ? "" : " ") + std::string(1, letter);
    return letters;
}

std::string ChoiceWords(const std::array<TChoiceName, 3>& names) {
    std::string words;
    for (const TChoiceName& name : names)
        words += (words.empty() ? "" : ", ") + std::string(name.word);
    return words;
}

// Control bytes, the tab and DEL included, are refused. The cast matters where char is signed: a
// UTF-8 byte such as 0xC3 would be negative there, and so count as below 0x20.
bool OneLine(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Counted in bytes, so a name with letters outside ASCII reaches it with fewer than 80 characters.
constexpr size_t kLongestName = 80;

// Reads the parsed document into a setup, keeping where each setting and step was
// written so that a later check can point at it.
class TReader {
  public:
    // The document is kept by reference and must outlive the reader; the folder is where a
    // relative image path starts.
    TReader(const toml::table& root, std::string folder)
        : root_(root), folder_(std::move(folder)) {}

    // A fault does not stop the reading, so one load can report several. While this is not empty
    // the setup may be half filled and is not to be used.
    std::vector<TFault> faults;
    TSetup setup;
    // Keyed by kind and pin, with pin 0 for the LED and the supplies. A setting the file never
    // mentions has no entry.
    std::map<std::pair<TKind, int>, TPosition> settingAt;
    // For a sequence read from the file, entry i is where step i was written.
    std::vector<TPosition> powerUpAt;
    std::vector<TPosition> powerDownAt;

    // A missing key or section leaves the setup's default; at this level the name alone must be
    // there.
    void Read() {
        OnlyKeys(root_, "the file",
                 {"name", "note", "led", "vdd", "vpp", "pins", "limits", "fpga_image", "power"});
        ReadName();
        if (const toml::node* note = root_.get("note"))
            if (const auto text = Text(*note, "note"))
                setup.note = *text;
        if (const toml::node* led = root_.get("led"))
            if (const auto colour = Choice(*led, "led", kLedNames)) {
                setup.state.led = *colour;
                settingAt[{TKind::Led, 0}] = led->source().begin;
            }
        ReadSupply(TSupply::Vdd, "vdd");
        ReadSupply(TSupply::Vpp, "vpp");
        ReadPins();
        ReadLimits();
        ReadImage();
        // Has to follow the supplies: a step that switches one on without a level of its own
        // copies the level read from [vdd] or [vpp].
        ReadPower();
    }

  private:
    void Fault(const toml::source_region& where, std::string what) {
        faults.push_back({where.begin, std::move(what)});
    }

    // A misspelt key would otherwise leave a default in force unnoticed: vdd_max in [limits] would
    // keep VDD's default limit. The fault points at the key itself, and the message lists the keys
    // that are allowed.
    void OnlyKeys(const toml::table& table, std::string_view where,
                  std::initializer_list<std::string_view> known) {
        for (const auto& [key, node] : table)
            if (std::find(known.begin(), known.end(), key.str()) == known.end())
                Fault(key.source(), "unknown key " + Quoted(key.str()) + " in " +
                                        std::string(where) + " (keys: " + Listed(known) + ")");
    }

    const toml::table* Table(const toml::node& node, const std::string& what) {
        if (const toml::table* table = node.as_table())
            return table;
        Fault(node.source(), what + " must be a table");
        return nullptr;
    }

    // A top-level table such as [limits]: nothing when the file has none (or a fault when
    // the key is not a table).
    const toml::table* Section(const std::string& key) {
        const toml::node* node = root_.get(key);
        return node ? Table(*node, "[" + key + "]") : nullptr;
    }

    std::optional<std::string> Text(const toml::node& node, const std::string& what) {
        if (const auto text = node.value<std::string>(); text && node.is_string())
            return text;
        Fault(node.source(), what + " must be text in quotes");
        return std::nullopt;
    }

    // An empty name passes: for a pin it means no name, and ReadName refuses it for the setup
    // itself.
    std::optional<std::string> Name(const toml::node& node, const std::string& what) {
        std::optional<std::string> name = Text(node, what);
        if (!name)
            return std::nullopt;
        if (!OneLine(*name) || name->size() > kLongestName) {
            Fault(node.source(), what + " must be one line of at most " +
                                     std::to_string(kLongestName) + " bytes");
            return std::nullopt;
        }
        return name;
    }

    // Both bounds are allowed values. as_integer converts nothing, so 3300.0 and "3300" are faults
    // rather than 3300; the callers rely on the range when they narrow the result.
    std::optional<int64_t> Integer(const toml::node& node, const std::string& what,
                                   int64_t lowest, int64_t highest, const std::string& unit) {
        const toml::value<int64_t>* integer = node.as_integer();
        if (!integer) {
            Fault(node.source(), what + " must be a whole number of " + unit);
            return std::nullopt;
        }
        if (integer->get() < lowest || integer->get() > highest) {
            Fault(node.source(), what + " " + std::to_string(integer->get()) + " " + unit +
                                     " is outside " + std::to_string(lowest) + " to " +
                                     std::to_string(highest) + " " + unit);
            return std::nullopt;
        }
        return integer->get();
    }

    std::optional<bool> Boolean(const toml::node& node, const std::string& what) {
        if (const toml::value<bool>* boolean = node.as_boolean())
            return boolean->get();
        Fault(node.source(), what + " must be true or false");
        return std::nullopt;
    }

    std::optional<uint8_t> Choice(const toml::node& node, const std::string& what,
                                  const std::array<TChoiceName, 3>& names) {
        const std::optional<std::string> word = Text(node, what);
        if (!word)
            return std::nullopt;
        if (const std::optional<uint8_t> code = ChoiceByWord(names, *word))
            return code;
        Fault(node.source(), what + " " + Quoted(*word) + " is none of " + ChoiceWords(names));
        return std::nullopt;
    }

    std::optional<int> Pin(const toml::node& node, const std::string& what) {
        const std::optional<std::string> letter = Text(node, what);
        if (!letter)
            return std::nullopt;
        return PinByLetter(*letter, node.source());
    }

    // The letter must match exactly, case included. It serves both the keys under [pins] and pins
    // written as values, which is why the place is passed apart from the text.
    std::optional<int> PinByLetter(std::string_view letter, const toml::source_region& where) {
        if (letter.size() == 1)
            for (int pin = 0; pin < kPinCount; ++pin)
                if (kPinLetters[pin] == letter[0])
                    return pin;
        Fault(where, "no pin " + Quoted(letter) + " (pins: " + PinLetters() + ")");
        return std::nullopt;
    }

    std::optional<TSupply> Supply(const toml::node& node, const std::string& what) {
        const std::optional<std::string> name = Text(node, what);
        if (!name)
            return std::nullopt;
        // All capitals or all small letters are taken; a mixture such as Vdd is a fault.
        if (*name == "VDD" || *name == "vdd")
            return TSupply::Vdd;
        if (*name == "VPP" || *name == "vpp")
            return TSupply::Vpp;
        Fault(node.source(), what + " " + Quoted(*name) + " is neither VDD nor VPP");
        return std::nullopt;
    }

    std::optional<int32_t> Level(const toml::node& node, const std::string& what, TSupply supply) {
        // The 32-bit bounds come first so that the cast at the end cannot lose anything; whether
        // the supply can be set to the level is then SupplyLevelError's to decide, and its words
        // become the fault.
        const std::optional<int64_t> level = Integer(node, what, INT32_MIN, INT32_MAX, "mV");
        if (!level)
            return std::nullopt;
        const std::string error = SupplyLevelError(supply, std::to_string(*level));
        if (!error.empty()) {
            Fault(node.source(), error);
            return std::nullopt;
        }
        return static_cast<int32_t>(*level);
    }

    // A highest level: within the programmer's range, or it would promise what the
    // programmer cannot do (above) or forbid every level (below).
    std::optional<int32_t> Limit(const toml::node& node, const std::string& what,
                                 TSupply supply) {
        const std::optional<int64_t> level = Integer(node, what, INT32_MIN, INT32_MAX, "mV");
        if (!level)
            return std::nullopt;
        const std::string name = supply == TSupply::Vdd ? "VDD" : "VPP";
        const std::string said = what + " " + std::to_string(*level) + " mV is ";
        if (*level > SupplyMaxMillivolts(supply))
            Fault(node.source(), said + "above the programmer's highest " + name + " level, " +
                                     std::to_string(SupplyMaxMillivolts(supply)) + " mV");
        else if (*level < SupplyMinMillivolts(supply))
            Fault(node.source(), said + "below the programmer's lowest " + name + " level, " +
                                     std::to_string(SupplyMinMillivolts(supply)) + " mV");
        else
            return static_cast<int32_t>(*level);
        return std::nullopt;
    }

    void ReadName() {
        const toml::node* name = root_.get("name");
        if (!name) {
            Fault(root_.source(), "no name: a setup starts with name = \"...\"");
            return;
        }
        if (const auto text = Name(*name, "name")) {
            if (text->empty())
                Fault(name->source(), "name must not be empty");
            setup.name = *text;
        }
    }

    void ReadSupply(TSupply supply, const std::string& key) {
        const toml::table* table = Section(key);
        if (!table)
            return;
        OnlyKeys(*table, "[" + key + "]", {"mv", "on"});
        const TBenchSetting level = SupplyLevelSetting(supply);
        const TBenchSetting on = SupplyOnSetting(supply);
        // Both settings first point at the section, so that a refusal of a value left at its
        // default still has a place to show; a key that reads well replaces it with its own.
        settingAt[{level.kind, 0}] = settingAt[{on.kind, 0}] = table->source().begin;
        if (const toml::node* mv = table->get("mv"))
            if (const auto millivolts = Level(*mv, key + ".mv", supply)) {
                SetSettingValue(setup.state, level, *millivolts);
                settingAt[{level.kind, 0}] = mv->source().begin;
            }
        if (const toml::node* switched = table->get("on"))
            if (const auto value = Boolean(*switched, key + ".on")) {
                SetSettingValue(setup.state, on, *value ? 1 : 0);
                settingAt[{on.kind, 0}] = switched->source().begin;
            }
    }

    void ReadPins() {
        const toml::table* table = Section("pins");
        if (!table)
            return;
        for (const auto& [key, entry] : *table) {
            const std::optional<int> pin = PinByLetter(key.str(), key.source());
            if (pin)
                ReadPin(*pin, entry);
        }
    }

    void ReadPin(int pin, const toml::node& entry) {
        const std::string what = "pins." + std::string(1, kPinLetters[pin]);
        // As with the supplies, level and pull point at the whole entry until a key of their own
        // is read. With D = "MCLR" they stay there, and the pin keeps its default level and pull.
        settingAt[{TKind::PinLevel, pin}] = settingAt[{TKind::PinPull, pin}] =
            entry.source().begin;
        // A pin with a name and nothing else: D = "MCLR".
        if (entry.is_string()) {
            if (const auto name = Name(entry, what))
                setup.pinNames[pin] = *name;
            return;
        }
        const toml::table* table = entry.as_table();
        if (!table) {
            Fault(entry.source(), what + " must be a name in quotes or a table");
            return;
        }
        OnlyKeys(*table, what, {"name", "level", "pull"});
        if (const toml::node* name = table->get("name"))
            if (const auto text = Name(*name, what + ".name"))
                setup.pinNames[pin] = *text;
        if (const toml::node* level = table->get("level"))
            if (const auto drive = Choice(*level, what + ".level", kPinLevelNames)) {
                setup.state.settings.pins[pin].drive = *drive;
                settingAt[{TKind::PinLevel, pin}] = level->source().begin;
            }
        if (const toml::node* pull = table->get("pull"))
            if (const auto code = Choice(*pull, what + ".pull", kPullNames)) {
                setup.state.settings.pins[pin].pull = *code;
                settingAt[{TKind::PinPull, pin}] = pull->source().begin;
            }
    }

    // All or nothing: one bad element voids the list, yet the loop goes on so that the others are
    // checked too. A pin named twice counts once, and an empty list is valid and means no pin.
    std::optional<std::array<bool, kPinCount>> PinSet(const toml::node& node,
                                                      const std::string& what) {
        const toml::array* array = node.as_array();
        if (!array) {
            Fault(node.source(), what + " must be a list of pins, such as [\"D\", \"C\"]");
            return std::nullopt;
        }
        std::array<bool, kPinCount> pins{};
        bool whole = true;
        for (const toml::node& element : *array) {
            const std::optional<int> pin = Pin(element, what + " pin");
            if (pin)
                pins[*pin] = true;
            whole = whole && pin;
        }
        if (!whole)
            return std::nullopt;
        return pins;
    }

    void ReadLimits() {
        const toml::table* table = Section("limits");
        if (!table)
            return;
        OnlyKeys(*table, "[limits]", {"vdd_max_mv", "vpp_max_mv", "never_driven", "driven_with_vpp"});
        TTargetLimits& limits = setup.limits;
        for (const TSupply supply : {TSupply::Vdd, TSupply::Vpp}) {
            const std::string key = supply == TSupply::Vdd ? "vdd_max_mv" : "vpp_max_mv";
            if (const toml::node* max = table->get(key))
                if (const auto level = Limit(*max, "limits." + key, supply))
                    (supply == TSupply::Vdd ? limits.vddMaxMillivolts : limits.vppMaxMillivolts) =
                        *level;
        }
        if (const toml::node* never = table->get("never_driven"))
            if (const auto pins = PinSet(*never, "limits.never_driven"))
                limits.neverDriven = *pins;
        // The list replaces the default, which allows every pin: ["D"] leaves D as the only pin
        // that may be driven while VPP is on, and [] leaves none.
        if (const toml::node* withVpp = table->get("driven_with_vpp"))
            if (const auto pins = PinSet(*withVpp, "limits.driven_with_vpp"))
                limits.drivenWithVpp = *pins;
    }

    // Records just the path and the expected CRC-32. The image is not opened here; comparing the
    // number is left to SetupImageMismatch.
    void ReadImage() {
        const toml::table* table = Section("fpga_image");
        if (!table)
            return;
        OnlyKeys(*table, "[fpga_image]", {"path", "crc32"});
        const toml::node* path = table->get("path");
        const toml::node* crc = table->get("crc32");
        if (!path || !crc) {
            Fault(table->source(), "[fpga_image] needs both path and crc32");
            return;
        }
        const std::optional<std::string> file = Text(*path, "fpga_image.path");
        const std::optional<std::string> crcText = Text(*crc, "fpga_image.crc32");
        if (!file || !crcText)
            return;
        // TOML text can hold a NUL through an escape, and the system's file calls would take the
        // path to end there.
        if (file->empty() || file->find('\0') != std::string::npos) {
            Fault(path->source(), "fpga_image.path must name a file");
            return;
        }
        const std::optional<uint32_t> crc32 = Crc32(*crcText);
        if (!crc32) {
            Fault(crc->source(), "fpga_image.crc32 must be 8 hex digits, such as \"2144DF1C\"");
            return;
        }
        // A path from the root stays as written. One relative to the setup's folder is
        // spelt in the system's own separators: on Windows the folder is joined with a
        // backslash, and a file named with slashes would be shown half and half.
        std::filesystem::path image(*file);
        // The folder is empty when the setup was named without a directory; the joined path is
        // then relative to the working directory, as the setup's own name is.
        if (!image.has_root_directory())
            image = (std::filesystem::path(folder_) / image).make_preferred();
        setup.image = TSetupImage{image.string(), *crc32};
    }

    // Exactly eight digits in either case, with no 0x before them, so a shortened number is
    // refused instead of being read as one with leading zeros.
    static std::optional<uint32_t> Crc32(std::string_view text) {
        if (text.size() != 8)
            return std::nullopt;
        uint32_t value = 0;
        for (const char c : text) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
            if (digit < 0)
                return std::nullopt;
            // Each digit moves the earlier ones up four bits: "2144DF1C" goes 0x2, 0x21, 0x214 and
            // ends at 0x2144DF1C. Eight digits fill the 32 bits exactly, so nothing is shifted
            // out.
            value = value << 4 | static_cast<uint32_t>(digit);
        }
        return value;
    }

    // A sequence the file leaves out keeps the setup's default: no steps for up, release-and-off
    // for down.
    void ReadPower() {
        const toml::table* table = Section("power");
        if (!table)
            return;
        OnlyKeys(*table, "[power]", {"up", "down"});
        if (const toml::node* up = table->get("up"))
            ReadSequence(*up, "power.up", setup.powerUp, powerUpAt);
        if (const toml::node* down = table->get("down"))
            ReadSequence(*down, "power.down", setup.powerDown, powerDownAt);
    }

    void ReadSequence(const toml::node& node, const std::string& what, TBenchSequence& steps,
                      std::vector<TPosition>& at) {
        // This drops the default too, so down = [] gives a power-down with no steps, not the
        // release-and-off.
        steps.clear();
        const toml::array* array = node.as_array();
        if (!array) {
            Fault(node.source(), what + " must be a list of steps, such as [{ supply = \"VDD\", "
                                        "on = true }, { wait_ms = 10 }]");
            return;
        }
        for (const toml::node& element : *array) {
            const std::string stepWhat = what + " step " + std::to_string(at.size() + 1);
            const toml::table* step = element.as_table();
            if (!step) {
                Fault(element.source(), stepWhat + " must be a table in braces");
                continue;
            }
            if (const std::optional<TSequenceStep> read = ReadStep(*step, stepWhat)) {
                steps.push_back(*read);
                at.push_back(element.source().begin);
            }
        }
    }

    // The first key found among wait_ms, supply and pin settles the kind, and OnlyKeys then
    // refuses keys of another kind: { wait_ms = 10, pin = "D" } is a wait with a fault at pin. A
    // step may thus be returned although a fault was recorded.
    std::optional<TSequenceStep> ReadStep(const toml::table& table, const std::string& what) {
        using TStepKind = TSequenceStep::TKind;
        TSequenceStep step;
        if (const toml::node* wait = table.get("wait_ms")) {
            OnlyKeys(table, what, {"wait_ms"});
            // The lower bound of 0 keeps a negative wait from wrapping into a huge one in the
            // unsigned cast below.
            const auto ms = Integer(*wait, what + " wait_ms", 0, kLongestStepWaitMs, "ms");
            if (!ms)
                return std::nullopt;
            step.kind = TStepKind::Wait;
            step.waitMs = static_cast<uint32_t>(*ms);
            return step;
        }
        if (const toml::node* supply = table.get("supply")) {
            OnlyKeys(table, what, {"supply", "on", "mv"});
            const toml::node* on = table.get("on");
            if (!on) {
                Fault(table.source(), what + " needs on = true or on = false");
                return std::nullopt;
            }
            const auto which = Supply(*supply, what + " supply");
            const auto value = Boolean(*on, what + " on");
            if (!which || !value)
                return std::nullopt;
            step.kind = TStepKind::Supply;
            step.supply = *which;
            step.on = *value;
            // Its level when it comes on: the step's own, or the setup's.
            if (step.on)
                step.millivolts = SettingValue(setup.state, SupplyLevelSetting(*which));
            // With mv = 3300 in [vdd], a VDD step that says only on = true comes on at 3300 mV;
            // its own mv = 5000 makes that 5000.
            if (const toml::node* mv = table.get("mv")) {
                if (!step.on) {
                    Fault(mv->source(), what + " switches off: mv belongs to on = true");
                    return std::nullopt;
                }
                const auto level = Level(*mv, what + " mv", *which);
                if (!level)
                    return std::nullopt;
                step.millivolts = *level;
            }
            return step;
        }
        if (const toml::node* pin = table.get("pin")) {
            OnlyKeys(table, what, {"pin", "level", "pull"});
            const toml::node* level = table.get("level");
            const toml::node* pull = table.get("pull");
            // Equal answers mean that both keys are there or neither is; a step changes one thing,
            // so both cases are faults.
            if ((level == nullptr) == (pull == nullptr)) {
                Fault(table.source(), what + " needs either level or pull");
                return std::nullopt;
            }
            const auto which = Pin(*pin, what + " pin");
            const auto code = level ? Choice(*level, what + " level", kPinLevelNames)
                                    : Choice(*pull, what + " pull", kPullNames);
            if (!which || !code)
                return std::nullopt;
            step.kind = level ? TStepKind::PinLevel : TStepKind::PinPull;
            step.pin = *which;
            step.code = *code;
            return step;
        }
        Fault(table.source(), what + " is none of { supply = \"VDD\", on = true }, "
                                     "{ pin = \"D\", level = \"1\" }, { pin = \"D\", pull = "
                                     "\"up\" }, { wait_ms = 10 }");
        return std::nullopt;
    }

    const toml::table& root_;
    std::string folder_;
};

// The setup as the bench would take it, on a bench with no programmer: every refusal the
// limits would give is a fault of the file, at the place that asked for it.
class TDryRun {
  public:
    // The bench is handed a pointer to limits_, so the two live in one object. limits_ is declared
    // first and therefore outlives bench_ on destruction.
    explicit TDryRun(const TSetup& setup) : limits_(setup) { bench_.SetLimits(&limits_); }

    // Why the bench refuses it; nothing when it takes it.
    template <typename TAct> std::optional<std::string> Refusal(TAct act) {
        // Without this, a refusal left by an earlier act would be blamed on this one. The bench
        // keeps its state between calls, so acts build on each other.
        bench_.ForgetRefusal();
        act(bench_);
        if (const std::optional<TRefusal>& refusal = bench_.LastRefusal())
            return refusal->reason;
        return std::nullopt;
    }
    const TBenchState& State() const { return bench_.State(); }

  private:
    TSetupLimits limits_;
    TBench bench_;
};

// Expects faults to be empty on entry. The caller passes the reader's own list, which grows here
// although the reader is const to this function.
void CheckAgainstLimits(const TReader& reader, std::vector<TFault>& faults) {
    const TSetup& setup = reader.setup;
    const auto at = [&](TBenchSetting setting) {
        const auto found = reader.settingAt.find({setting.kind, setting.pin});
        return found == reader.settingAt.end() ? TPosition{1, 1} : found->second;
    };
    {
        TDryRun dry(setup);
        // The list is worked out once, from the untouched bench, and the loop goes on after a
        // refusal so that each refused change gets its own fault. The comparison after it runs
        // only without refusals, since a refused setting would differ and be told twice. It
        // catches, for example, pin P driven in a setup that has VPP on.
        for (const TSetupChange& change : SetupChanges(dry.State(), setup))
            if (const auto refusal =
                    dry.Refusal([&](TBench& b) { b.Set(change.setting, change.to); }))
                faults.push_back({at(change.setting), *refusal});
        // What the rules undo: VPP on releases pin P.
        if (faults.empty())
            for (const TBenchSetting setting : AllBenchSettings())
                if (SettingValue(dry.State(), setting) != SettingValue(setup.state, setting))
                    faults.push_back({at(setting), SettingWords(setup.state, setting, false) +
                                                       " cannot stand: the bench makes it " +
                                                       SettingWords(dry.State(), setting, false) +
                                                       (setup.state.settings.vppOn
                                                            ? " (VPP on releases pin P)"
                                                            : "")});
    }
    // The power-up from a fresh start, the power-down from where the power-up leaves it.
    TDryRun dry(setup);
    const auto run = [&](const TBenchSequence& steps, const std::vector<TPosition>& where,
                         const std::string& title) {
        // The first refusal ends this sequence, because the steps after it would be tried from a
        // state it never reaches. The power-down is still run, from wherever the power-up stopped.
        for (size_t i = 0; i < steps.size(); ++i)
            if (const auto refusal = dry.Refusal([&](TBench& b) { b.RunStep(steps[i], {}); })) {
                faults.push_back({where[i], title + " step " + std::to_string(i + 1) + " (" +
                                                StepWords(steps[i]) + "): " + *refusal});
                return;
            }
    };
    run(setup.powerUp, reader.powerUpAt, "power-up");
    run(setup.powerDown, reader.powerDownAt, "power-down");
}

TSetupLoad Told(const std::string& fileName, std::vector<TFault> faults) {
    std::stable_sort(faults.begin(), faults.end(), [](const TFault& a, const TFault& b) {
        return std::pair(a.where.line, a.where.column) < std::pair(b.where.line, b.where.column);
    });
    TSetupLoad load;
    for (const TFault& fault : faults)
        load.errors.push_back(fileName + ":" + std::to_string(fault.where.line) + ":" +
                              std::to_string(fault.where.column) + ": " + fault.what);
    return load;
}

} // namespace

// fileName heads each message, and its folder is where a relative image path starts; the file
// itself is not opened here.
TSetupLoad ParseSetup(std::string_view text, const std::string& fileName) {
    toml::table root;
    try {
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& error) {
        return Told(fileName, {{error.source().begin, std::string(error.description())}});
    }
    TReader reader(root, std::filesystem::path(fileName).parent_path().string());
    reader.Read();
    // A setup with faults is half filled, so trying it could bring refusals for values the file
    // never asked for.
    if (reader.faults.empty())
        CheckAgainstLimits(reader, reader.faults);
    if (!reader.faults.empty())
        return Told(fileName, std::move(reader.faults));
    TSetupLoad load;
    load.setup = std::move(reader.setup);
    return load;
}

TSetupLoad LoadSetupFile(const std::string& path) {
    TSetupLoad load;
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) {
        load.errors.push_back(path + ": " + error.message());
        return load;
    }
    // A folder cannot be read as text, and a pipe or device could keep the read waiting. A
    // symbolic link to a regular file passes, since status follows it.
    if (!std::filesystem::is_regular_file(status)) {
        load.errors.push_back(path + ": not a regular file");
        return load;
    }
    // Binary mode leaves line endings alone, so the size checked below counts the bytes on disk.
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        load.errors.push_back(path + ": " + std::strerror(errno));
        return load;
    }
    std::string text;
    // Room for one byte over the limit: a file of exactly the limit leaves it unused, a larger one
    // fills it and is refused without being read to its end.
    text.resize(kLargestSetupFile + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets both fail and eof, which is the usual case here; a
    // failure without eof is a real read error.
    if (file.bad() || (!file && !file.eof())) {
        load.errors.push_back(path + ": " + std::strerror(errno));
        return load;
    }
    // gcount is what was really read. An empty file goes on as empty text, and is then refused for
    // having no name.
    text.resize(static_cast<size_t>(file.gcount()));
    if (text.size() > kLargestSetupFile) {
        load.errors.push_back(path + ": larger than " + std::to_string(kLargestSetupFile) +
                              " bytes, too large for a setup");
        return load;
    }
    return ParseSetup(text, path);
}
