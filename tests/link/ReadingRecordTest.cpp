// The reading record: timestamps, CSV, JSON and table rows, exact to the character, in
// any locale.
#include "link/ReadingRecord.h"

#include "FixedTimeZone.h"
#include "SimulatorCalibration.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// D, I and T high, the button pressed, 3.3 V, 10 V and 1 mA through that calibration.
TStatusReply CleanReply() {
    TStatusReply status;
    // Bit 0 is D and bit 7 is T, in the order D C I L P R S T, so bits 0, 2 and 7 are set here.
    // The rows print the same order from left to right.
    status.pinLevels = 0b1000'0101;
    status.buttonPressed = true;
    status.vddRaw = 573;
    status.vppRaw = 488;
    status.cvppRaw = 27;
    return status;
}

// Sets nothing but the flag and the code. The writers must go by the flag and leave pins, button
// and measurements empty, not print the defaults as if they had been measured.
TStatusReply FaultReport(uint8_t code) {
    TStatusReply status;
    status.isFaultReport = true;
    status.faultCode = code;
    return status;
}

// MakeReading gets the time as finished text, so the rows below don't depend on the zone of the
// machine.
const char* const kTime = "2025-12-15T11:50:39.123+01:00";

TEST(ReadingRecord, TimestampsCarryMillisecondsAndTheOffset) {
    struct TCase {
        int64_t ms;
        int32_t offset;
        const char* text;
    };
    // The offset shifts the clock time as well as being printed: 10:50:39 UTC with -19800 s, five
    // and a half hours, becomes 05:20:39. For -1 ms the division must round down, to second -1 and
    // 999 ms; rounding toward zero would leave a negative millisecond. The last row crosses
    // midnight backwards, so the date changes too.
    const TCase cases[] = {
        {0, 0, "1970-01-01T00:00:00.000+00:00"},
        {1765795839123, 3600, "2025-12-15T11:50:39.123+01:00"},
        {1765795839123, -19800, "2025-12-15T05:20:39.123-05:30"},
        {1709208000000, 0, "2024-02-29T12:00:00.000+00:00"},
        {951782399999, 0, "2000-02-28T23:59:59.999+00:00"},
        {-1, 0, "1969-12-31T23:59:59.999+00:00"},
        {1765756800000, -3600, "2025-12-14T23:00:00.000-01:00"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsoTimestamp(c.ms, c.offset), c.text) << c.ms << " " << c.offset;
}

TEST(ReadingRecord, LocalTimestampUsesTheZoneOffset) {
    const TFixedTimeZone zone;
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1765795839123));
    EXPECT_EQ(LocalIsoTimestamp(when), "2025-12-15T12:50:39.123+02:00");
}

TEST(ReadingRecord, CsvHeaderAndRows) {
    EXPECT_EQ(ReadingCsvHeader(), "time,serial,D,C,I,L,P,R,S,T,button,vdd_v,vpp_v,cvpp_ma,fault");
    const TReading clean = MakeReading(CleanReply(), SimulatorCalibration(), "A6041234", kTime);
    // The trailing comma is the empty fault field, which is kept so that each row has the same
    // fields.
    EXPECT_EQ(ReadingCsvRow(clean),
              "2025-12-15T11:50:39.123+01:00,A6041234,1,0,1,0,0,0,0,1,1,3.300,10.000,1.00,");
    // Twelve fields stay empty between the serial and the fault: eight pins, the button and three
    // measurements.
    const TReading fault = MakeReading(FaultReport(0x84), SimulatorCalibration(), "A6041234", kTime);
    EXPECT_EQ(ReadingCsvRow(fault),
              "2025-12-15T11:50:39.123+01:00,A6041234,,,,,,,,,,,,,VPP overcurrent");
    const TReading other = MakeReading(FaultReport(0x81), SimulatorCalibration(), "A6041234", kTime);
    // A code without a name is printed without its top bit: 0x81 becomes 01. The JSON fault_code
    // keeps the whole byte, as 0x82 gives 130.
    EXPECT_EQ(ReadingCsvRow(other).substr(ReadingCsvRow(other).rfind(',')), ",fault 01");
}

