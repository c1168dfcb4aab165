// The tester as zorva-tester starts it (the bridge library found on the library path),
// and with --history also the History window next to it, filled with ten minutes of
// readings and fed one more at every poll of the window's own timer, in the poller's
// place until the window feeds it itself.
// Usage: bench_history_tester [--history [span-ms]]
#include "HistoryFeed.h"

#include "resources/FpgaImage.h"
#include "ui/HistoryWindow.h"
#include "ui/QuitSignals.h"
#include "ui/ShownReport.h"
#include "ui/TForm1.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    const bool withHistory = argc > 1 && std::strcmp(argv[1], "--history") == 0;
    const int64_t spanMs = argc > 2 ? std::atoll(argv[2]) : kHistorySpansMs.back();
    QApplication app(argc, argv);
    RegisterFpgaImage();
    ReportFirstShowWhenAsked(app);
    std::unique_ptr<THistoryWindow> history;
    TQuitSignals quitSignals([&history] {
        if (history)
            history->close();
        if (Form1)
            Form1->close();
    });
    std::unique_ptr<TForm1> form(CreateForm1());
    int64_t fed = 0;
    if (withHistory) {
        history = std::make_unique<THistoryWindow>();
        while (history->SpanMs() < spanMs && history->ZoomOut()) {
        }
        while (history->SpanMs() > spanMs && history->ZoomIn()) {
        }
        FeedTenMinutes(*history, QDateTime::currentMSecsSinceEpoch());
        int64_t poll = kHistoryKeptMs / kFeedPollMs;
        // Connected after the window's own handler: each tick's reading follows its poll.
        QObject::connect(form->Timer1, &QTimer::timeout, history.get(), [&] {
            Feed(*history, poll++, QDateTime::currentMSecsSinceEpoch());
            ++fed;
        });
        history->move(20, 500);
        history->show();
    }
    form->show();
    if (history)
        std::fprintf(stderr, "history window: %zu samples, %zu markers, span %lld ms\n",
                     history->History().Samples().size(), history->History().Markers().size(),
                     static_cast<long long>(history->SpanMs()));
    const int result = app.exec();
    if (history)
        std::fprintf(stderr, "history window fed %lld readings\n", static_cast<long long>(fed));
    ReleaseBridgeLibraryAtExit(form->Programmer());
    return result;
}
