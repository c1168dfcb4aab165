/*
 * Builds each event in two steps: Stamped fills in the time, kind and programmer, then the caller
 * adds its text or reading and emits it.
 */
#include "ui/EventFeed.h"

TEventFeed::TEventFeed(QObject* parent)
    : QObject(parent), clock_([] { return std::chrono::system_clock::now(); }) {}

TTesterEvent TEventFeed::Stamped(TEventKind kind) const {
    TTesterEvent event;
    event.time = clock_();
    event.kind = kind;
    // Until a source is set the event keeps its default programmer; calling an empty std::function
    // would throw.
    if (programmer_)
        event.programmer = programmer_();
    return event;
}

void TEventFeed::Tell(TEventKind kind, const QString& text) {
    TTesterEvent event = Stamped(kind);
    event.text = text;
    emit Happened(event);
}

void TEventFeed::TellReading(const TStatusReply& status, const TCalibration& calibration,
                             const std::string& serial) {
    TTesterEvent event = Stamped(TEventKind::Reading);
    // The reading takes the event's own time, so both carry the same moment.
    event.reading = MakeReading(status, calibration, serial, LocalIsoTimestamp(event.time));
    emit Happened(event);
}

QString EventLine(const TTesterEvent& event) {
    return QString::fromStdString(
        EventLogLine(event.time, event.programmer.toStdString(), event.text.toStdString()));
}