TEST(ReadingRecord, CsvRowHasAsManyFieldsAsTheHeader) {
    const auto fields = [](const std::string& line) {
        // Counting commas is enough only while no field contains one; a quoted field with a comma
        // would break this count.
        return std::count(line.begin(), line.end(), ',') + 1;
    };
    const auto header = fields(ReadingCsvHeader());
    for (const TStatusReply& status : {CleanReply(), FaultReport(0xA0)})
        EXPECT_EQ(fields(ReadingCsvRow(MakeReading(status, SimulatorCalibration(), "A6041234", kTime))),
                  header);
}

TEST(ReadingRecord, JsonObjects) {
    const TReading clean = MakeReading(CleanReply(), SimulatorCalibration(), "A6041234", kTime);
    // JSON drops the padding zeros of the CSV, 3.3 against 3.300, but keeps one decimal, so 10.0
    // doesn't turn into an integer.
    EXPECT_EQ(ReadingJson(clean),
              R"({"time":"2025-12-15T11:50:39.123+01:00","serial":"A6041234",)"
              R"("pins":{"D":1,"C":0,"I":1,"L":0,"P":0,"R":0,"S":0,"T":1},"button":true,)"
              R"("vdd_v":3.3,"vpp_v":10.0,"cvpp_ma":1.0,"fault":null,"fault_code":null})");
    const TReading fault = MakeReading(FaultReport(0x82), SimulatorCalibration(), "A6041234", kTime);
    // Each key stays present with null, so a reader need not tell a missing key from an empty one.
    EXPECT_EQ(ReadingJson(fault),
              R"({"time":"2025-12-15T11:50:39.123+01:00","serial":"A6041234","pins":null,)"
              R"("button":null,"vdd_v":null,"vpp_v":null,"cvpp_ma":null,)"
              R"("fault":"VDD overcurrent","fault_code":130})");
}

// An empty calibration cannot convert: no number is made up.
TEST(ReadingRecord, UnconvertibleReadingsStayEmpty) {
    // Pins and button need no calibration and are still printed; only the three converted values
    // are left out.
    const TReading reading = MakeReading(CleanReply(), TCalibration{}, "unknown", kTime);
    EXPECT_EQ(ReadingCsvRow(reading),
              "2025-12-15T11:50:39.123+01:00,unknown,1,0,1,0,0,0,0,1,1,,,,");
    EXPECT_NE(ReadingJson(reading).find(R"("vdd_v":null,"vpp_v":null,"cvpp_ma":null)"),
              std::string::npos);
}

TEST(ReadingRecord, TableRowsLineUpUnderTheHeader) {
    const TReading clean = MakeReading(CleanReply(), SimulatorCalibration(), "A6041234", kTime);
    const std::string header = ReadingTableHeader();
    const std::string row = ReadingTableRow(clean);
    EXPECT_EQ(row, "2025-12-15T11:50:39.123+01:00  A6041234  10100001  pressed   3.300  10.000     1.00");
    for (const char* column : {"DCILPRST", "VDD V", "VPP V", "CVPP mA"}) {
        // One past the last character of the heading. Numbers are right-aligned, so the row must
        // have a digit at the position just before it.
        const size_t end = header.find(column) + std::string(column).size();
        EXPECT_NE(row[end - 1], ' ') << column << ": the value ends where its heading ends";
    }
    const TReading fault = MakeReading(FaultReport(0x84), SimulatorCalibration(), "A6041234", kTime);
    // The fault text is left-aligned instead: it begins in the column where its heading begins.
    EXPECT_EQ(ReadingTableRow(fault).substr(header.find("fault")), "VPP overcurrent");
}

// Numbers keep '.' under a locale whose decimal separator is ','.
TEST(ReadingRecord, NumbersIgnoreTheLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated (tools/install-deps.sh makes it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    const TReading clean = MakeReading(CleanReply(), SimulatorCalibration(), "A6041234", kTime);
    const std::string csv = ReadingCsvRow(clean);
    const std::string json = ReadingJson(clean);
    const std::string table = ReadingTableRow(clean);
    // The locale belongs to the whole process. It is put back before the checks, so that a failing
    // check can't leave it set for the tests that follow.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(csv, "2025-12-15T11:50:39.123+01:00,A6041234,1,0,1,0,0,0,0,1,1,3.300,10.000,1.00,");
    EXPECT_NE(json.find(R"("vdd_v":3.3,"vpp_v":10.0,"cvpp_ma":1.0)"), std::string::npos);
    EXPECT_NE(table.find("3.300  10.000     1.00"), std::string::npos);
}

} // namespace
