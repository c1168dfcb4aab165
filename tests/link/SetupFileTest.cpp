// Setup files: what a good file reads into, what each kind of bad file is told as (file,
// line, column and what), and the shipped examples.
#include "link/OperatorTexts.h"
#include "link/SetupFile.h"
#include "link/SetupWrite.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A path as this system spells it: its own separators (backslashes on Windows).
std::string NativePath(const char* path) {
    return std::filesystem::path(path).make_preferred().string();
}

using TLines = std::vector<std::string>;
using TStep = TSequenceStep;
using TStepKind = TSequenceStep::TKind;

// These index both settings.pins and pinNames, in the order D C I L P R S T that the error
// messages list. Pins used without a constant of their own appear as plain numbers, so 6 is S.
constexpr int kD = 0;
constexpr int kC = 1;
constexpr int kI = 2;
constexpr int kL = 3;
constexpr int kT = 7;

// Builds the step a parsed file is compared with. For a switch-off the callers pass 0 millivolts,
// since such a step may carry no level.
TStep SupplyStep(TSupply supply, bool on, int32_t millivolts) {
    TStep step{TStepKind::Supply};
    step.supply = supply;
    step.on = on;
    step.millivolts = millivolts;
    return step;
}

// The meaning of code depends on kind: with PinLevel it is a drive code such as kDriveLow, with
// PinPull a pull code such as kPullDown.
TStep PinStep(TStepKind kind, int pin, uint8_t code) {
    TStep step{kind};
    step.pin = pin;
    step.code = code;
    return step;
}

TStep WaitStep(uint32_t ms) {
    TStep step{TStepKind::Wait};
    step.waitMs = ms;
    return step;
}

// The expected setup is built by hand, one field for each entry of the text, and compared with
// what ParseSetup returns. A new key in the format needs a line in both the text and the expected
// value.
TEST(SetupFile, EveryPartOfAGoodFileIsRead) {
    const char* text = R"(# comment
name = "Bench A"
note = "two\nlines"
led = "red"
[vdd]
mv = 3300
on = true
[vpp]
mv = 12000
[pins]
D = "MCLR"
C = { name = "PGC", level = "0", pull = "down" }
S = { pull = "up" }
[limits]
vdd_max_mv = 3600
vpp_max_mv = 13000
never_driven = ["T"]
driven_with_vpp = ["C"]
[fpga_image]
path = "images/fpga.bin"
crc32 = "2144df1c"
[power]
up = [{ supply = "VDD", on = true }, { wait_ms = 20 }, { pin = "C", level = "0" },
      { supply = "vpp", on = true, mv = 9000 }, { pin = "S", pull = "down" }]
down = [{ supply = "VPP", on = false }]
)";
    // Starts from a default TSetup, so a field not assigned below also checks that the parser left
    // it at its default.
    TSetup expected;
    expected.name = "Bench A";
    // The raw string hands the parser a backslash and an n; the TOML escape turns them into the
    // real line break expected here.
    expected.note = "two\nlines";
    expected.pinNames[kD] = "MCLR";
    expected.pinNames[kC] = "PGC";
    // The LED is held as a number counted along none, yellow, red, so red is 2.
    expected.state.led = 2;
    expected.state.settings.vddOn = true;
    expected.state.settings.vddMillivolts = 3300;
    // The [vpp] table gives a level but no "on", so only the level is expected to change and VPP
    // keeps its default switch state.
    expected.state.settings.vppMillivolts = 12000;
    // Drive first, then pull: level = "0" and pull = "down" of the same pin land in one entry.
    expected.state.settings.pins[kC] = {kDriveLow, kPullDown};
    // Pin S is given a pull and no level, so its drive must stay at the default.
    expected.state.settings.pins[6].pull = kPullUp;
    expected.limits.vddMaxMillivolts = 3600;
    expected.limits.vppMaxMillivolts = 13000;
    expected.limits.neverDriven[kT] = true;
    // A given driven_with_vpp list settles all eight pins: C at index 1 is allowed and each pin
    // not named is refused.
    expected.limits.drivenWithVpp = {false, true, false, false, false, false, false, false};
    // The image path is relative to the folder of the setup file, so images/fpga.bin read from
    // setups/a.toml becomes setups/images/fpga.bin. The CRC-32 is read from lower-case hex digits
    // here.
    expected.image = TSetupImage{NativePath("setups/images/fpga.bin"), 0x2144DF1C};
    // The VDD step names no mv and takes the 3300 of the [vdd] table, while the VPP step's own
    // 9000 wins over the 12000 of [vpp]. Supply names are read in either case, as "vpp" shows.
    expected.powerUp = {SupplyStep(TSupply::Vdd, true, 3300), WaitStep(20),
                        PinStep(TStepKind::PinLevel, kC, kDriveLow),
                        SupplyStep(TSupply::Vpp, true, 9000),
                        PinStep(TStepKind::PinPull, 6, kPullDown)};
    expected.powerDown = {SupplyStep(TSupply::Vpp, false, 0)};

    // The second argument is more than a label for messages: its folder is what the relative image
    // path is resolved against.
    const TSetupLoad load = ParseSetup(text, "setups/a.toml");
    // Errors are compared first so that a refused text prints its reasons before the assertion
    // below ends the test. That assertion must come before any use of load.setup.
    EXPECT_EQ(load.errors, TLines{});
    ASSERT_TRUE(load.setup.has_value());
    EXPECT_TRUE(*load.setup == expected);
    // The whole comparison above only says true or false. Repeating it by parts narrows a failure
    // down to the steps, the state or the limits.
    EXPECT_EQ(load.setup->powerUp, expected.powerUp);
    EXPECT_TRUE(load.setup->state == expected.state);
    EXPECT_TRUE(load.setup->limits == expected.limits);
}

