// The tester's memory over a long session with its History window open: the window's
// own poller reads the simulated programmer as fast as the event loop turns, while the
// clock the window stamps its events with moves 100 ms a poll, so an hour of polls
// passes in well under a minute. Resident memory once the History holds its ten
// minutes, against resident memory after sixty.
// Usage: bench_history_memory [simulated minutes (60)]
#include "BenchReport.h"
#include "ConnectedForm.h"

#include "ui/eventlog/EventLog.h"
#include "ui/history/HistoryWindow.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kPollsPerMinute = 600; // the tester's 100 ms poll
constexpr int kFullMinutes = 10;     // what the History keeps

// Resident memory now, from /proc/self/statm.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

} // namespace

int main(int argc, char* argv[]) {
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    if (minutes <= kFullMinutes)
        Fail("the run must be longer than the History's ten minutes");
    UseOffscreenUnlessDisplayed();
    QApplication app(argc, argv);
    TConnectedForm connected;
    TForm1& form = connected.Form();
    // Simulated time: each reading 100 ms after the one before.
    const auto start = std::chrono::system_clock::now();
    long long readings = 0;
    form.Events().SetClock([&] { return start + std::chrono::milliseconds(readings * 100); });
    THistoryWindow* history = form.ShowHistory();
    // Operator changes now and then, as markers (a supply switched each simulated minute).
    double atTen = 0;
    double atEnd = 0;
    QObject::connect(&form.Events(), &TEventFeed::Happened, &app, [&](const TTesterEvent& event) {
        if (event.kind != TEventKind::Reading)
            return;
        ++readings;
        if (readings % kPollsPerMinute == 0)
            form.ui.CheckVDD->click();
        if (readings == static_cast<long long>(kFullMinutes) * kPollsPerMinute)
            atTen = ResidentMiB();
        if (readings == static_cast<long long>(minutes) * kPollsPerMinute) {
            atEnd = ResidentMiB();
            app.quit();
        }
    });
    form.Timer1->setInterval(0);
    app.exec();
    connected.RequirePolling("at the end");
    std::fprintf(stderr, "%lld readings; History holds %zu samples, %zu markers; event log %lld lines\n",
                 readings, history->History().Samples().size(), history->History().Markers().size(),
                 static_cast<long long>(form.EventLog().Lines().size()));
    const bool met = PrintResult({"History open: resident memory at " + std::to_string(minutes) +
                                      " / at 10 simulated minutes",
                                  Figure(atEnd, 1, "MiB"), Figure(atTen, 1, "MiB"), atEnd / atTen,
                                  TGoal::AtMost, 1.02});
    return ExitStatus(met);
}
