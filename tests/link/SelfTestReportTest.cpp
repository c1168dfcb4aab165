// The self-test's report: the JSON schema of docs/automation.md and the table, exact.
#include "link/SelfTestReport.h"

#include "SimulatorCalibration.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace {

// NaN stands for a limit that does not exist or a value that was not measured. JSON shows it as
// null; the table shows a dash for the value and a one-sided limit.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// One check for each form the report has to print: two limits, an upper limit alone, a plain count
// with a note, and a check that was not run. The expected texts below depend on this order.
TSelfTestResult SampleResult() {
    TSelfTestResult result;
    result.checks = {
        {"vdd 1800 mV", "V", 1.8, 1.7074, 1.8926, TVerdict::Pass, ""},
        {"cvpp at vpp 5000 mV", "mA", 15.0, kNone, 5.0, TVerdict::Fail, ""},
        {"drive D", "pins", 1, 0, 0, TVerdict::Fail, "read 1: C"},
        {"vpp off", "V", kNone, kNone, 0.3, TVerdict::NotRun, ""},
    };
    return result;
}

// Fixed values, so that the whole JSON can be compared as one text. The image's CRC is printed as
// eight hex digits without a prefix.
const TSelfTestContext kContext{"1.0.0", "D2XX (libftd2xx.so)", "A6041234", 0x2144DF1C,
                                "built in", "2025-12-15T11:50:39.123+01:00"};

// Limits are rounded to three decimals, 1.7074 to 1.707 and 1.8926 to 1.893. A physical value
// keeps a decimal, as in 15.0, while a pin count is a plain 1. The note key is left out when the
// note is empty, but stopped is present as null.
TEST(SelfTestReport, JsonFollowsTheDocumentedSchema) {
    EXPECT_EQ(SelfTestJson(SampleResult(), kContext),
              R"j({"tester_version":"1.0.0","backend":"D2XX (libftd2xx.so)",)j"
              R"j("programmer_serial":"A6041234","fpga_image_crc32":"2144DF1C",)j"
              R"j("fpga_image_source":"built in","time":"2025-12-15T11:50:39.123+01:00",)j"
              R"j("passed":false,"cancelled":false,"stopped":null,"checks":[)j"
              R"j({"name":"vdd 1800 mV","unit":"V","measured":1.8,"low":1.707,"high":1.893,"verdict":"pass"},)j"
              R"j({"name":"cvpp at vpp 5000 mV","unit":"mA","measured":15.0,"low":null,"high":5.0,"verdict":"fail"},)j"
              R"j({"name":"drive D","unit":"pins","measured":1,"low":0,"high":0,"verdict":"fail","note":"read 1: C"},)j"
              R"j({"name":"vpp off","unit":"V","measured":null,"low":null,"high":0.3,"verdict":"not run"}]})j");
}

TEST(SelfTestReport, JsonTellsWhyItStopped) {
    TSelfTestResult result = SampleResult();
    result.cancelled = true;
    // The quotes inside the reason must come out escaped, or the JSON would end the string early.
    result.stopReason = "cancelled \"now\"";
    const std::string json = SelfTestJson(result, kContext);
    EXPECT_NE(json.find(R"j("passed":false,"cancelled":true,"stopped":"cancelled \"now\"")j"),
              std::string::npos);
}

// Volts have three decimals and milliamps two. Equal limits are shown as one value, and a missing
// lower limit as an upper bound. A row without a note ends at its verdict, with no padding after
// it.
TEST(SelfTestReport, TableShowsEachCheckAndTheVerdict) {
    EXPECT_EQ(SelfTestTable(SampleResult()),
              "check                    measured  limits                 verdict  note\n"
              "vdd 1800 mV               1.800 V  1.707 .. 1.893 V       pass\n"
              "cvpp at vpp 5000 mV      15.00 mA  <= 5.00 mA             fail\n"
              "drive D                         1  = 0                    fail     read 1: C\n"
              "vpp off                         -  <= 0.300 V             not run\n"
              "self-test FAILED\n");
}