// A name is all a setup needs. Each omitted table must give the same result as a
// default-constructed state or limits object.
TEST(SetupFile, WhatAFileLeavesOutIsTheStartAndTheProgrammersOwn) {
    const TSetupLoad load = ParseSetup("name = \"bare\"\n", "bare.toml");
    ASSERT_TRUE(load.setup.has_value()) << testing::PrintToString(load.errors);
    const TSetup& setup = *load.setup;
    EXPECT_TRUE(setup.state == TBenchState{});
    EXPECT_TRUE(setup.limits == TTargetLimits{});
    EXPECT_EQ(setup.limits.vddMaxMillivolts, kVddMaxMillivolts);
    EXPECT_FALSE(setup.image.has_value());
    EXPECT_TRUE(setup.powerUp.empty());
    // The two sequences differ when [power] is left out: power-up is empty, but power-down gets
    // one ReleaseAndOff step. The size is asserted first because the next line indexes the vector.
    ASSERT_EQ(setup.powerDown.size(), 1U);
    EXPECT_EQ(setup.powerDown[0].kind, TStepKind::ReleaseAndOff) << "the default power-down";
}

// One bad text with the complete list of messages it must give, in order. The name only labels a
// failure.
struct TBadFile {
    const char* name;
    const char* text;
    TLines errors;
};

