#pragma once
// Records every status reply the window reads as a CSV row (the columns of
// ReadingCsvHeader, as zorva-cli monitor --format csv writes them) to a file the
// operator chose. A row that cannot be written ends the recording; the file keeps the
// header and every row before it, whole. So does a file deleted or moved away under the
// recording (looked for before each row, and every second): rows written on into it
// would be lost.
#include "ui/eventlog/EventFeed.h"
#include "link/LineFile.h"

#include <QObject>
class QTimer;
#include <QString>

#include <cstdint>
#include <string>

class TReadingRecorder : public QObject {
    Q_OBJECT

public:
    explicit TReadingRecorder(TEventFeed& feed, QObject* parent = nullptr);

    // Replaces the file with the header. False when it cannot be written (Error says why).
    bool Start(const std::string& path);
    void Stop();
    bool IsRecording() const { return file_.IsOpen(); }
    const std::string& Path() const { return path_; }
    int64_t RowsWritten() const { return rows_; }
    const std::string& Error() const { return file_.Error(); }

signals:
    // A row could not be written and the recording has ended; the text says why and what
    // the file keeps.
    void Failed(const QString& text);

private:
    void Take(const TTesterEvent& event);
    // True when the file was gone and the recording has ended.
    bool StopIfVanished();
    void Close();
    void Fail(const QString& what, const QString& whereTheRowsAre);

    TEventFeed& feed_;
    TLineFile file_;
    QTimer* vanishedCheck_ = nullptr;
    std::string path_;
    int64_t rows_ = 0;
};
