#pragma once
// The event log's own window (View -> Event log): the log's lines, newest last,
// selectable; Ctrl+C copies the selected lines, Ctrl+A selects them all.
#include <QWidget>

class QLabel;
class QListWidget;
class TEventLog;

class TEventLogWindow : public QWidget {
    Q_OBJECT

public:
    TEventLogWindow(const TEventLog& log, QWidget* parent);

    QListWidget* List() const { return list_; }
    // The selected lines, in the log's order, one per line.
    QString SelectedText() const;
    void CopySelection() const;

private:
    void Append(const QString& line);

    QListWidget* list_;
};