TEST(SetupFile, EachFaultIsToldWithItsPlace) {
    // Lines and columns count from 1. An unknown key is placed at the key, a bad value at the
    // value and a step that breaks a rule at its opening brace. In "mv = 9000" the value starts at
    // column 6, hence f.toml:3:6. When a level breaks a limit set further down, the place is still
    // that of the level, not of the limit.
    const TBadFile cases[] = {
        {"unknown key", "name = \"x\"\ncolour = 1\n",
         {"f.toml:2:1: unknown key 'colour' in the file (keys: name, note, led, vdd, vpp, pins, "
          "limits, fpga_image, power)"}},
        {"unknown key in a table", "name = \"x\"\n[vdd]\nmv = 3000\nvolts = 3\n",
         {"f.toml:4:1: unknown key 'volts' in [vdd] (keys: mv, on)"}},
        {"unknown pin", "name = \"x\"\n[pins]\nX = \"foo\"\n",
         {"f.toml:3:1: no pin 'X' (pins: D C I L P R S T)"}},
        {"unknown pin in a list", "name = \"x\"\n[limits]\nnever_driven = [\"D\", \"Q\"]\n",
         {"f.toml:3:22: no pin 'Q' (pins: D C I L P R S T)"}},
        {"a level outside the programmer's range", "name = \"x\"\n[vdd]\nmv = 9000\n",
         {"f.toml:3:6: VDD level 9000 mV is outside 1800 to 5500 mV"}},
        {"a step's level outside the programmer's range",
         "name = \"x\"\n[power]\nup = [{ supply = \"VPP\", on = true, mv = 4000 }]\n",
         {"f.toml:3:41: VPP level 4000 mV is outside 5000 to 20000 mV"}},
        {"a limit above the programmer's range", "name = \"x\"\n[limits]\nvpp_max_mv = 21000\n",
         {"f.toml:3:14: limits.vpp_max_mv 21000 mV is above the programmer's highest VPP "
          "level, 20000 mV"}},
        {"a limit below the programmer's range", "name = \"x\"\n[limits]\nvdd_max_mv = 1000\n",
         {"f.toml:3:14: limits.vdd_max_mv 1000 mV is below the programmer's lowest VDD "
          "level, 1800 mV"}},
        {"a level above the file's own limit",
         "name = \"x\"\n[vdd]\nmv = 5000\n[limits]\nvdd_max_mv = 3600\n",
         {"f.toml:3:6: VDD 5000 mV is above the setup \"x\" limit of 3600 mV"}},
        {"a pin driven that the file never drives",
         "name = \"x\"\n[pins]\nT = { name = \"OSC1\", level = \"1\" }\n"
         "[limits]\nnever_driven = [\"T\"]\n",
         {"f.toml:3:30: pin T (OSC1) is never driven in the setup \"x\""}},
        {"VPP on with a pin driven that may not be",
         "name = \"x\"\n[vpp]\non = true\n[pins]\nL = { level = \"0\" }\n"
         "[limits]\ndriven_with_vpp = [\"C\"]\n",
         {"f.toml:3:6: VPP may not come on with pin L driven: the setup \"x\" lets only C be "
          "driven while VPP is on"}},
        {"VPP on with pin P driven", "name = \"x\"\n[vpp]\non = true\n[pins]\nP = { level = \"1\" }\n",
         {"f.toml:5:15: pin P driven to 1 cannot stand: the bench makes it pin P not driven (Z) "
          "(VPP on releases pin P)"}},
        {"a power-up step above the file's limit",
         "name = \"x\"\n[limits]\nvdd_max_mv = 3600\n[power]\nup = [\n  { wait_ms = 1 },\n"
         "  { supply = \"VDD\", on = true, mv = 5000 },\n]\n",
         {"f.toml:7:3: power-up step 2 (VDD on at 5000 mV): VDD 5000 mV is above the setup "
          "\"x\" limit of 3600 mV"}},
        {"a power-down step driving a pin never driven",
         "name = \"x\"\n[limits]\nnever_driven = [\"D\"]\n[power]\n"
         "down = [{ pin = \"D\", level = \"0\" }]\n",
         {"f.toml:5:9: power-down step 1 (pin D driven to 0): pin D is never driven in the "
          "setup \"x\""}},
        {"a power-up driving a pin while VPP is on",
         "name = \"x\"\n[limits]\ndriven_with_vpp = []\n[power]\n"
         "up = [{ supply = \"VPP\", on = true }, { pin = \"I\", level = \"1\" }]\n",
         {"f.toml:5:38: power-up step 2 (pin I driven to 1): pin I may not be driven while VPP "
          "is on: the setup \"x\" lets no pin be driven while VPP is on"}},
        {"no name", "note = \"n\"\n", {"f.toml:1:1: no name: a setup starts with name = \"...\""}},
        {"a name of two lines", "name = \"a\\nb\"\n",
         {"f.toml:1:8: name must be one line of at most 80 bytes"}},
        {"a word no pin level has", "name = \"x\"\n[pins]\nD = { level = \"high\" }\n",
         {"f.toml:3:15: pins.D.level 'high' is none of z, 0, 1"}},
        {"a level that is not a number", "name = \"x\"\n[vdd]\nmv = \"3300\"\n",
         {"f.toml:3:6: vdd.mv must be a whole number of mV"}},
        {"a wait too long", "name = \"x\"\n[power]\nup = [{ wait_ms = 60001 }]\n",
         {"f.toml:3:19: power.up step 1 wait_ms 60001 ms is outside 0 to 60000 ms"}},
        {"a step of no kind", "name = \"x\"\n[power]\nup = [{ pause = 1 }]\n",
         {"f.toml:3:7: power.up step 1 is none of { supply = \"VDD\", on = true }, { pin = \"D\", "
          "level = \"1\" }, { pin = \"D\", pull = \"up\" }, { wait_ms = 10 }"}},
        {"a level for a switch-off", "name = \"x\"\n[power]\n"
                                      "down = [{ supply = \"VDD\", on = false, mv = 3000 }]\n",
         {"f.toml:3:44: power.down step 1 switches off: mv belongs to on = true"}},
        {"a pin step with both", "name = \"x\"\n[power]\n"
                                 "up = [{ pin = \"D\", level = \"1\", pull = \"up\" }]\n",
         {"f.toml:3:7: power.up step 1 needs either level or pull"}},
        {"a CRC-32 that is not one", "name = \"x\"\n[fpga_image]\npath = \"a.bin\"\ncrc32 = \"12\"\n",
         {"f.toml:4:9: fpga_image.crc32 must be 8 hex digits, such as \"2144DF1C\""}},
        {"every fault, in the order of the file",
         "led = \"blue\"\nname = 5\n[vpp]\nmv = 30000\n",
         {"f.toml:1:7: led 'blue' is none of none, yellow, red",
          "f.toml:2:8: name must be text in quotes",
          "f.toml:4:6: VPP level 30000 mV is outside 5000 to 20000 mV"}},
    };
    for (const TBadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const TSetupLoad load = ParseSetup(c.text, "f.toml");
        // A single fault is enough to withhold the setup; a partly read one is not handed out.
        EXPECT_FALSE(load.setup.has_value());
        // The whole list is compared, so a second message that merely follows from the first fault
        // fails the case, as does a changed order.
        EXPECT_EQ(load.errors, c.errors);
    }
}

