#pragma once
// The self-test's result for people (a table) and for programs (a JSON report).
#include "link/Json.h"
#include "link/SelfTester.h"

#include <cstdint>
#include <string>

// Who and what was tested, for the report's head.
struct TSelfTestContext {
    std::string testerVersion;
    std::string backend;
    std::string serial;        // "A6041234"
    uint32_t imageCrc32 = 0;
    std::string imageSource;   // "built in" or the file's path
    std::string time;          // ISO 8601 with the UTC offset
};

std::string VerdictName(TVerdict verdict); // "pass", "fail", "not run"
// A check's cells as the table shows them: "1.801 V" ("-" until measured) and
// "1.786 .. 1.814 V", "= 1", "<= 5.00 mA".
std::string SelfTestMeasuredText(const TSelfTestCheck& check);
std::string SelfTestLimitsText(const TSelfTestCheck& check);
std::string SelfTestTable(const TSelfTestResult& result);
TJson SelfTestReportJson(const TSelfTestResult& result, const TSelfTestContext& context);
// The same as one line of text.
std::string SelfTestJson(const TSelfTestResult& result, const TSelfTestContext& context);
// The JSON report into a file, whole or not at all: a failed save keeps the last report
// the file held. Empty when saved; otherwise the system's reason.
std::string SaveSelfTestReport(const std::string& path, const std::string& json);
