#pragma once
// The self-test run on a command's bench, for the selftest command and the shell:
// progress on standard error, Ctrl-C or SIGTERM as the cancel, and the JSON report.
#include "cli/CliBench.h"
#include "link/Json.h"
#include "link/QuitSignals.h"
#include "link/SelfTester.h"

struct TSelfTestOutcome {
    TSelfTestResult result;
    TJson report;
};

TSelfTestOutcome RunSelfTestOnBench(TCliBench& held, const TQuitSignalPipe& signals);
