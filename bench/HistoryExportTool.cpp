// Exports ten minutes of the busy, made-up readings the History benchmarks use (the History
// window filled off-screen, then File > Export history...'s code), for a picture of it in
// another tool (tools/recording_screenshot.sh).
// Usage: bench_history_export FILE.sr|FILE.vcd|FILE.csv
#include "HistoryFeed.h"

#include "link/RecordingSample.h"
#include "ui/records/HistoryExport.h"
#include "ui/history/HistoryWindow.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_history_export FILE.sr|FILE.vcd|FILE.csv\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    THistoryWindow window;
    FeedTenMinutes(window, QDateTime::currentMSecsSinceEpoch());
    const std::string error =
        ExportHistory(window.History(), argv[1], PinLetterChannels(), "A6041234");
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "%zu samples, %zu markers exported to %s\n",
                 window.History().Samples().size(), window.History().Markers().size(), argv[1]);
    return 0;
}