TEST(SelfTestReport, CellsCarryTheUnitOfPhysicalValuesOnly) {
    const TSelfTestResult result = SampleResult();
    const std::pair<std::string, std::string> expected[] = {
        {"1.800 V", "1.707 .. 1.893 V"},
        {"15.00 mA", "<= 5.00 mA"},
        {"1", "= 0"},
        {"-", "<= 0.300 V"},
    };
    // The loop indexes both lists, so a check added to SampleResult without a row here has to stop
    // the test first.
    ASSERT_EQ(result.checks.size(), std::size(expected));
    for (size_t i = 0; i < result.checks.size(); ++i) {
        EXPECT_EQ(SelfTestMeasuredText(result.checks[i]), expected[i].first) << i;
        EXPECT_EQ(SelfTestLimitsText(result.checks[i]), expected[i].second) << i;
    }
}

TEST(SelfTestReport, PassedOnlyWhenEveryCheckPassedAndNothingStopped) {
    TSelfTestResult result;
    result.checks = {{"bring-up", "ok", 1, 1, 1, TVerdict::Pass, ""}};
    EXPECT_TRUE(result.Passed());
    // Searching from the end finds the closing verdict line, so the comparison does not depend on
    // the rows above it.
    EXPECT_EQ(SelfTestTable(result).substr(SelfTestTable(result).rfind("self-test")),
              "self-test PASSED\n");
    result.stopReason = "no status reply within 500 ms";
    EXPECT_FALSE(result.Passed());
    EXPECT_NE(SelfTestTable(result).find("stopped: no status reply within 500 ms\n"),
              std::string::npos);
    // The reason is cleared so that the check not run is the sole cause of the next failure.
    result.stopReason.clear();
    result.checks.push_back({"vdd off", "V", kNone, kNone, 0.1, TVerdict::NotRun, ""});
    EXPECT_FALSE(result.Passed()) << "a check not run proves nothing";
}

// German writes a decimal comma, which would break the JSON and shift the table's text. Both
// reports are made under that locale and compared with the same reports made under C.
TEST(SelfTestReport, NumbersIgnoreTheLocale) {
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "the de_DE.UTF-8 locale is not generated (tools/install-deps.sh makes it)";
    const std::string json = SelfTestJson(SampleResult(), kContext);
    const std::string table = SelfTestTable(SampleResult());
    // The locale belongs to the whole process, so it is put back before the comparison and before
    // other tests run.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(json, SelfTestJson(SampleResult(), kContext));
    EXPECT_EQ(table, SelfTestTable(SampleResult()));
    // Guards against both reports being wrong in the same way, which comparing them with each
    // other would not show.
    EXPECT_NE(json.find(R"j("measured":1.8,"low":1.707)j"), std::string::npos);
}

// A limit must be positive and carry a reason of more than ten characters, and looking it up by
// its name must find the value of its own row.
TEST(SelfTestLimits, EveryLimitHasAReasonAndTheTableIsComplete) {
    for (const TSelfTestLimitRow& row : kSelfTestLimits) {
        EXPECT_GT(row.value, 0) << static_cast<int>(row.limit);
        EXPECT_GT(std::string(row.reason).size(), 10u) << static_cast<int>(row.limit);
        EXPECT_EQ(SelfTestLimit(row.limit), row.value);
    }
    EXPECT_GT(SelfTestLimit(TSelfTestLimit::CvppNoLoad), 2.0)
        << "above the 2 mA a healthy programmer draws by itself";
}

// One ADC count is 5/850 V for VDD and 20/960 V for VPP; one DAC code 5/3400 V and
// 20/3760 V.
TEST(SelfTestLimits, SupplyToleranceAddsTheConvertersResolution) {
    // The window is a fixed part, 2 % of the level, one ADC count and half a DAC code. For VDD at
    // 1800 mV that is 0.050 + 0.036 + 0.0059 + 0.0007, about 0.0926 V, so the check accepts 1.7074
    // to 1.8926 V.
    const TCalibration c = SimulatorCalibration();
    EXPECT_NEAR(SupplyTolerance(c, TSupply::Vdd, 1800), 0.050 + 0.036 + 5.0 / 850 + 2.5 / 3400, 1e-6);
    EXPECT_NEAR(SupplyTolerance(c, TSupply::Vdd, 5500), 0.050 + 0.110 + 5.0 / 850 + 2.5 / 3400, 1e-6);
    EXPECT_NEAR(SupplyTolerance(c, TSupply::Vpp, 20000), 0.150 + 0.400 + 20.0 / 960 + 10.0 / 3760,
                1e-6);
    EXPECT_TRUE(std::isnan(SupplyTolerance(TCalibration{}, TSupply::Vdd, 3300)))
        << "an empty calibration gives no window, so every supply check fails";
}

} // namespace