// The wording after the place comes from the parser, so this test pins the file and line but not
// the text.
TEST(SetupFile, SyntaxErrorsCarryThePlaceTheParserFoundThem) {
    const TSetupLoad load = ParseSetup("name = \"x\"\n[vdd]\nmv = = 3\n", "s.toml");
    EXPECT_FALSE(load.setup.has_value());
    ASSERT_EQ(load.errors.size(), 1U);
    // rfind with position 0 can match only at the very start, which makes this a starts-with
    // check. The column is left open.
    EXPECT_EQ(load.errors[0].rfind("s.toml:3:", 0), 0U) << load.errors[0];
    // Compares lengths only: a message longer than a full place prefix must have some words after
    // it.
    EXPECT_GT(load.errors[0].size(), std::string("s.toml:3:6: ").size()) << "says what";
}

// Gives each test a folder of its own on disk, made before it and removed with its contents after
// it, for the cases that need LoadSetupFile rather than ParseSetup.
class SetupFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // folders. Tests within one process run one after another and can share the name.
        folder_ = std::filesystem::temp_directory_path() /
                  ("zorva-setup-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Write(const std::string& name, const std::string& text) {
        const std::filesystem::path path = folder_ / name;
        // Binary mode writes the text byte for byte, which the size test relies on. The stream is
        // a temporary that closes at the end of this statement, so the file is complete before its
        // path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::filesystem::path folder_;
};

