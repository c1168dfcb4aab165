/*
 * Installs an event filter on the whole application that waits for the first exposed window,
 * prints one time to standard error from a queued call and then deletes itself.
 */
#include "ui/app/ShownReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

class TFirstExposeFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose)
            return false;
        const auto* window = qobject_cast<QWindow*>(watched);
        // An expose event also comes when a window stops being visible, so the event type alone is
        // not enough.
        if (!window || !window->isExposed())
            return false;
        // Removed at the first match, so a later exposure can't queue a second report.
        QCoreApplication::instance()->removeEventFilter(this);
        // Queued, so the time is taken once this exposure has been painted and flushed.
        QMetaObject::invokeMethod(this, &TFirstExposeFilter::Report, Qt::QueuedConnection);
        return false;
    }

private:
    void Report() {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "shown %lld\n",
                     static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
        std::fflush(stderr);
        deleteLater();
    }
};

} // namespace

void ReportFirstShowWhenAsked(QCoreApplication& app) {
    // An empty value counts as set.
    if (qEnvironmentVariableIsSet("ZORVA_REPORT_SHOWN"))
        app.installEventFilter(new TFirstExposeFilter(&app));
}
