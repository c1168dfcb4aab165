#pragma once
// The event log: every event of the feed but the readings, one timestamped line each,
// kept for the log window and appended to the log file. A file that cannot be written
// never stops the tester: the log says so once, and the lines stay in the window.
#include "ui/eventlog/EventFeed.h"
#include "link/EventLogFile.h"

#include <QObject>
#include <QStringList>

#include <string>

// The window keeps the latest lines; the file keeps them all.
inline constexpr int kEventLogWindowLines = 10000;

class TEventLog : public QObject {
    Q_OBJECT

public:
    TEventLog(TEventFeed& feed, std::string filePath, QObject* parent = nullptr);

    const QStringList& Lines() const { return lines_; }
    const std::string& FilePath() const { return file_.Path(); }

signals:
    void LineAdded(const QString& line);

private:
    void Take(const TTesterEvent& event);
    void Add(const QString& line);

    TEventLogFile file_;
    QStringList lines_;
    bool fileFailureTold_ = false;
};
