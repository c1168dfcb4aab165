// zorva-cli's command line: what each argument list means, and the error for each
// wrong one.
#include "cli/Options.h"
#include "link/OperatorTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TArgs = std::vector<std::string>;

TEST(CliOptions, CommandsAndTheirOptions) {
    // One variable takes each parse in turn. Every call returns a whole new result, so nothing
    // carries over from the command line before. The error is asserted first because the options
    // are only of interest after a clean parse.
    TParsedOptions p = ParseOptions({"list", "--json"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, TCliCommand::List);
    EXPECT_TRUE(p.options.json);

    // Mixes the accepted spellings: an option before the command, a value after '=' or as the next
    // word, and a serial in lower case. "a6045678" must give 0x045678, as its upper-case form
    // would.
    p = ParseOptions({"--serial", "a6045678", "monitor", "--vdd=3300", "--vpp", "12000",
                      "--interval", "250", "--duration", "2.5", "--format", "csv"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, TCliCommand::Monitor);
    EXPECT_EQ(p.options.serial, 0x045678);
    EXPECT_EQ(p.options.vddMillivolts, 3300);
    EXPECT_EQ(p.options.vppMillivolts, 12000);
    EXPECT_EQ(p.options.intervalMs, 250u);
    // 2.5, like 0.5 further down, has an exact binary form, so comparing doubles for equality is
    // sound here.
    EXPECT_EQ(p.options.durationSeconds, 2.5);
    EXPECT_EQ(p.options.format, TMonitorFormat::Csv);

    // The defaults. Duration and levels that were not given stay empty instead of becoming 0, so a
    // caller can tell "not asked for" from a number.
    p = ParseOptions({"monitor"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.intervalMs, 100u);
    EXPECT_FALSE(p.options.durationSeconds.has_value());
    EXPECT_FALSE(p.options.vddMillivolts.has_value());
    EXPECT_EQ(p.options.format, TMonitorFormat::Table);
    EXPECT_EQ(p.options.checkpointSeconds, 10.0);

    p = ParseOptions({"monitor", "--format", "sr", "--output", "a.sr", "--checkpoint", "0.5"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.format, TMonitorFormat::Sr);
    EXPECT_EQ(p.options.outputFile, "a.sr");
    EXPECT_EQ(p.options.checkpointSeconds, 0.5);
    // Here --output comes before the format that permits it. Whether the two fit together can
    // therefore be judged only once all arguments are read.
    p = ParseOptions({"monitor", "--output=b.vcd", "--format=vcd"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.format, TMonitorFormat::Vcd);
    EXPECT_EQ(p.options.outputFile, "b.vcd");

    // --yes is needed for a clean parse: selftest without it is an error, as the table of usage
    // errors shows. That is also why selftest is tried with --setup apart from the loop over the
    // other commands.
    p = ParseOptions({"selftest", "--yes", "--report", "out.json", "--fpga-image", "img.bin"});
    ASSERT_EQ(p.error, "");
    EXPECT_TRUE(p.options.confirmed);
    EXPECT_EQ(p.options.reportFile, "out.json");
    EXPECT_EQ(p.options.fpgaImage, "img.bin");

    for (const char* command : {"monitor", "shell"}) {
        p = ParseOptions({command, "--setup", "fixture.toml"});
        ASSERT_EQ(p.error, "") << command;
        EXPECT_EQ(p.options.setupFile, "fixture.toml") << command;
    }
    p = ParseOptions({"selftest", "--yes", "--setup=fixture.toml"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.setupFile, "fixture.toml");

    p = ParseOptions({"shell", "--serial=A6041234"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, TCliCommand::Shell);
    EXPECT_EQ(p.options.serial, 0x041234);
}

TEST(CliOptions, HelpAndVersionNeedNoCommand) {
    // The last list has selftest without --yes, which is an error on its own. Asking for help must
    // take precedence over that check, just as it does over the missing command in the first two.
    for (const TArgs& args : {TArgs{"--help"}, TArgs{"-h"}, TArgs{"selftest", "--help"}}) {
        const TParsedOptions p = ParseOptions(args);
        EXPECT_EQ(p.error, "") << args[0];
        EXPECT_TRUE(p.options.help);
    }
    const TParsedOptions p = ParseOptions({"--version"});
    EXPECT_EQ(p.error, "");
    EXPECT_TRUE(p.options.version);
}

TEST(CliOptions, UsageErrorsSayWhatIsWrong) {
    // A row pairs the arguments, without the program's name, with the complete message. The texts
    // are compared exactly, so a change of wording, or a command added to the list of commands,
    // means changing the rows that quote it.
    struct TCase {
        TArgs args;
        std::string error;
    };
    // Limits are tried just outside: 1799 under 1800, 20001 over 20000, port 65536, prefix 33.
    // Levels of 11 and 20 digits overflow 32 and 64 bits, yet must get the range message with the
    // digits as typed, neither wrapped nor called malformed; 3.3 is not a whole number and gets
    // the other message. An option before its command, as in "--vdd 3300 monitor", is still
    // checked against that command. The confirmation text comes from SelfTestNeedsConfirmation, so
    // this row follows that function's wording.
    const TCase cases[] = {
        {{}, "no command given (commands: list, monitor, shell, selftest, setup, serve)"},
        {{"flash"}, "unknown command 'flash' (commands: list, monitor, shell, selftest, setup, serve)"},
        {{"list", "shell"}, "one command at a time: unexpected 'shell'"},
        {{"shell", "--turbo"}, "unknown option --turbo"},
        {{"--serial"}, "--serial needs a value"},
        {{"--serial", "A6041234X", "list"},
         "--serial takes a programmer's serial (A604 and four hex digits, such as A6041234), not 'A6041234X'"},
        {{"--serial", "B6041234", "list"},
         "--serial takes a programmer's serial (A604 and four hex digits, such as A6041234), not 'B6041234'"},
        {{"monitor", "--vdd", "1799"}, "VDD level 1799 mV is outside 1800 to 5500 mV"},
        {{"monitor", "--vpp", "20001"}, "VPP level 20001 mV is outside 5000 to 20000 mV"},
        {{"monitor", "--vdd", "3.3"}, "--vdd takes a level in mV, not '3.3'"},
        {{"monitor", "--vdd", "99999999999"}, "VDD level 99999999999 mV is outside 1800 to 5500 mV"},
        {{"monitor", "--vpp", "99999999999999999999"},
         "VPP level 99999999999999999999 mV is outside 5000 to 20000 mV"},
        {{"monitor", "--vdd", "-99999999999999999999"},
         "VDD level -99999999999999999999 mV is outside 1800 to 5500 mV"},
        {{"monitor", "--interval", "0"}, "--interval takes milliseconds from 1 to 3600000, not '0'"},
        {{"monitor", "--duration", "-1"},
         "--duration takes seconds above 0, such as 10 or 2.5, not '-1'"},
        {{"monitor", "--duration", "1,5"},
         "--duration takes seconds above 0, such as 10 or 2.5, not '1,5'"},
        {{"monitor", "--format", "xml"}, "--format takes table, csv, jsonl, sr or vcd, not 'xml'"},
        {{"monitor", "--format", "sr"}, "--format sr and vcd write a file: name it with --output FILE"},
        {{"monitor", "--format=vcd"}, "--format sr and vcd write a file: name it with --output FILE"},
        {{"monitor", "--output", "a.csv", "--format", "csv"},
         "--output is for --format sr or vcd; the other formats go to standard output"},
        {{"monitor", "--output="}, "--output needs a file name"},
        {{"monitor", "--format", "sr", "--output", "a.sr", "--checkpoint", "0.05"},
         "--checkpoint takes seconds from 0.1 to 3600, not '0.05'"},
        {{"shell", "--output", "a.sr"}, "--output belongs to 'monitor'"},
        {{"--vdd", "3300", "monitor"}, "--vdd belongs to 'monitor'"},
        {{"shell", "--yes"}, "--yes belongs to 'selftest'"},
        {{"monitor", "--json"}, "--json belongs to 'list', 'selftest' or 'setup check'"},
        {{"list", "--json=yes"}, "--json takes no value"},
        {{"--fpga-image=", "shell"}, "--fpga-image needs a file name"},
        {{"selftest"}, SelfTestNeedsConfirmation("--yes")},
        {{"setup"}, "setup check needs a file: zorva-cli setup check FILE"},
        {{"setup", "check"}, "setup check needs a file: zorva-cli setup check FILE"},
        {{"setup", "show"}, "setup takes 'check FILE', not 'show'"},
        {{"list", "--setup", "a.toml"}, "--setup belongs to 'monitor', 'shell', 'selftest' or 'serve'"},
        {{"shell", "--setup="}, "--setup needs a file name"},
        {{"shell", "--setup"}, "--setup needs a value"},
        {{"setup", "check", "a.toml", "b.toml"}, "one setup file at a time: unexpected 'b.toml'"},
        {{"setup", "check", "a.toml", "--yes"}, "--yes belongs to 'selftest'"},
        {{"shell", "--listen", "127.0.0.1:5025"}, "--listen belongs to 'serve'"},
        {{"setup", "check", "a.toml", "--setup", "b.toml"}, "--setup belongs to 'monitor', 'shell', 'selftest' or 'serve'"},
        {{"serve", "--listen", "localhost:5025"},
         "--listen takes ADDRESS:PORT, such as 127.0.0.1:5025, not 'localhost:5025'"},
        {{"serve", "--listen", "127.0.0.1"},
         "--listen takes ADDRESS:PORT, such as 127.0.0.1:5025, not '127.0.0.1'"},
        {{"serve", "--listen", "127.0.0.1:65536"},
         "--listen takes ADDRESS:PORT, such as 127.0.0.1:5025, not '127.0.0.1:65536'"},
        {{"serve", "--allow", "10.0.0.0/33"},
         "--allow takes an IPv4 network, such as 10.1.2.0/24, not '10.0.0.0/33'"},
        {{"serve", "--allow", "10.0.0/8"},
         "--allow takes an IPv4 network, such as 10.1.2.0/24, not '10.0.0/8'"},
        {{"serve", "--watchdog", "0.05"}, "--watchdog takes seconds from 0.1 to 3600, not '0.05'"},
        {{"serve", "--idle-timeout", "x"}, "--idle-timeout takes seconds from 0.1 to 3600, not 'x'"},
        {{"serve", "--max-connections", "0"}, "--max-connections takes 1 to 64, not '0'"},
        {{"serve", "--allow-selftest=1"}, "--allow-selftest takes no value"},
        {{"serve", "--setup="}, "--setup needs a file name"},
        {{"list", "--reconnect"}, "--reconnect belongs to 'monitor', 'serve' or 'shell'"},
        {{"monitor", "--reconnect=0"},
         "--reconnect takes seconds above 0, such as --reconnect=60, not '0'"},
        {{"serve", "--reconnect=soon"},
         "--reconnect takes seconds above 0, such as --reconnect=60, not 'soon'"},
    };
    for (const TCase& c : cases) {
        // The arguments joined by spaces, to tell which row failed. For the row with no arguments
        // it stays empty.
        std::string shown;
        for (const std::string& arg : c.args)
            shown += arg + " ";
        EXPECT_EQ(ParseOptions(c.args).error, c.error) << shown;
    }
}

// --reconnect has an optional value: without one the wait lasts for ever, so a following
// word is never taken as its value.
TEST(CliOptions, ReconnectWaitsForEverOrForItsSeconds) {
    struct TCase {
        std::vector<std::string> args;
        bool reconnect;
        // Kept apart from the flag: a true flag with no seconds is the endless wait, and with 90.0
        // it ends after 90 seconds. A false flag always comes with no seconds in these rows.
        std::optional<double> seconds;
        TCliCommand command;
    };
    const TCase cases[] = {
        {{"monitor"}, false, std::nullopt, TCliCommand::Monitor},
        {{"monitor", "--reconnect"}, true, std::nullopt, TCliCommand::Monitor},
        {{"monitor", "--reconnect=90"}, true, 90.0, TCliCommand::Monitor},
        {{"serve", "--reconnect=2.5"}, true, 2.5, TCliCommand::Serve},
        {{"shell", "--reconnect"}, true, std::nullopt, TCliCommand::Shell},
    };
    // The failure messages use the last argument, so a row must have at least one.
    for (const TCase& c : cases) {
        const TParsedOptions p = ParseOptions(c.args);
        EXPECT_EQ(p.error, "") << c.args.back();
        EXPECT_EQ(p.options.command, c.command) << c.args.back();
        EXPECT_EQ(p.options.reconnect, c.reconnect) << c.args.back();
        EXPECT_EQ(p.options.reconnectSeconds, c.seconds) << c.args.back();
    }
    // The 30 is read as a second command word, so the message speaks of commands and not of a bad
    // number of seconds.
    EXPECT_EQ(ParseOptions({"monitor", "--reconnect", "30"}).error,
              "one command at a time: unexpected '30'")
        << "the value goes after '='";
}

TEST(CliOptions, SetupCheckTakesItsFileAndJson) {
    // The file is a plain word here, yet it lands in setupFile, the same field that --setup fills
    // for other commands. --json is accepted after it.
    const TParsedOptions p = ParseOptions({"setup", "check", "bench.toml", "--json"});
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, TCliCommand::SetupCheck);
    EXPECT_EQ(p.options.setupFile, "bench.toml");
    EXPECT_TRUE(p.options.json);
}

TEST(CliOptions, ServeTakesItsAddressNetworksAndLimits) {
    // Without options the server listens on loopback only, so other machines cannot reach it.
    // listenGiven stays false, which lets a caller tell this default from the same address typed
    // by the user.
    TParsedOptions p = ParseOptions({"serve"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.command, TCliCommand::Serve);
    EXPECT_EQ(p.options.listenHost, "127.0.0.1");
    EXPECT_EQ(p.options.listenPort, 5025);
    EXPECT_FALSE(p.options.listenGiven);
    EXPECT_TRUE(p.options.allowed.empty());
    EXPECT_FALSE(p.options.allowSelfTest);
    EXPECT_EQ(p.options.watchdogMs, 30'000u);

    // --allow may be repeated and its networks keep their order. Port 0 is accepted although 65536
    // is refused. Times are given in seconds but stored in milliseconds, so 2.5 becomes 2500 and
    // 60 becomes 60000.
    p = ParseOptions({"--serial", "A6041234", "serve", "--listen=0.0.0.0:0", "--allow", "10.1.2.0/24",
                      "--allow", "192.168.7.9", "--setup", "bench.toml", "--allow-selftest",
                      "--watchdog", "2.5", "--idle-timeout", "60", "--max-connections", "3"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.listenHost, "0.0.0.0");
    EXPECT_EQ(p.options.listenPort, 0);
    EXPECT_TRUE(p.options.listenGiven);
    // Asserted, not just expected, because the next lines index both entries.
    ASSERT_EQ(p.options.allowed.size(), 2u);
    EXPECT_EQ(p.options.allowed[0], (TAllowedNetwork{0x0A010200, 24}));
    // An address with no prefix stands for that single host, so it gets all 32 bits.
    EXPECT_EQ(p.options.allowed[1], (TAllowedNetwork{0xC0A80709, 32}));
    EXPECT_EQ(p.options.setupFile, "bench.toml");
    EXPECT_TRUE(p.options.allowSelfTest);
    EXPECT_EQ(p.options.watchdogMs, 2500u);
    EXPECT_EQ(p.options.idleMs, 60'000u);
    EXPECT_EQ(p.options.maxConnections, 3u);
}

TEST(CliOptions, AnAllowedNetworkContainsItsAddressesOnly) {
    // A prefix of 24 compares only the top 24 bits: 0x0A0102FF shares 0x0A0102 with its network,
    // 0x0A010300 does not. The network may have host bits set, as in 0x0A010205, and these must be
    // ignored on both sides. Prefix 32 wants an exact match, and prefix 0 admits every peer. That
    // last case needs care in Contains, since shifting a 32-bit value by 32 is undefined in C++.
    const struct {
        TAllowedNetwork network;
        uint32_t peer;
        bool contained;
    } cases[] = {
        {{0x0A010200, 24}, 0x0A0102FF, true},  {{0x0A010200, 24}, 0x0A010300, false},
        {{0x0A010205, 24}, 0x0A010201, true},  {{0xC0A80709, 32}, 0xC0A80709, true},
        {{0xC0A80709, 32}, 0xC0A80708, false}, {{0, 0}, 0xFFFFFFFF, true},
        {{0x7F000000, 8}, 0x7F000001, true},   {{0x7F000000, 8}, 0x80000001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.network.Contains(c.peer), c.contained) << std::hex << c.peer;
}

TEST(CliOptions, UsageNamesEveryCommandAndTheExitCodes) {
    const std::string usage = UsageText();
    // Only fragments are searched for, so the help text can be rearranged or extended freely as
    // long as these words remain. The message names the word that was not found.
    for (const char* word : {"list", "monitor", "shell", "selftest --yes", "setup check FILE", "serve", "--serial",
                             "--fpga-image", "--version", "Exit status: 0 success"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

} // namespace
