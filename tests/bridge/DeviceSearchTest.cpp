// The device search against a scripted set of bridge devices, and its serial rules.
#include "bridge/DeviceSearch.h"

#include "BridgeTestSupport.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu; // a serial value of -1 in Serials
const std::string kMask = "A604????";

// One device to script into the fake, with the fields in the order fake_add_device takes them.
// Table rows may leave out the last ones: {id, serial, -1, 1} is a device that refuses to open.
struct TDevice {
    DWORD id;
    std::string serial;
    int serialBytes = -1; // -1: the text and its NUL
    int openFails = 0;
    int infoFails = 0;
};

// One search and its expected outcome. A filter of -1 accepts any serial. The serials and
// matchCount cover every match, while foundIndex is set only when exactly one device matched and
// is -1 for none or several.
struct TSearchCase {
    const char* name;
    std::vector<TDevice> devices;
    std::string mask;
    int32_t filter;
    TFTIndexes serials;
    // Counted among all devices present, not among the matches: a lone match behind two other
    // devices gives 2.
    int32_t foundIndex;
    int32_t matchCount;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name instead
// of the bytes of the struct.
void PrintTo(const TSearchCase& c, std::ostream* out) {
    *out << c.name;
}

// Fills the fake's 64-byte serial field completely, leaving no room for a NUL. It stands above the
// table because the objects of one source file are initialised in order and the table copies it.
const std::string k64NoNul(64, 'Q');

// A serial of eight hex digits is worth its low 24 bits, so A6041234 gives 0x041234. Other serials
// are worth kNone and can still match when the mask fits and the filter is -1. Otherwise the
// filter is cut to 24 bits and the value is not: 0x12045678 selects 0x045678, but 0x00FFFFFF does
// not select kNone.
const TSearchCase kSearchCases[] = {
    {"NoDevices", {}, kMask, -1, {}, -1, 0},
    {"ProgrammerAtIndexTwoAmongThree",
     {{0x04036014, "FT4ABCDE"}, {kProgrammerId, "B6041234"}, {kProgrammerId, "A6041234"}},
     kMask,
     -1,
     {0x041234},
     2,
     1},
    {"NinthUpperCaseAIsDropped", {{kProgrammerId, "A6041234A"}}, kMask, -1, {0x041234}, 0, 1},
    {"NinthLowerCaseAIsKeptAndFailsTheMask", {{kProgrammerId, "A6041234a"}}, kMask, -1, {}, -1, 0},
    {"LowerCaseSerialFitsAndGivesTheSameValue",
     {{kProgrammerId, "a604beef"}},
     kMask,
     -1,
     {0x04BEEF},
     0,
     1},
    {"NonHexSerialMatchesAnyFilterAsAllBitsSet",
     {{kProgrammerId, "A604WXYZ"}},
     kMask,
     -1,
     {kNone},
     0,
     1},
    {"NonHexSerialFailsAnyOtherFilter", {{kProgrammerId, "A604WXYZ"}}, kMask, 0x04FFFF, {}, -1, 0},
    {"NonHexSerialFailsTheFilterOfAllBitsSetBelowTheTop",
     {{kProgrammerId, "A604WXYZ"}},
     kMask,
     0x00FFFFFF,
     {},
     -1,
     0},
    {"FilterIsComparedByItsLow24Bits",
     {{kProgrammerId, "A6041234"}, {kProgrammerId, "A6045678"}},
     kMask,
     0x12045678,
     {0x045678},
     1,
     1},
    {"FilterSelectsOneOfTwo",
     {{kProgrammerId, "A6041234"}, {kProgrammerId, "A6045678"}},
     kMask,
     0x041234,
     {0x041234},
     0,
     1},
    {"TwoProgrammersFoundInOrderButNoIndex",
     {{kProgrammerId, "A6045678"}, {0x04036001, "A6040000"}, {kProgrammerId, "A6041234"}},
     kMask,
     -1,
     {0x045678, 0x041234},
     -1,
     2},
    {"WrongProductIdDoesNotMatch", {{0xA600A004, "A6041234"}}, kMask, -1, {}, -1, 0},
    {"WrongVendorIdDoesNotMatch", {{0xA601A003, "A6041234"}}, kMask, -1, {}, -1, 0},
    {"DeviceThatFailsToOpenIsSkipped",
     {{kProgrammerId, "A6041234", -1, 1}, {kProgrammerId, "A6045678"}},
     kMask,
     -1,
     {0x045678},
     1,
     1},
    {"DeviceWhoseInfoFailsIsSkipped",
     {{kProgrammerId, "A6041234", -1, 0, 1}, {kProgrammerId, "A6045678"}},
     kMask,
     -1,
     {0x045678},
     1,
     1},
    {"SerialOfSevenGivesNoValueAndFailsAnEightCharacterMask",
     {{kProgrammerId, "A604123"}},
     kMask,
     -1,
     {},
     -1,
     0},
    {"SerialOfSevenFitsASevenCharacterMaskWithNoValue",
     {{kProgrammerId, "A604123"}},
     "A604???",
     -1,
     {kNone},
     0,
     1},
    {"QuestionMarkInTheSerialFitsAnyMaskCharacter",
     {{kProgrammerId, "A60?1234"}},
     kMask,
     -1,
     {kNone},
     0,
     1},
    {"SixtyFourBytesWithoutNulAreSixtyFourCharacters",
     {{kProgrammerId, k64NoNul, 64}},
     std::string(64, '?'),
     -1,
     {kNone},
     0,
     1},
    {"SixtyFourBytesWithoutNulFailAnEightCharacterMask",
     {{kProgrammerId, k64NoNul, 64}},
     kMask,
     -1,
     {},
     -1,
     0},
    {"SixtyFourBytesWithoutNulAreNotSixtyFive",
     {{kProgrammerId, k64NoNul, 64}},
     std::string(65, '?'),
     -1,
     {},
     -1,
     0},
    {"EmptySerialFitsTheEmptyMask", {{kProgrammerId, ""}}, "", -1, {kNone}, 0, 1},
};

class SearchDevicesTable : public BridgeFixture, public ::testing::WithParamInterface<TSearchCase> {
  protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        LoadFake("plain");
    }
};

} // namespace

