#include "ui/records/ReadingRecorder.h"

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

bool TReadingRecorder::Start(const std::string& path) {
    Stop();
    path_ = path;
    rows_ = 0;
    if (!file_.Open(path, TLineFile::TMode::Replace) || !file_.WriteLine(ReadingCsvHeader())) {
        file_.Close();
        feed_.Tell(TEventKind::Note, QStringLiteral("recording not started: %1")
                                         .arg(QString::fromStdString(file_.Error())));
        return false;
    }
    vanishedCheck_->start();
    feed_.Tell(TEventKind::Note,
               QStringLiteral("recording readings to %1").arg(QString::fromStdString(path)));
    return true;
}

void TReadingRecorder::Stop() {
    if (!file_.IsOpen())
        return;
    if (StopIfVanished())
        return;
    Close();
    feed_.Tell(TEventKind::Note, QStringLiteral("recording stopped: %1 rows in %2")
                                     .arg(rows_)
                                     .arg(QString::fromStdString(path_)));
}

void TReadingRecorder::Take(const TTesterEvent& event) {
    if (!file_.IsOpen() || !event.reading)
        return;
    // Rows written into a file that has no name any more are lost.
    if (StopIfVanished())
        return;
    if (file_.WriteLine(ReadingCsvRow(*event.reading))) {
        ++rows_;
        return;
    }
    Close();
    Fail(QString::fromStdString(file_.Error()),
         QStringLiteral("The file keeps the header and the %1 rows written before.").arg(rows_));
}

bool TReadingRecorder::StopIfVanished() {
    const std::string vanished = file_.Vanished();
    if (vanished.empty())
        return false;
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
}

void TReadingRecorder::Fail(const QString& what, const QString& whereTheRowsAre) {
    const QString text =
        QStringLiteral("Recording stopped: cannot write %1. %2").arg(what, whereTheRowsAre);
    feed_.Tell(TEventKind::Note, text);
    emit Failed(text);
}