TEST_F(SetupFiles, FilesThatCannotBeReadAreToldSo) {
    // This file is never created. Errors about the file as a whole carry the path but no line or
    // column, since no text was read.
    const std::string missing = (folder_ / "missing.toml").string();
    EXPECT_EQ(LoadSetupFile(missing).errors, TLines{missing + ": No such file or directory"});
    EXPECT_EQ(LoadSetupFile(folder_.string()).errors,
              TLines{folder_.string() + ": not a regular file"});
    // One byte over the limit. The content is a single long TOML comment, so the size is the only
    // thing left to object to.
    const std::string large = Write("large.toml", std::string(kLargestSetupFile + 1, '#'));
    EXPECT_EQ(LoadSetupFile(large).errors,
              TLines{large + ": larger than 1048576 bytes, too large for a setup"});
    const std::string good = Write("good.toml", "name = \"x\"\n[fpga_image]\npath = \"f.bin\"\n"
                                                "crc32 = \"0000ABCD\"\n");
    const TSetupLoad load = LoadSetupFile(good);
    ASSERT_TRUE(load.setup.has_value()) << testing::PrintToString(load.errors);
    // The relative path is resolved against the setup's own folder, not the working directory of
    // the test.
    EXPECT_EQ(load.setup->image->path, (folder_ / "f.bin").string()) << "beside the setup";
}

TEST(SetupExamples, BothShippedExamplesLoadWhole) {
    const std::string folder = ZORVA_SETUP_EXAMPLES;
    const TSetupLoad mcu = LoadSetupFile(folder + "/mcu-3v3-icsp.toml");
    ASSERT_TRUE(mcu.setup.has_value()) << testing::PrintToString(mcu.errors);
    EXPECT_EQ(mcu.setup->name, "MCU 3V3 ICSP");
    // A label is the pin's letter followed by its name from the setup in brackets.
    EXPECT_EQ(PinLabel(*mcu.setup, kPinP), "P (MCLR/VPP)");
    EXPECT_EQ(mcu.setup->limits.vddMaxMillivolts, 3600);
    EXPECT_EQ(mcu.setup->powerUp,
              (TBenchSequence{SupplyStep(TSupply::Vdd, true, 3300), WaitStep(20),
                              PinStep(TStepKind::PinLevel, kC, kDriveLow),
                              PinStep(TStepKind::PinLevel, kI, kDriveLow),
                              SupplyStep(TSupply::Vpp, true, 9000)}));
    // Only the number of steps is pinned here; their content is compared in the test of the
    // documented example.
    EXPECT_EQ(mcu.setup->powerDown.size(), 5U);

    const TSetupLoad eeprom = LoadSetupFile(folder + "/eeprom-5v-i2c.toml");
    ASSERT_TRUE(eeprom.setup.has_value()) << testing::PrintToString(eeprom.errors);
    EXPECT_EQ(PinLabel(*eeprom.setup, kL), "L (WP)");
    EXPECT_EQ(eeprom.setup->state.settings.pins[kD].pull, kPullUp);
    EXPECT_EQ(eeprom.setup->powerUp.back(), PinStep(TStepKind::PinLevel, kL, kDriveLow));
    // The same single step that a file without a [power] table gets as its default power-down.
    EXPECT_EQ(eeprom.setup->powerDown, TBenchSequence{TStep{TStepKind::ReleaseAndOff}});
}

