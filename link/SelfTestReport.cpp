#include "link/SelfTestReport.h"

#include "link/JsonText.h"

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

std::string CheckJson(const TSelfTestCheck& check) {
    const int decimals = Decimals(check.unit);
    TJsonObject json;
    json.String("name", check.name)
        .String("unit", check.unit)
        .Number("measured", check.measured, decimals)
        .Number("low", check.low, decimals)
        .Number("high", check.high, decimals)
        .String("verdict", VerdictName(check.verdict));
    if (!check.note.empty())
        json.String("note", check.note);
    return json.Text();
}

} // namespace

std::string VerdictName(TVerdict verdict) {
    switch (verdict) {
    case TVerdict::Pass:
        return "pass";
    case TVerdict::Fail:
        return "fail";
    case TVerdict::NotRun:
        break;
    }
    return "not run";
}

std::string SelfTestMeasuredText(const TSelfTestCheck& check) {
    return std::isnan(check.measured) ? "-" : ValueText(check.measured, check.unit) + UnitSuffix(check);
}

std::string SelfTestLimitsText(const TSelfTestCheck& check) {
    return LimitsText(check) + UnitSuffix(check);
}

std::string SelfTestTable(const TSelfTestResult& result) {
    std::string table;
    char line[200];
    std::snprintf(line, sizeof line, "%-22s %10s  %-22s %-8s %s\n", "check", "measured", "limits",
                  "verdict", "note");
    table += line;
    for (const TSelfTestCheck& check : result.checks) {
        std::snprintf(line, sizeof line, "%-22s %10s  %-22s %-8s %s", check.name.c_str(),
                      SelfTestMeasuredText(check).c_str(), SelfTestLimitsText(check).c_str(),
                      VerdictName(check.verdict).c_str(), check.note.c_str());
        std::string text = line;
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        table += text + "\n";
    }
    if (!result.stopReason.empty())
        table += "stopped: " + result.stopReason + "\n";
    table += result.Passed() ? "self-test PASSED\n" : "self-test FAILED\n";
    return table;
}

std::string SelfTestJson(const TSelfTestResult& result, const TSelfTestContext& context) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08X", context.imageCrc32);
    std::string checks = "[";
    for (const TSelfTestCheck& check : result.checks)
        checks += (checks.size() > 1 ? "," : "") + CheckJson(check);
    checks += "]";
    TJsonObject json;
    json.String("tester_version", context.testerVersion)
        .String("backend", context.backend)
        .String("programmer_serial", context.serial)
        .String("fpga_image_crc32", crc)
        .String("fpga_image_source", context.imageSource)
        .String("time", context.time)
        .Bool("passed", result.Passed())
        .Bool("cancelled", result.cancelled);
    if (result.stopReason.empty())
        json.Null("stopped");
    else
        json.String("stopped", result.stopReason);
    return json.Raw("checks", checks).Text();
}
