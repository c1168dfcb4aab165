// The shell's lines: each command as parsed, and each bad line's error. Nothing that
// fails here reaches the programmer, since the shell sends only parsed commands.
#include "cli/ShellCommand.h"

#include "link/BenchRules.h"

#include <gtest/gtest.h>

namespace {

using TKind = TShellCommand::TKind;

// For lines that must parse. The checks are EXPECT because ASSERT cannot be used in a function
// that returns a value, and value_or then hands back a default command, so a failed parse is
// reported under its line instead of throwing.
TShellCommand Parsed(const char* line) {
    const TShellLine parsed = ParseShellLine(line);
    EXPECT_EQ(parsed.error, "") << line;
    EXPECT_TRUE(parsed.command.has_value()) << line;
    return parsed.command.value_or(TShellCommand{});
}

TEST(ShellCommand, SuppliesTakeLevelsInRangeOrASwitch) {
    TShellCommand c = Parsed("vdd 3300");
    EXPECT_EQ(c.kind, TKind::SupplyLevel);
    EXPECT_EQ(c.supply, TSupply::Vdd);
    EXPECT_EQ(c.millivolts, 3300);
    // Extra spaces, capitals and a unit attached to the number are all accepted, and the level
    // comes out in millivolts as without the unit.
    c = Parsed("  VPP   20000mV ");
    EXPECT_EQ(c.kind, TKind::SupplyLevel);
    EXPECT_EQ(c.supply, TSupply::Vpp);
    EXPECT_EQ(c.millivolts, 20000);
    c = Parsed("vpp ON");
    EXPECT_EQ(c.kind, TKind::SupplySwitch);
    EXPECT_TRUE(c.on);
    // A carriage return left over from a CRLF line ending counts as space and must not become part
    // of the word.
    c = Parsed("vdd off\r");
    EXPECT_EQ(c.kind, TKind::SupplySwitch);
    EXPECT_FALSE(c.on);
}

TEST(ShellCommand, PinsAndPulls) {
    struct TCase {
        const char* line;
        TKind kind;
        // Index of the pin in the order D C I L P R S T, so D is 0, P is 4 and T is 7.
        int pin;
        // A drive code for a pin row and a pull code for a pull row; the kind says which.
        uint8_t code;
    };
    const TCase cases[] = {
        {"pin D 1", TKind::Pin, 0, kDriveHigh}, {"pin c 0", TKind::Pin, 1, kDriveLow},
        {"pin T Z", TKind::Pin, 7, kDriveZ},    {"pull P up", TKind::Pull, 4, kPullUp},
        {"pull r down", TKind::Pull, 5, kPullDown}, {"PULL S None", TKind::Pull, 6, kPullNone},
    };
    for (const TCase& c : cases) {
        const TShellCommand command = Parsed(c.line);
        EXPECT_EQ(command.kind, c.kind) << c.line;
        EXPECT_EQ(command.pin, c.pin) << c.line;
        // Only the field that belongs to the command's kind is compared, and the other one is not
        // checked.
        EXPECT_EQ(c.kind == TKind::Pin ? command.drive : command.pull, c.code) << c.line;
    }
}

TEST(ShellCommand, TheRest) {
    // The colours are numbers here: 0 for off, 1 for yellow and 2 for red.
    EXPECT_EQ(Parsed("led red").led, 2);
    EXPECT_EQ(Parsed("led yellow").led, 1);
    EXPECT_EQ(Parsed("led off").led, 0);
    // Waits are kept in milliseconds. A bare number is already in them, seconds are multiplied by
    // 1000, and 0 is a valid wait.
    EXPECT_EQ(Parsed("wait 100ms").waitMs, 100u);
    EXPECT_EQ(Parsed("wait 100 ms").waitMs, 100u);
    EXPECT_EQ(Parsed("wait 2s").waitMs, 2000u);
    EXPECT_EQ(Parsed("wait 250").waitMs, 250u);
    EXPECT_EQ(Parsed("wait 0").waitMs, 0u);
    EXPECT_EQ(Parsed("status").kind, TKind::Status);
    EXPECT_EQ(Parsed("help").kind, TKind::Help);
    EXPECT_EQ(Parsed("quit").kind, TKind::Quit);
    EXPECT_EQ(Parsed("exit").kind, TKind::Quit);
    EXPECT_EQ(Parsed("Reconnect").kind, TKind::Reconnect);
    // Without --yes the line still parses, and the command only records that it was not confirmed.
    // Whoever runs the command has to look at this flag.
    EXPECT_FALSE(Parsed("selftest").confirmed);
    EXPECT_TRUE(Parsed("selftest --yes").confirmed);
    EXPECT_EQ(Parsed("power up").kind, TKind::PowerUp);
    EXPECT_EQ(Parsed("Power Down").kind, TKind::PowerDown);
    EXPECT_EQ(Parsed("setup show").kind, TKind::SetupShow);
}

// Such lines set the blank flag and carry neither a command nor an error, so the flag is what
// tells them from a line that failed. A # after leading spaces starts a comment too, so the "vdd
// on" behind it is not parsed.
TEST(ShellCommand, BlankLinesAndCommentsGetNoReply) {
    for (const char* line : {"", "   ", "\t\r", "# a comment", "  #vdd on"}) {
        const TShellLine parsed = ParseShellLine(line);
        EXPECT_TRUE(parsed.blank) << '"' << line << '"';
        EXPECT_FALSE(parsed.command.has_value());
        EXPECT_EQ(parsed.error, "");
    }
}

TEST(ShellCommand, BadLinesSayWhatIsAccepted) {
    struct TCase {
        const char* line;
        // The whole message, compared word for word, so a new command, pin or limit that changes a
        // message also changes its row.
        const char* error;
    };
    // Levels are tried one millivolt outside each range. The long numbers exceed 32 bits and then
    // 64 bits, and must still be reported as out of range with the digits and sign as typed, not
    // as some wrapped value. "vdd 3.3" fails on its form before any range matters, so it gets the
    // hint about whole millivolts. A wait that has a value but a bad one also names the limit of
    // 3600 s.
    const TCase cases[] = {
        {"frobnicate", "unknown command 'frobnicate' (commands: vdd, vpp, pin, pull, led, "
                       "status, wait, selftest, power, setup, help, quit)"},
        {"power", "usage: power up | power down"},
        {"power sideways", "usage: power up | power down"},
        {"power up now", "usage: power up | power down"},
        {"setup load x.toml", "usage: setup show"},
        {"vdd", "usage: vdd on|off|LEVEL_MV"},
        {"vdd 3300 on", "usage: vdd on|off|LEVEL_MV"},
        {"vdd 3.3", "usage: vdd on|off|LEVEL_MV (a level is whole millivolts, such as 3300)"},
        {"vdd 1799", "VDD level 1799 mV is outside 1800 to 5500 mV"},
        {"vdd 5501", "VDD level 5501 mV is outside 1800 to 5500 mV"},
        {"vdd -3300", "VDD level -3300 mV is outside 1800 to 5500 mV"},
        {"vdd 99999999999", "VDD level 99999999999 mV is outside 1800 to 5500 mV"},
        {"vdd 99999999999999999999", "VDD level 99999999999999999999 mV is outside 1800 to 5500 mV"},
        {"vpp +99999999999999999999mV", "VPP level +99999999999999999999 mV is outside 5000 to 20000 mV"},
        {"vpp 4999", "VPP level 4999 mV is outside 5000 to 20000 mV"},
        {"vpp 20001", "VPP level 20001 mV is outside 5000 to 20000 mV"},
        {"pin Q 1", "unknown pin 'Q' (pins: D C I L P R S T)"},
        {"pin DC 1", "unknown pin 'DC' (pins: D C I L P R S T)"},
        {"pin D high", "unknown level 'high' (levels: z 0 1)"},
        {"pin D", "usage: pin D|C|I|L|P|R|S|T z|0|1"},
        {"pull X up", "unknown pin 'X' (pins: D C I L P R S T)"},
        {"pull D sideways", "unknown pull 'sideways' (pulls: none down up)"},
        {"led blue", "unknown colour 'blue' (led none|yellow|red)"},
        {"wait", "usage: wait N[ms|s], such as wait 100ms"},
        {"wait -5ms", "usage: wait N[ms|s], such as wait 100ms, at most 3600 s"},
        {"wait 3601s", "usage: wait N[ms|s], such as wait 100ms, at most 3600 s"},
        {"status now", "status takes nothing more"},
        {"quit please", "quit takes nothing more"},
        {"selftest now", "usage: selftest --yes"},
    };
    for (const TCase& c : cases) {
        const TShellLine parsed = ParseShellLine(c.line);
        // A bad line is neither a command nor blank, so the error is the only thing it yields.
        EXPECT_FALSE(parsed.command.has_value()) << c.line;
        EXPECT_FALSE(parsed.blank) << c.line;
        EXPECT_EQ(parsed.error, c.error) << c.line;
    }
    // One character over the limit. The message spells out 1024, so it has to agree with
    // kMaxShellLineLength, and it does not repeat the line as the unknown-command error would.
    const std::string longLine(kMaxShellLineLength + 1, 'x');
    EXPECT_EQ(ParseShellLine(longLine).error, "line longer than 1024 characters");
}

} // namespace
