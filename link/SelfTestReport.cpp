/*
 * Turns a finished self-test result into a text table, a JSON report and a saved file. The table
 * and the JSON both go through the checks in their stored order and take the number of decimals
 * from the check's unit, so they round alike. NaN stands for a missing value or bound throughout,
 * and the text helpers test for it before they format. Nothing here judges a check: verdicts and
 * the overall pass come ready from the result.
 */
#include "link/SelfTestReport.h"

#include "link/FixedText.h"
#include "platform/ReplaceFile.h"

#include <cmath>
#include <cstdio>

namespace {

// Volts to the millivolt, currents to the hundredth of a milliampere, counts whole.
int Decimals(const std::string& unit) {
    if (unit == "V")
        return 3;
    if (unit == "mA")
        return 2;
    return 0;
}

std::string ValueText(double value, const std::string& unit) {
    return std::isnan(value) ? "-" : FixedText(value, Decimals(unit));
}

std::string LimitsText(const TSelfTestCheck& check) {
    const bool low = !std::isnan(check.low);
    const bool high = !std::isnan(check.high);
    // Equal bounds mean one exact value is expected, so 1 and 1 with the unit "level" read "= 1"
    // and not "1 .. 1".
    if (low && high && check.low == check.high)
        return "= " + ValueText(check.low, check.unit);
    if (low && high)
        return ValueText(check.low, check.unit) + " .. " + ValueText(check.high, check.unit);
    if (high)
        return "<= " + ValueText(check.high, check.unit);
    return ">= " + ValueText(check.low, check.unit);
}

// Only physical units follow a number; levels, pins and counts stand alone.
std::string UnitSuffix(const TSelfTestCheck& check) {
    return check.unit == "V" || check.unit == "mA" ? " " + check.unit : "";
}

TJson CheckJson(const TSelfTestCheck& check) {
    const int decimals = Decimals(check.unit);
    TJson json{{"name", check.name},
               {"unit", check.unit},
               {"measured", JsonDecimal(check.measured, decimals)},
               {"low", JsonDecimal(check.low, decimals)},
               {"high", JsonDecimal(check.high, decimals)},
               {"verdict", VerdictName(check.verdict)}};
    // The key is left out when there is no note, so a reader of the JSON must treat it as
    // optional.
    if (!check.note.empty())
        json["note"] = check.note;
    return json;
}

} // namespace

std::string VerdictName(TVerdict verdict) {
    switch (verdict) {
    case TVerdict::Pass:
        return "pass";
    case TVerdict::Fail:
        return "fail";
    case TVerdict::Skipped:
        return "skipped";
    case TVerdict::NotRun:
        // Leaves the switch for the shared return below, which also covers a value outside the
        // enumerators.
        break;
    }
    return "not run";
}

std::string SelfTestMeasuredText(const TSelfTestCheck& check) {
    // NaN is tested here as well as in ValueText, because the suffix would otherwise turn an
    // unmeasured voltage into "- V".
    return std::isnan(check.measured) ? "-" : ValueText(check.measured, check.unit) + UnitSuffix(check);
}

std::string SelfTestLimitsText(const TSelfTestCheck& check) {
    // The unit is added once, after the whole range, and not after each bound.
    return LimitsText(check) + UnitSuffix(check);
}

std::string SelfTestTable(const TSelfTestResult& result) {
    std::string table;
    char line[200];
    std::snprintf(line, sizeof line, "%-22s %10s  %-22s %-8s %s\n", "check", "measured", "limits",
                  "verdict", "note");
    table += line;
    for (const TSelfTestCheck& check : result.checks) {
        // snprintf cuts a row at 199 characters. The newline is therefore not in the format but
        // added afterwards, so a row cut short by a long note still ends its line.
        std::snprintf(line, sizeof line, "%-22s %10s  %-22s %-8s %s", check.name.c_str(),
                      SelfTestMeasuredText(check).c_str(), SelfTestLimitsText(check).c_str(),
                      VerdictName(check.verdict).c_str(), check.note.c_str());
        std::string text = line;
        // With an empty note the padded verdict column would leave blanks at the end of the row.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        table += text + "\n";
    }
    if (!result.stopReason.empty())
        table += "stopped: " + result.stopReason + "\n";
    table += result.Passed() ? "self-test PASSED\n" : "self-test FAILED\n";
    return table;
}

TJson SelfTestReportJson(const TSelfTestResult& result, const TSelfTestContext& context) {
    TJson checks = TJson::array();
    for (const TSelfTestCheck& check : result.checks)
        checks.push_back(CheckJson(check));
    TJson json{{"tester_version", context.testerVersion},
               {"backend", context.backend},
               {"programmer_serial", context.serial},
               {"fpga_image_crc32", Crc32Text(context.imageCrc32)},
               {"fpga_image_source", context.imageSource},
               {"time", context.time},
               {"passed", result.Passed()},
               {"cancelled", result.cancelled}};
    // The key is present in every report: null when the run reached its end, otherwise the reason
    // it stopped.
    json["stopped"] = result.stopReason.empty() ? TJson(nullptr) : TJson(result.stopReason);
    json["checks"] = std::move(checks);
    return json;
}

std::string SelfTestJson(const TSelfTestResult& result, const TSelfTestContext& context) {
    return JsonText(SelfTestReportJson(result, context));
}

std::string SaveSelfTestReport(const std::string& path, const std::string& json) {
    // The newline belongs to the file only; SelfTestJson returns the text without one.
    return ReplaceFileWith(path, json + "\n");
}
