/*
 * Writes the feed's readings to a CSV file, one row each, between Start and Stop. Take hears every
 * event but acts only while the file is open, so the open file is itself the sign that a recording
 * runs.
 */
#include "ui/ReadingRecorder.h"

TReadingRecorder::TReadingRecorder(TEventFeed& feed, QObject* parent)
    : QObject(parent), feed_(feed) {
    connect(&feed, &TEventFeed::Happened, this, &TReadingRecorder::Take);
}

bool TReadingRecorder::Start(const std::string& path) {
    // Ends a running recording first, while path_ and rows_ still describe it for the closing
    // note.
    Stop();
    path_ = path;
    rows_ = 0;
    if (!file_.Open(path, TLineFile::TMode::Replace) || !file_.WriteLine(ReadingCsvHeader())) {
        // The header may fail with the file already open; left open, it would let Take add rows.
        file_.Close();
        feed_.Tell(TEventKind::Note, QStringLiteral("recording not started: %1")
                                         .arg(QString::fromStdString(file_.Error())));
        return false;
    }
    feed_.Tell(TEventKind::Note,
               QStringLiteral("recording readings to %1").arg(QString::fromStdString(path)));
    return true;
}

void TReadingRecorder::Stop() {
    if (!file_.IsOpen())
        return;
    file_.Close();
    feed_.Tell(TEventKind::Note, QStringLiteral("recording stopped: %1 rows in %2")
                                     .arg(rows_)
                                     .arg(QString::fromStdString(path_)));
}

void TReadingRecorder::Take(const TTesterEvent& event) {
    if (!file_.IsOpen() || !event.reading)
        return;
    if (file_.WriteLine(ReadingCsvRow(*event.reading))) {
        ++rows_;
        return;
    }
    // Closed before anyone is told, so a subscriber that calls Stop in answer causes no second
    // note.
    file_.Close();
    const QString text =
        QStringLiteral("Recording stopped: cannot write %1. The file keeps the header and the "
                       "%2 rows written before.")
            .arg(QString::fromStdString(file_.Error()))
            .arg(rows_);
    feed_.Tell(TEventKind::Note, text);
    emit Failed(text);
}
