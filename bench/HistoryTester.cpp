// The tester as zorva-tester starts it (the bridge library found on the library path),
// and with --history with its History window open next to it, filled with ten busy
// minutes of readings and then fed by the tester's own poller.
// Usage: bench_history_tester [--history [span-ms]]
#include "HistoryFeed.h"

#include "ui/history/HistoryWindow.h"
#include "ui/app/QuitSignals.h"
#include "ui/app/ShownReport.h"
#include "ui/window/TForm1.h"

#include <QApplication>
#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    const bool withHistory = argc > 1 && std::strcmp(argv[1], "--history") == 0;
    const int64_t spanMs = argc > 2 ? std::atoll(argv[2]) : kHistorySpansMs.back();
    QApplication app(argc, argv);
    ReportFirstShowWhenAsked(app);
    TQuitSignals quitSignals([] {
        if (Form1)
            Form1->close();
    });
    std::unique_ptr<TForm1> form(CreateForm1());
    long long fed = 0;
    QObject::connect(&form->Events(), &TEventFeed::Happened, &app, [&fed](const TTesterEvent& event) {
        fed += event.kind == TEventKind::Reading;
    });
    if (withHistory) {
        THistoryWindow& history = *form->ShowHistory();
        while (history.SpanMs() < spanMs && history.ZoomOut()) {
        }
        while (history.SpanMs() > spanMs && history.ZoomIn()) {
        }
        // The poller has not read yet: its replies follow the ten minutes.
        FeedTenMinutes(history, QDateTime::currentMSecsSinceEpoch());
        history.move(20, 500);
        std::fprintf(stderr, "history window: %zu samples, %zu markers, span %lld ms\n",
                     history.History().Samples().size(), history.History().Markers().size(),
                     static_cast<long long>(history.SpanMs()));
    }
    form->show();
    const int result = app.exec();
    if (withHistory)
        std::fprintf(stderr, "history window fed %lld readings\n", fed);
    CloseAtExit(form->Programmer());
    return result;
}
