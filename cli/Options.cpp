/*
 * Turns the words of a zorva-cli command line into one command with its options, or into the first
 * usage error, and holds the usage text. ParseOptions runs a TParser, which reads the words from
 * left to right: those with a leading dash go to Option, the others to Command, and both fill one
 * shared TParsedOptions. An option is checked against the command read so far, so a command's own
 * options must follow it. Rules that need the whole line, such as a recording format without a
 * file name, wait until the last word is read.
 */
#include "cli/Options.h"

#include "link/BenchRules.h"
#include "link/LevelText.h"
#include "link/OperatorTexts.h"
#include "link/ProgrammerList.h"
#include "link/TcpPort.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>

namespace {

// One hour. Three times this, 10,800,000 ms, still fits the int32_t in which the recording works
// out how long it holds a reading.
constexpr uint32_t kMaxIntervalMs = 3'600'000;
// About 115 days; the limit for both --duration and --reconnect.
constexpr double kMaxDurationSeconds = 1e7;

// True only when the whole text is the number: "", "12x", " 12" and "+5" fail, as does a number
// too large for long long. A minus sign is accepted, so callers check the range themselves. After
// a false return the value may still have changed ("12x" leaves 12) and must not be used.
bool ParseInt(const std::string& text, long long& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    return !text.empty() && error == std::errc{} && ptr == end;
}

// "1.5", "10": plain decimal, read the same in every locale.
bool ParseSeconds(const std::string& text, double& value) {
    const char* end = text.data() + text.size();
    // The fixed format stops at the exponent of "1e3", which then fails the test for the end of
    // the text. from_chars also reads "inf" and "nan", which is why the result must be finite as
    // well.
    const auto [ptr, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return !text.empty() && error == std::errc{} && ptr == end && std::isfinite(value);
}

constexpr const char* kCommandList = "(commands: list, monitor, shell, selftest, setup, serve)";

// The state of one pass over the words. Run and Value both move the cursor `next`, which is the
// index of the first word not yet read. The arguments are held by reference and must outlive the
// parser.
struct TParser {
    const std::vector<std::string>& arguments;
    size_t next = 0;
    TParsedOptions parsed;
    bool setupVerb = false;

    // Returns false so that a check can end with `return Fail(...)`. The first error stays; a
    // later one does not replace it.
    bool Fail(std::string error) {
        if (parsed.error.empty())
            parsed.error = std::move(error);
        return false;
    }

    // The value of an option given as "--name value" or "--name=value".
    bool Value(const std::string& name, const std::optional<std::string>& inline_, std::string& out) {
        // An empty text after the equals sign counts as a value: "--setup=" gives "". Options that
        // cannot do with an empty name test for it after the call.
        if (inline_) {
            out = *inline_;
            return true;
        }
        if (next >= arguments.size())
            return Fail(name + " needs a value");
        // The next word is the value whatever it looks like, so "--interval -5" reaches the range
        // check instead of being taken for an option "-5".
        out = arguments[next++];
        return true;
    }

    // Text that is no whole number and a number that is no level for this supply get different
    // messages. The output is set only for a valid level, so an empty optional goes on meaning
    // that the supply was not asked for.
    bool Millivolts(const std::string& name, const std::string& text, TSupply supply,
                    std::optional<int32_t>& out) {
        const TTypedLevel level = CheckTypedLevel(text, supply);
        if (level.verdict == TTypedLevel::TVerdict::NotWholeNumber)
            return Fail(name + " takes a level in mV, not '" + text + "'");
        if (!level.IsLevel())
            return Fail(SupplyLevelError(supply, text));
        out = level.millivolts;
        return true;
    }

    // Handles one option. The name comes without its "=value" part, which is in inline_ when there
    // was one. False means that the error is set and parsing ends.
    bool Option(const std::string& name, const std::optional<std::string>& inline_) {
        TCliOptions& o = parsed.options;
        std::string value;
        // The command as it stands when the option is met, None before the command word. So
        // "monitor --vdd 5000" gets past this check, while "--vdd 5000 monitor" is refused because
        // --vdd belongs to 'monitor'.
        const TCliCommand command = o.command;
        const auto onlyFor = [&](TCliCommand wanted, const char* commandName) {
            return command == wanted || Fail(name + " belongs to '" + commandName + "'");
        };
        // Neither --help nor --version ends the parsing: the words after it are still checked, and
        // an unknown option there is still an error.
        if (name == "--help" || name == "-h")
            o.help = true;
        else if (name == "--version")
            o.version = true;
        else if (name == "--serial") {
            if (!Value(name, inline_, value))
                return false;
            const std::optional<int32_t> serial = ParseSerialText(value);
            if (!serial)
                return Fail(std::string("--serial takes a programmer's serial (") +
                            kProgrammerSerialRule + "), not '" +
                            value + "'");
            o.serial = serial;
        } else if (name == "--fpga-image") {
            if (!Value(name, inline_, o.fpgaImage))
                return false;
            if (o.fpgaImage.empty())
                return Fail("--fpga-image needs a file name");
        } else if (name == "--json") {
            if (command != TCliCommand::List && command != TCliCommand::SelfTest &&
                command != TCliCommand::SetupCheck)
                return Fail("--json belongs to 'list', 'selftest' or 'setup check'");
            o.json = true;
        } else if (name == "--yes") {
            if (!onlyFor(TCliCommand::SelfTest, "selftest"))
                return false;
            o.confirmed = true;
        } else if (name == "--setup") {
            if (command != TCliCommand::Monitor && command != TCliCommand::Shell &&
                command != TCliCommand::SelfTest && command != TCliCommand::Serve)
                return Fail("--setup belongs to 'monitor', 'shell', 'selftest' or 'serve'");
            if (!Value(name, inline_, o.setupFile))
                return false;
            if (o.setupFile.empty())
                return Fail("--setup needs a file name");
        } else if (name == "--report") {
            if (!onlyFor(TCliCommand::SelfTest, "selftest") || !Value(name, inline_, o.reportFile))
                return false;
        } else if (name == "--vdd" || name == "--vpp") {
            // The command is checked before Value moves the cursor, so an option in the wrong
            // place is reported as such even when its value is missing too.
            if (!onlyFor(TCliCommand::Monitor, "monitor") || !Value(name, inline_, value))
                return false;
            const bool vdd = name == "--vdd";
            return Millivolts(name, value, vdd ? TSupply::Vdd : TSupply::Vpp,
                              vdd ? o.vddMillivolts : o.vppMillivolts);
        } else if (name == "--interval") {
            long long ms = 0;
            if (!onlyFor(TCliCommand::Monitor, "monitor") || !Value(name, inline_, value))
                return false;
            // The range is checked in long long, before the cast below narrows the number:
            // 4294967297 is refused here, where a cast to uint32_t would have made it 1.
            if (!ParseInt(value, ms) || ms < 1 || ms > kMaxIntervalMs)
                return Fail("--interval takes milliseconds from 1 to " +
                            std::to_string(kMaxIntervalMs) + ", not '" + value + "'");
            o.intervalMs = static_cast<uint32_t>(ms);
        } else if (name == "--duration") {
            double seconds = 0;
            if (!onlyFor(TCliCommand::Monitor, "monitor") || !Value(name, inline_, value))
                return false;
            if (!ParseSeconds(value, seconds) || seconds <= 0 || seconds > kMaxDurationSeconds)
                return Fail("--duration takes seconds above 0, such as 10 or 2.5, not '" + value +
                            "'");
            o.durationSeconds = seconds;
        } else if (name == "--reconnect") {
            if (command != TCliCommand::Monitor && command != TCliCommand::Serve &&
                command != TCliCommand::Shell)
                return Fail("--reconnect belongs to 'monitor', 'serve' or 'shell'");
            o.reconnect = true;
            // Seconds are read only from the "=S" form, since the value is optional and the next
            // word may be the command. In "monitor --reconnect 60" the 60 is a word of its own,
            // which Command then refuses as a second command.
            if (!inline_)
                return true; // for ever
            double seconds = 0;
            if (!ParseSeconds(*inline_, seconds) || seconds <= 0 || seconds > kMaxDurationSeconds)
                return Fail("--reconnect takes seconds above 0, such as --reconnect=60, not '" +
                            *inline_ + "'");
            o.reconnectSeconds = seconds;
        } else if (name == "--listen") {
            if (!onlyFor(TCliCommand::Serve, "serve") || !Value(name, inline_, value))
                return false;
            return Listen(value);
        } else if (name == "--allow") {
            if (!onlyFor(TCliCommand::Serve, "serve") || !Value(name, inline_, value))
                return false;
            return Allow(value);
        } else if (name == "--allow-selftest") {
            if (!onlyFor(TCliCommand::Serve, "serve"))
                return false;
            o.allowSelfTest = true;
        } else if (name == "--watchdog" || name == "--idle-timeout") {
            double seconds = 0;
            if (!onlyFor(TCliCommand::Serve, "serve") || !Value(name, inline_, value))
                return false;
            // The bounds give 100 to 3,600,000 ms, well within uint32_t. Rounding matters in the
            // conversion: 1.005 * 1000 comes out just below 1005 in a double, and cutting it off
            // would store 1004.
            if (!ParseSeconds(value, seconds) || seconds < 0.1 || seconds > 3600)
                return Fail(name + " takes seconds from 0.1 to 3600, not '" + value + "'");
            (name == "--watchdog" ? o.watchdogMs : o.idleMs) =
                static_cast<uint32_t>(std::lround(seconds * 1000));
        } else if (name == "--max-connections") {
            long long count = 0;
            if (!onlyFor(TCliCommand::Serve, "serve") || !Value(name, inline_, value))
                return false;
            if (!ParseInt(value, count) || count < 1 || count > 64)
                return Fail("--max-connections takes 1 to 64, not '" + value + "'");
            o.maxConnections = static_cast<uint32_t>(count);
        } else if (name == "--format") {
            if (!onlyFor(TCliCommand::Monitor, "monitor") || !Value(name, inline_, value))
                return false;
            // Names must match exactly, in lower case. The file formats are accepted here without
            // --output, because that option may still follow; Run checks the pair at the end.
            static const std::map<std::string, TMonitorFormat> formats{
                {"table", TMonitorFormat::Table},
                {"csv", TMonitorFormat::Csv},
                {"jsonl", TMonitorFormat::Jsonl},
                {"sr", TMonitorFormat::Sr},
                {"vcd", TMonitorFormat::Vcd}};
            const auto found = formats.find(value);
            if (found == formats.end())
                return Fail("--format takes table, csv, jsonl, sr or vcd, not '" + value + "'");
            o.format = found->second;
        } else if (name == "--output") {
            if (!onlyFor(TCliCommand::Monitor, "monitor") || !Value(name, inline_, o.outputFile))
                return false;
            if (o.outputFile.empty())
                return Fail("--output needs a file name");
        } else if (name == "--checkpoint") {
            double seconds = 0;
            if (!onlyFor(TCliCommand::Monitor, "monitor") || !Value(name, inline_, value))
                return false;
            if (!ParseSeconds(value, seconds) || seconds < 0.1 || seconds > 3600)
                return Fail("--checkpoint takes seconds from 0.1 to 3600, not '" + value + "'");
            o.checkpointSeconds = seconds;
        } else {
            return Fail("unknown option " + name);
        }
        // The branches for plain flags never look at inline_, so "--json=1" gets this far with the
        // flag already set. Setting it does no harm, because the options count for nothing once
        // there is an error. --reconnect is not in the list since it may have a value; a new flag
        // without one belongs here.
        if (inline_ && (name == "--help" || name == "-h" || name == "--version" ||
                        name == "--json" || name == "--yes" || name == "--allow-selftest"))
            return Fail(name + " takes no value");
        return true;
    }

    // ADDRESS:PORT, IPv4.
    bool Listen(const std::string& value) {
        TCliOptions& o = parsed.options;
        // Splits at the last colon, so everything before it has to pass as the IPv4 address.
        const size_t colon = value.rfind(':');
        long long port = -1;
        uint32_t address = 0;
        // The missing colon must be tested first: npos + 1 wraps to 0, and the port would be read
        // from the start of the text. Port 0 is accepted; serve announces the port's
        // BoundAddress() and not the text given here.
        if (colon == std::string::npos || !ParseIpv4Address(value.substr(0, colon), address) ||
            !ParseInt(value.substr(colon + 1), port) || port < 0 || port > 65535)
            return Fail("--listen takes ADDRESS:PORT, such as 127.0.0.1:5025, not '" + value + "'");
        o.listenHost = value.substr(0, colon);
        o.listenPort = static_cast<uint16_t>(port);
        // Tells an address that was typed from the default, even when the two are equal.
        o.listenGiven = true;
        return true;
    }

    // ADDRESS/PREFIX, IPv4; an address alone is that address.
    bool Allow(const std::string& value) {
        const size_t slash = value.find('/');
        TAllowedNetwork network;
        long long prefix = 32;
        // Without a slash, substr(0, npos) is the whole text and the prefix stays 32, a single
        // address. The slash test also keeps the prefix from being parsed when there is none.
        if (!ParseIpv4Address(value.substr(0, slash), network.address) ||
            (slash != std::string::npos &&
             (!ParseInt(value.substr(slash + 1), prefix) || prefix < 0 || prefix > 32)))
            return Fail("--allow takes an IPv4 network, such as 10.1.2.0/24, not '" + value + "'");
        network.prefixLength = static_cast<int>(prefix);
        parsed.options.allowed.push_back(network);
        return true;
    }

    // 'setup check FILE': the verb, then the file.
    bool SetupWords(const std::string& word) {
        TCliOptions& o = parsed.options;
        // Two steps kept apart by state: setupVerb records that "check" was read, and a non-empty
        // setupFile that the file was. Any further word is an error.
        if (!setupVerb) {
            if (word != "check")
                return Fail("setup takes 'check FILE', not '" + word + "'");
            setupVerb = true;
        } else if (o.setupFile.empty()) {
            // An empty name would leave setupFile looking as if no file had been given, and the
            // next word would be taken for it.
            if (word.empty())
                return Fail("setup check needs a file name");
            o.setupFile = word;
        } else {
            return Fail("one setup file at a time: unexpected '" + word + "'");
        }
        return true;
    }

    // Takes each word that is not an option, a lone "-" included.
    bool Command(const std::string& word) {
        static const std::map<std::string, TCliCommand> commands{
            {"list", TCliCommand::List},
            {"monitor", TCliCommand::Monitor},
            {"shell", TCliCommand::Shell},
            {"selftest", TCliCommand::SelfTest},
            {"setup", TCliCommand::SetupCheck},
            {"serve", TCliCommand::Serve}};
        // Must come before the test for a second command: after "setup", the words "check" and
        // FILE arrive here with a command already set.
        if (parsed.options.command == TCliCommand::SetupCheck)
            return SetupWords(word);
        if (parsed.options.command != TCliCommand::None)
            return Fail("one command at a time: unexpected '" + word + "'");
        const auto found = commands.find(word);
        if (found == commands.end())
            return Fail("unknown command '" + word + "' " + kCommandList);
        parsed.options.command = found->second;
        return true;
    }

    // Reads all words, then checks what only the complete line can show. Returns early with the
    // first error.
    TParsedOptions Run() {
        while (next < arguments.size()) {
            // The cursor moves on before the word is handled, so Value finds an option's value at
            // `next`.
            const std::string argument = arguments[next++];
            bool ok = true;
            // rfind with position 0 looks at the start of the word only, so this asks whether it
            // begins with a dash.
            if (argument.rfind("-", 0) == 0 && argument.size() > 1) {
                // Splits at the first equals sign, so a value may contain others: "--setup=a=b"
                // gives the name "--setup" and the value "a=b".
                const size_t equals = argument.find('=');
                ok = equals == std::string::npos
                         ? Option(argument, std::nullopt)
                         : Option(argument.substr(0, equals), argument.substr(equals + 1));
            } else {
                ok = Command(argument);
            }
            if (!ok)
                return parsed;
        }
        const TCliOptions& o = parsed.options;
        // One chain, so at most one of these errors is reported. --help waives them all: "selftest
        // --help" needs no --yes. --version waives only the missing command, so "--version
        // selftest" still asks for the confirmation.
        if (!o.help && !o.version && o.command == TCliCommand::None)
            Fail(std::string("no command given ") + kCommandList);
        else if (!o.help && o.command == TCliCommand::SetupCheck && o.setupFile.empty())
            Fail("setup check needs a file: zorva-cli setup check FILE");
        else if (!o.help && o.command == TCliCommand::SelfTest && !o.confirmed)
            Fail(SelfTestNeedsConfirmation("--yes"));
        else if (!o.help && IsFileFormat(o.format) && o.outputFile.empty())
            Fail("--format sr and vcd write a file: name it with --output FILE");
        else if (!o.help && !IsFileFormat(o.format) && !o.outputFile.empty())
            Fail("--output is for --format sr or vcd; the other formats go to standard output");
        return parsed;
    }
};

} // namespace

// Whether the peer, in host order like the address, lies in this network. The prefix length must
// be 0 to 32, which Allow ensures for networks from the command line.
bool TAllowedNetwork::Contains(uint32_t peer) const {
    const uint32_t mask = prefixLength == 0 ? 0 : ~uint32_t{0} << (32 - prefixLength);
    return (peer & mask) == (address & mask);
}

bool IsFileFormat(TMonitorFormat format) {
    return format == TMonitorFormat::Sr || format == TMonitorFormat::Vcd;
}

// The arguments must not include the program's name: the first word would be read as a command and
// refused. The parser lives only for this expression, so its reference to the arguments does not
// outlast them.
TParsedOptions ParseOptions(const std::vector<std::string>& arguments) {
    return TParser{arguments, 0, {}, false}.Run();
}

std::string UsageText() {
    return R"(Usage: zorva-cli [OPTIONS] COMMAND [COMMAND OPTIONS]

Drives a ZORVA programmer from scripts, with the same safety rules as the tester window.

Commands:
  list [--json]                 the programmers attached: serial and bridge library
  monitor [--vdd MV] [--vpp MV] [--interval MS] [--duration S] [--format table|csv|jsonl]
          [--setup FILE]
                                bring a programmer up, switch on the supplies asked for,
                                and print a timestamped reading every interval until the
                                duration ends or Ctrl-C (interval 100 ms, no end)
  monitor ... --reconnect[=S]   keep running when the programmer goes away: wait for it
                                (S seconds, or for ever) and carry on with everything off
  monitor ... --format sr|vcd --output FILE [--checkpoint S]
                                record the readings to FILE as they come: a sigrok
                                session (.sr, closed whole every S seconds, 10 by
                                default) or a VCD (every reading written at once)
  shell [--setup FILE] [--reconnect[=S]]
                                one command per line on standard input, one JSON reply
                                per line on standard output; 'help' lists the commands;
                                with --reconnect a lost programmer does not end it:
                                commands are refused until 'reconnect' brings it back
  selftest --yes [--json] [--report FILE] [--setup FILE]
                                test the programmer with nothing in its target socket;
                                --json prints the JSON report instead of the table,
                                --report also writes it to FILE; a setup's limits skip
                                the checks they forbid
  setup check FILE [--json]     check a setup file whole and print what it would do:
                                its settings, limits and power sequences
  serve [--listen ADDRESS:PORT] [--allow NETWORK]... [--setup FILE] [--allow-selftest]
        [--watchdog S] [--idle-timeout S] [--max-connections N] [--reconnect[=S]]
                                the programmer as a SCPI instrument on a TCP port
                                (default 127.0.0.1:5025); prints "listening on
                                ADDRESS:PORT" once it listens (docs/scpi.md)

Options:
  --serial SERIAL               the programmer with this serial (such as A6041234)
  --fpga-image FILE             configure the FPGA with FILE instead of the image chosen
                                by ZORVA_FPGA_IMAGE, the data directories or the built-in one
  --setup FILE                  (monitor, shell, selftest) the target's setup: its limits
                                hold for every command, its pin names and power sequences
                                are at hand; nothing of its settings is applied unasked
  --help                        this text
  --version                     the tester's version, the bridge library and the FPGA image

Exit status: 0 success, 1 a check or command failed (or a signal ended it),
2 usage error, 3 no programmer or no bridge library, 4 the FPGA image cannot
be used or the programmer did not take it, 5 the output or the report could
not be written, 6 the setup file cannot be used.
Supply ranges: VDD 1800 to 5500 mV, VPP 5000 to 20000 mV.
)";
}