TEST_P(SearchDevicesTable, FindsWhatTheRulesSay) {
    const TSearchCase& c = GetParam();
    // addDevice returns the new index, or -1 once the fake's table is full. A failure stops the
    // test, since the expected indexes rely on every device having been added in table order.
    for (const TDevice& d : c.devices)
        ASSERT_GE(fake.addDevice(d.id, d.serial.c_str(), d.serialBytes, d.openFails, d.infoFails),
                  0);

    // The outputs start with values that no case expects, so one that the search leaves untouched
    // shows up.
    TFTSearch summary{1, "old", 99, 99};
    int32_t found = 77;
    TFTIndexes serials{0xDEAD}; // emptied by the search
    SearchDevices(0xA600, 0xA003, c.mask, c.filter, &summary, &found, serials);

    EXPECT_EQ(serials, c.serials);
    EXPECT_EQ(found, c.foundIndex);
    EXPECT_EQ(summary.DeviceId, 0xA600A003u);
    EXPECT_EQ(summary.Mask, c.mask);
    EXPECT_EQ(summary.DeviceCount, static_cast<int32_t>(c.devices.size()));
    EXPECT_EQ(summary.MatchCount, c.matchCount);

    // Every device that opened was closed again; one that failed to open was neither
    // examined nor closed; one whose information failed was closed.
    EXPECT_EQ(fake.openCount(), 0);
    const std::vector<std::string> log = fake.Log();
    auto logged = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    std::size_t opened = 0;
    for (std::size_t i = 0; i < c.devices.size(); ++i) {
        const std::string index = std::to_string(i);
        EXPECT_TRUE(logged("FT_Open " + index)) << i;
        // The fake logs an open before deciding on it, so even a refused one appears in the log.
        // The information and close lines must appear exactly where the open succeeded.
        const bool opens = !c.devices[i].openFails;
        opened += opens ? 1 : 0;
        EXPECT_EQ(logged("FT_GetDeviceInfo " + index), opens) << i;
        EXPECT_EQ(logged("FT_Close " + index), opens) << i;
    }
    // The checks above look for given lines, so they would miss a second close of the same device
    // or one with a bad handle, which the fake logs as FT_Close -1. The total catches both. Here
    // rfind with position 0 is a test for a prefix.
    const auto closes = std::count_if(log.begin(), log.end(), [](const std::string& line) {
        return line.rfind("FT_Close", 0) == 0;
    });
    EXPECT_EQ(static_cast<std::size_t>(closes), opened) << "a close for no opened device";
}

