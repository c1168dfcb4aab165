#pragma once
// The self-test run in a session, for the selftest command and the shell: progress on
// standard error, Ctrl-C or SIGTERM as the cancel, and the JSON report.
#include "cli/Session.h"
#include "link/Json.h"
#include "link/QuitSignals.h"
#include "link/SelfTest.h"

#include <string>

struct TSelfTestOutcome {
    TSelfTestResult result;
    TJson report;
};

TSelfTestOutcome RunSelfTestInSession(TCliSession& session, const TQuitSignalPipe& signals);
const char* TesterVersion();
