#pragma once
// Records every status reply the window reads to a file the operator chose, in the format
// of the name's ending: a sigrok session file (.sr) or a VCD (.vcd), with the changes of
// settings and the faults as events, as zorva-cli monitor --format sr|vcd writes them; any
// other name gets a CSV row per reply (the columns of ReadingCsvHeader). Memory stays that
// of one chunk of the session file however long it runs. A row that cannot be written
// ends the recording; the file keeps everything before it, whole. So does a file deleted
// or moved away under the recording (looked for before each row, and every second): rows
// written on into it would be lost.
#include "ui/eventlog/EventFeed.h"
#include "link/LineFile.h"
#include "link/RecordingFile.h"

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
    // srOptions: how a session file is chunked and checkpointed.
    bool Start(const std::string& path, const TSrOptions& srOptions = LongRecordingSrOptions());
    void Stop();
    bool IsRecording() const;
    const std::string& Path() const { return path_; }
    // CSV rows, or the readings and events of a session file or VCD.
    int64_t RowsWritten() const { return rows_; }
    const std::string& Error() const;

signals:
    // A row could not be written and the recording has ended; the text says why and what
    // the file keeps.
    void Failed(const QString& text);

private:
    void Take(const TTesterEvent& event);
    bool Write(const TTesterEvent& event);
    QString WhatTheFileKeeps() const;
    // True when the file was gone and the recording has ended.
    bool StopIfVanished();
    void Close();
    void Fail(const QString& what, const QString& whereTheRowsAre);

    TEventFeed& feed_;
    TLineFile file_;
    std::optional<TRecordingFormat> format_; // nothing: CSV
    TRecordingFile recording_;
    QTimer* vanishedCheck_ = nullptr;
    std::string path_;
    int64_t rows_ = 0;
};
