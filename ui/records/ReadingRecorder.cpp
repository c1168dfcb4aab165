/*
 * Turns the feed's events into rows of a file as they happen, from Start until Stop, a failed
 * write or the loss of the file. format_ decides which of the two file objects is in use: empty
 * means file_ with CSV, a value means recording_. Take handles each event: it filters, checks that
 * the file is still there, writes and counts. Close leaves format_, path_ and rows_ as they were,
 * because the messages made after it still read them.
 */
#include "ui/records/ReadingRecorder.h"

#include "link/RecordingReader.h"

#include <QTimer>

namespace {
// A file deleted or moved away while no readings come (no programmer) is found this soon.
constexpr int kVanishedCheckMs = 1000;
} // namespace

TReadingRecorder::TReadingRecorder(TEventFeed& feed, QObject* parent)
    : QObject(parent), feed_(feed), vanishedCheck_(new QTimer(this)) {
    connect(&feed, &TEventFeed::Happened, this, &TReadingRecorder::Take);
    vanishedCheck_->setInterval(kVanishedCheckMs);
    connect(vanishedCheck_, &QTimer::timeout, this, &TReadingRecorder::StopIfVanished);
}

bool TReadingRecorder::IsRecording() const {
    return format_ ? recording_.IsOpen() : file_.IsOpen();
}

const std::string& TReadingRecorder::Error() const {
    return format_ ? recording_.Error() : file_.Error();
}

bool TReadingRecorder::Start(const std::string& path, const TSrOptions& srOptions) {
    // Must come before the fields change: Stop picks the file to close by the old format_ and
    // names the old path_ and rows_ in its note.
    Stop();
    path_ = path;
    rows_ = 0;
    const std::optional<TRecordingKind> kind = RecordingKindOfPath(path);
    format_.reset();
    if (kind == TRecordingKind::Sr || kind == TRecordingKind::Vcd)
        format_ = kind == TRecordingKind::Sr ? TRecordingFormat::Sr : TRecordingFormat::Vcd;
    const bool opened =
        format_ ? recording_.Open(path, *format_, PinLetterChannels(), UnixMs(feed_.Now()),
                                  srOptions)
                : file_.Open(path, TLineFile::TMode::Replace) &&
                      file_.WriteLine(ReadingCsvHeader());
    if (!opened) {
        // Error() is asked after this, so closing must leave the error text in place.
        Close();
        feed_.Tell(TEventKind::Note, QStringLiteral("recording not started: %1")
                                         .arg(QString::fromStdString(Error())));
        return false;
    }
    vanishedCheck_->start();
    feed_.Tell(TEventKind::Note,
               QStringLiteral("recording readings to %1").arg(QString::fromStdString(path)));
    return true;
}

void TReadingRecorder::Stop() {
    if (!IsRecording())
        return;
    // Looked at before closing, so that a file that has gone is reported as a failure and not as a
    // normal stop with its count of rows.
    if (StopIfVanished())
        return;
    Close();
    // Asked after Close, so that an error met while closing the recording is reported too.
    if (format_ && !recording_.Error().empty()) {
        Fail(QString::fromStdString(recording_.Error()),
             QStringLiteral("The file keeps what its last checkpoint held."));
        return;
    }
    feed_.Tell(TEventKind::Note, QStringLiteral("recording stopped: %1 rows in %2")
                                     .arg(rows_)
                                     .arg(QString::fromStdString(path_)));
}

void TReadingRecorder::Take(const TTesterEvent& event) {
    if (!IsRecording())
        return;
    // An event without a reading passes only when a format is set and it is a change by the
    // operator or an automatic one. CSV takes nothing but readings, which is what lets Write
    // dereference event.reading there without a check.
    if (!event.reading && (!format_ || (event.kind != TEventKind::OperatorChange &&
                                        event.kind != TEventKind::AutomaticChange)))
        return;
    // Rows written into a file that has no name any more are lost.
    if (StopIfVanished())
        return;
    if (Write(event)) {
        // Counted after the write has succeeded: if the 42nd row fails, the message speaks of the
        // 41 before it.
        ++rows_;
        return;
    }
    Close();
    Fail(QString::fromStdString(Error()), WhatTheFileKeeps());
}

// A session file holds what its last checkpoint wrote, not every reading taken since.
QString TReadingRecorder::WhatTheFileKeeps() const {
    if (!format_)
        return QStringLiteral("The file keeps the header and the %1 rows written before.").arg(rows_);
    if (*format_ == TRecordingFormat::Vcd)
        return QStringLiteral("The file keeps the %1 readings and events written before.").arg(rows_);
    // Whole seconds, rounded down: 59,900 ms gives 59.
    const int64_t keptSeconds = recording_.CheckpointedMs() / 1000;
    if (recording_.CheckpointedMs() == 0)
        return QStringLiteral("The file holds no readings: its first checkpoint could not be "
                              "written.");
    return QStringLiteral("The file keeps the first %1 s of the recording, up to its last "
                          "checkpoint.")
        .arg(keptSeconds);
}

bool TReadingRecorder::Write(const TTesterEvent& event) {
    if (!format_)
        return file_.WriteLine(ReadingCsvRow(*event.reading));
    const int64_t time = UnixMs(event.time);
    if (!event.reading)
        return recording_.AddEvent({time, TRecordingEvent::TKind::Change, event.text.toStdString()});
    // A reading that gives no sample is tried as a fault event. One that gives neither writes
    // nothing and still returns true, since false would make Take end the recording.
    if (const auto sample = SampleOfReading(time, *event.reading, event.state))
        return recording_.Add(*sample);
    if (const auto fault = FaultEventOfReading(time, *event.reading))
        return recording_.AddEvent(*fault);
    return true;
}

bool TReadingRecorder::StopIfVanished() {
    const std::string vanished = format_ ? recording_.Vanished() : file_.Vanished();
    if (vanished.empty())
        return false;
    // Comes before Fail, so that a slot connected to Failed runs when the file is already closed.
    Close();
    const QString path = QString::fromStdString(path_);
    Fail(path + QStringLiteral(": ") + QString::fromStdString(vanished),
         vanished == "the file was deleted"
             ? QStringLiteral("No file holds the %1 rows written.").arg(rows_)
             : QStringLiteral("%1 holds none of the %2 rows written; they went with the file "
                              "that was moved away.")
                   .arg(path)
                   .arg(rows_));
    return true;
}

void TReadingRecorder::Close() {
    vanishedCheck_->stop();
    file_.Close();
    // The recording is closed just when it is open, and takes the feed's present time as its end.
    if (format_ && recording_.IsOpen())
        recording_.Close(UnixMs(feed_.Now()));
}

void TReadingRecorder::Fail(const QString& what, const QString& whereTheRowsAre) {
    const QString text =
        QStringLiteral("Recording stopped: cannot write %1. %2").arg(what, whereTheRowsAre);
    feed_.Tell(TEventKind::Note, text);
    emit Failed(text);
}
