#pragma once
// For start-up measurements: with ZORVA_REPORT_SHOWN set in the environment, the
// program writes "shown <ns>" to standard error, the CLOCK_MONOTONIC time at which
// its first window had been exposed and painted. Without the variable nothing is
// installed and nothing changes.
class QCoreApplication;

void ReportFirstShowWhenAsked(QCoreApplication& app);
