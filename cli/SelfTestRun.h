#pragma once
// The self-test run in a session, for the selftest command and the shell: progress on
// standard error, Ctrl-C or SIGTERM as the cancel, and the JSON report.
#include "cli/Session.h"
#include "cli/SignalPipe.h"
#include "link/SelfTest.h"

#include <string>

struct TSelfTestOutcome {
    TSelfTestResult result;
    std::string json;
};

TSelfTestOutcome RunSelfTestInSession(TCliSession& session, const TSignalPipe& signals);
const char* TesterVersion();
