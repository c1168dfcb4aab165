#include "ui/eventlog/EventLog.h"

#include <cstdio>

TEventLog::TEventLog(TEventFeed& feed, std::string filePath, QObject* parent)
    : QObject(parent), file_(std::move(filePath)) {
    connect(&feed, &TEventFeed::Happened, this, &TEventLog::Take);
}

void TEventLog::Take(const TTesterEvent& event) {
    // Ten a second would bury what happened; the recorder keeps them.
    if (event.kind == TEventKind::Reading)
        return;
    const QString line = EventLine(event);
    Add(line);
    if (file_.Append(line.toStdString()) || fileFailureTold_)
        return;
    fileFailureTold_ = true;
    TTesterEvent failure = event;
    failure.kind = TEventKind::Note;
    failure.text = QString::fromStdString(EventLogUnwritableWords(file_.Error())) +
                   QStringLiteral("; events are kept in the Event log window only");
    Add(EventLine(failure));
    // Also where whoever started the tester looks: the window may never be opened.
    std::fprintf(stderr, "zorva-tester: %s\n", qPrintable(failure.text));
}

void TEventLog::Add(const QString& line) {
    lines_ << line;
    if (lines_.size() > kEventLogWindowLines)
        lines_.removeFirst();
    emit LineAdded(line);
}
