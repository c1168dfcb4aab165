#include "ui/EventFeed.h"

TEventFeed::TEventFeed(QObject* parent)
    : QObject(parent), clock_([] { return std::chrono::system_clock::now(); }) {}

void TEventFeed::Tell(TEventKind kind, const QString& text) {
    TTesterEvent event;
    event.time = clock_();
    event.kind = kind;
    event.text = text;
    emit Happened(event);
}

void TEventFeed::TellReading(const TStatusReply& status, const TCalibration& calibration,
                             const std::string& serial) {
    TTesterEvent event;
    event.time = clock_();
    event.kind = TEventKind::Reading;
    event.reading = MakeReading(status, calibration, serial, LocalIsoTimestamp(event.time));
    emit Happened(event);
}

QString EventLine(const TTesterEvent& event) {
    return QString::fromStdString(LocalIsoTimestamp(event.time)) + QStringLiteral("  ") +
           event.text;
}
