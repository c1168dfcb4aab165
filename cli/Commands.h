/*
 * Four of these entry points take the quit-signal pipe by reference, so it must outlive the call;
 * the other three work from the parsed options alone.
 */
#pragma once
// The commands of zorva-cli; each returns the process's exit code.
#include "cli/Options.h"

class TQuitSignalPipe;

int RunList(const TCliOptions& options);
int RunMonitor(const TCliOptions& options, const TQuitSignalPipe& signals);
int RunShell(const TCliOptions& options, const TQuitSignalPipe& signals);
int RunSelfTestCommand(const TCliOptions& options, const TQuitSignalPipe& signals);
int PrintVersion(const TCliOptions& options);
int RunSetupCheck(const TCliOptions& options);
int RunServe(const TCliOptions& options, const TQuitSignalPipe& signals);