// The case names become part of the test names, so each must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Search, SearchDevicesTable, ::testing::ValuesIn(kSearchCases),
                         [](const auto& testParam) { return std::string(testParam.param.name); });

namespace {
using SearchDevicesCalls = BridgeFixture;
}

// This suite is the plain BridgeFixture under another name. Its SetUp loads nothing, so each test
// picks the build it needs, or none.
TEST_F(SearchDevicesCalls, SetVidPidComesFirstThenTheCountThenOneOpenInfoClosePerDevice) {
    LoadFake("plain");
    fake.Add(kProgrammerId, "A6041234");
    fake.Add(0x04036014, "FT4ABCDE");
    TFTIndexes serials;
    // The summary and the found index are both null here, so the search has to manage without
    // either output.
    SearchDevices(0xA600, 0xA003, kMask, -1, nullptr, nullptr, serials);
    EXPECT_EQ(serials, TFTIndexes{0x041234});
    // Device 0 already matches, yet device 1 is examined too: the search needs the full number of
    // matches before it can give a single index.
    EXPECT_EQ(fake.Log(),
              (std::vector<std::string>{"FT_SetVIDPID A600 A003", "FT_ListDevices 80000000",
                                        "FT_Open 0", "FT_GetDeviceInfo 0", "FT_Close 0",
                                        "FT_Open 1", "FT_GetDeviceInfo 1", "FT_Close 1"}));
}

TEST_F(SearchDevicesCalls, SetVidPidIsPassedTheCallersIds) {
    LoadFake("prefixed");
    TFTIndexes serials;
    SearchDevices(0x0403, 0x6014, "FT??????", -1, nullptr, nullptr, serials);
    ASSERT_FALSE(fake.Log().empty());
    // The fake logs both ids as four hex digits, so 0x0403 keeps its leading zero and a swapped
    // pair would be seen.
    EXPECT_EQ(fake.Log()[0], "FT_SetVIDPID 0403 6014");
}

TEST_F(SearchDevicesCalls, WithoutSetVidPidTheSearchCountsStraightAway) {
    // This build does not export FT_SetVIDPID but must still load, which makes it an optional
    // entry point.
    LoadFake("novidpid_plain");
    fake.Add(kProgrammerId, "A6041234");
    TFTIndexes serials;
    int32_t found = -5;
    SearchDevices(0xA600, 0xA003, kMask, -1, nullptr, &found, serials);
    EXPECT_EQ(found, 0);
    ASSERT_FALSE(fake.Log().empty());
    EXPECT_EQ(fake.Log()[0], "FT_ListDevices 80000000");
}

TEST_F(SearchDevicesCalls, FailedCountMeansNoDevices) {
    LoadFake("plain");
    fake.Add(kProgrammerId, "A6041234");
    // The fake now returns an error before it writes the count, so the device just added stays
    // invisible and is never opened.
    fake.setListFails(1);
    TFTSearch summary;
    int32_t found = 3;
    TFTIndexes serials{1, 2};
    SearchDevices(0xA600, 0xA003, kMask, -1, &summary, &found, serials);
    EXPECT_TRUE(serials.empty());
    EXPECT_EQ(found, -1);
    EXPECT_EQ(summary.DeviceCount, 0);
    EXPECT_EQ(summary.MatchCount, 0);
    // The mask and id repeat what was asked for, even when nothing could be counted.
    EXPECT_EQ(summary.Mask, kMask);
    EXPECT_EQ(summary.DeviceId, 0xA600A003u);
    EXPECT_EQ(fake.Log(),
              (std::vector<std::string>{"FT_SetVIDPID A600 A003", "FT_ListDevices 80000000"}));
}