// The complete example of docs/setups.md is the shipped one with an image added.
TEST(SetupExamples, TheDocumentedExampleLoadsAndIsTheShippedOne) {
    std::ifstream doc(ZORVA_SETUP_DOC);
    const std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
    // The first toml block in the document is the one taken, so the complete example has to stay
    // ahead of any shorter snippet.
    const size_t start = text.find("```toml\n");
    ASSERT_NE(start, std::string::npos);
    // The opening fence with its line break is 8 characters, so start + 8 is the first character
    // of the example. The length passed below, end - start - 7, is one more than the distance to
    // end and keeps the example's last line break.
    const size_t end = text.find("\n```", start + 8);
    ASSERT_NE(end, std::string::npos);
    const TSetupLoad documented =
        ParseSetup(text.substr(start + 8, end - start - 7), "docs/setups.md");
    ASSERT_TRUE(documented.setup.has_value()) << testing::PrintToString(documented.errors);
    ASSERT_TRUE(documented.setup->image.has_value());
    EXPECT_EQ(documented.setup->image->path, NativePath("docs/fpga-rev-b.bin"));
    EXPECT_EQ(documented.setup->image->crc32, 0x2144DF1CU);
    EXPECT_EQ(SetupImageMismatch(*documented.setup, 0x2144DF1C, "docs/fpga-rev-b.bin"), "");
    // The mismatch text names the image file, both checksums as eight upper-case hex digits and
    // the setup that asks for the other one.
    EXPECT_EQ(SetupImageMismatch(*documented.setup, 0x12345678, "docs/fpga-rev-b.bin"),
              "FPGA image docs/fpga-rev-b.bin has CRC-32 12345678, and the setup \"MCU 3V3 "
              "ICSP\" wants 2144DF1C");

    const TSetupLoad shipped = LoadSetupFile(std::string(ZORVA_SETUP_EXAMPLES) + "/mcu-3v3-icsp.toml");
    ASSERT_TRUE(shipped.setup.has_value());
    // Dropping the image from a copy leaves it as the only permitted difference, so editing one of
    // the two examples without the other fails here.
    TSetup withoutImage = *documented.setup;
    withoutImage.image.reset();
    EXPECT_TRUE(withoutImage == *shipped.setup);
}

// Saved and read back, a setup is the same setup: the shipped examples, one with every
// part changed from its default, and one saved from a bench.
TEST(SetupWrite, WhatIsSavedReadsBackTheSame) {
    std::vector<TSetup> setups;
    for (const char* name : {"/mcu-3v3-icsp.toml", "/eeprom-5v-i2c.toml"}) {
        const TSetupLoad load = LoadSetupFile(std::string(ZORVA_SETUP_EXAMPLES) + name);
        ASSERT_TRUE(load.setup.has_value()) << name;
        setups.push_back(*load.setup);
    }
    // Built on the shipped MCU setup, then given the values that are hardest to write as TOML
    // text.
    TSetup odd = setups[0];
    // Both kinds of quote, a backslash and a character beyond ASCII must all survive the writer's
    // quoting.
    odd.name = "quote \" and 'tick' and \\ and \u00e9";
    odd.note = "line one\nline \"two\"\t";
    odd.pinNames[kD] = "D\"'";
    // An absolute path with a space must come back as it is, and the checksum needs its leading
    // zeros because the reader insists on 8 digits.
    odd.image = TSetupImage{"/opt/images/a b.bin", 0x0000ABCD};
    // An empty power-down has to be written out as an empty list. If the writer left it out,
    // reading would fill in the default ReleaseAndOff step and the setups would differ.
    odd.powerDown = {};
    setups.push_back(odd);
    // Starts from the setup's own state and changes a supply, a drive and the waves, as if someone
    // had worked at the bench since loading it.
    TBenchState bench = setups[0].state;
    bench.settings.vddOn = true;
    bench.settings.pins[kC].drive = kDriveHigh;
    bench.waves = true;
    const TSetup saved = SetupOfBench(bench, setups[0]);
    EXPECT_FALSE(saved.state.waves) << "the waves are no setting to keep";
    EXPECT_TRUE(saved.state.settings == bench.settings);
    setups.push_back(saved);

    // Setup to text to setup again: the text itself is not compared, so the writer may change its
    // layout freely. It is printed on failure.
    for (const TSetup& setup : setups) {
        SCOPED_TRACE(setup.name);
        const std::string text = SetupToml(setup);
        const TSetupLoad load = ParseSetup(text, "saved.toml");
        ASSERT_TRUE(load.setup.has_value()) << testing::PrintToString(load.errors) << "\n" << text;
        EXPECT_TRUE(*load.setup == setup) << text;
    }
}

} // namespace