// SetUp has unloaded the bridge and no build is loaded afterwards. The function pointers in fake
// are therefore still null, and this test must not ask for the log.
TEST_F(SearchDevicesCalls, NotLoadedMeansNoDevicesAndNoCall) {
    TFTSearch summary;
    int32_t found = 3;
    TFTIndexes serials{1};
    SearchDevices(0xA600, 0xA003, kMask, -1, &summary, &found, serials);
    EXPECT_TRUE(serials.empty());
    EXPECT_EQ(found, -1);
    EXPECT_EQ(summary.DeviceCount, 0);
}

// SerialMatchesMask, NormaliseSerial and SerialValue as tables.
namespace {

struct TMaskCase {
    const char* mask;
    const char* serial;
    bool fits;
};

// A question mark fits any character from either side, but the lengths must agree: A6041234 as a
// mask fits eight question marks, while a single question mark does not fit an empty serial.
// Letters compare without regard to case.
const TMaskCase kMaskCases[] = {
    {"A604????", "A6041234", true},
    {"A604????", "a604beef", true},
    {"a604????", "A604BEEF", true},
    {"A604????", "A6051234", false},
    {"A604????", "A604123", false},
    {"A604????", "A60412345", false},
    {"A604????", "A60?1234", true},
    {"A6041234", "????????", true},
    {"", "", true},
    {"?", "", false},
    {"A604????", "A6041234a", false},
    {"ABC", "abd", false},
    {"XYZ", "xyz", true},
    {"abc", "ABC", true},
    {"\xC4", "\xE4", false}, // only a to z change case
};

// One character is dropped only when the serial has exactly nine and the last is an upper-case A.
// Ten characters ending in AA stay as they are, and nine As become eight.
const std::pair<const char*, const char*> kNormaliseCases[] = {
    {"A6041234A", "A6041234"},    {"A6041234a", "A6041234a"}, {"A604123A", "A604123A"},
    {"A6041234AA", "A6041234AA"}, {"AAAAAAAAA", "AAAAAAAA"},  {"", ""},
};

// Exactly eight hex digits are needed, and the result is their low 24 bits: FFFFFFFF gives
// 0xFFFFFF. A valid serial therefore never gives a negative number, and -1 is free to mean no
// value. The signs, the leading space and the 0x prefix are here because strtoul would accept
// them.
const std::pair<const char*, int32_t> kValueCases[] = {
    {"A6041234", 0x041234}, {"a604beef", 0x04BEEF}, {"A604BEEF", 0x04BEEF},
    {"FFFFFFFF", 0xFFFFFF}, {"00000000", 0},        {"A604WXYZ", -1},
    {"A604123", -1},        {"A60412345", -1},      {"", -1},
    {"+1234567", -1},       {"-1234567", -1},       {"0x123456", -1},
    {" 1234567", -1},       {"1234567 ", -1},       {"A60?1234", -1},
};

} // namespace

TEST(SearchSerial, MaskComparisonTable) {
    for (const TMaskCase& c : kMaskCases)
        EXPECT_EQ(SerialMatchesMask(c.mask, c.serial), c.fits)
            << "mask \"" << c.mask << "\" serial \"" << c.serial << "\"";
}

TEST(SearchSerial, NormaliseTable) {
    for (const auto& [serial, normalised] : kNormaliseCases)
        EXPECT_EQ(NormaliseSerial(serial), normalised) << serial;
}

TEST(SearchSerial, ValueTable) {
    for (const auto& [serial, value] : kValueCases)
        EXPECT_EQ(SerialValue(serial), value) << serial;
}
