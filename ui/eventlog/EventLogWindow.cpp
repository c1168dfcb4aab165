/*
 * Shows the event log in a list that starts with the lines the log already holds and grows by a
 * row with each LineAdded signal. The key, the menu and the button all copy through CopySelection,
 * which puts the selected lines on the clipboard in the order of the list. Append holds the list
 * to the log's own limit and scrolls along only while the view is at its end.
 */
#include "ui/eventlog/EventLogWindow.h"

#include "ui/eventlog/EventLog.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize kStartSize{720, 360};

// The list's own Copy takes the current line alone; here Ctrl+C copies every selected
// line, also when the window's shortcut does not see the key (the window not active).
class TCopyKeyFilter : public QObject {
public:
    // The window is the filter's parent and destroys it with its other children.
    TCopyKeyFilter(TEventLogWindow& window) : QObject(&window), window_(window) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            !static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy))
            return false;
        window_.CopySelection();
        // True ends the key press here; passed on, it would let the list's own Copy replace the
        // clipboard with the current line.
        return true;
    }

private:
    TEventLogWindow& window_;
};

} // namespace

// Qt::Window makes this a window of its own although it has a parent, which still owns it.
TEventLogWindow::TEventLogWindow(const TEventLog& log, QWidget* parent)
    : QWidget(parent, Qt::Window), list_(new QListWidget(this)) {
    setObjectName(QStringLiteral("EventLogWindow"));
    setWindowTitle(QStringLiteral("Event log - ZORVA tester"));
    list_->setObjectName(QStringLiteral("EventLogList"));
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The list measures one row and uses that height for the others, which saves work with up to
    // kEventLogWindowLines rows.
    list_->setUniformItemSizes(true);
    list_->addItems(log.Lines());
    list_->scrollToBottom();
    list_->installEventFilter(new TCopyKeyFilter(*this));

    auto* copy = new QAction(QStringLiteral("Copy"), this);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut applies while this window or one of its children has the focus, not while the
    // parent window has it.
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, &TEventLogWindow::CopySelection);
    auto* selectAll = new QAction(QStringLiteral("Select all"), this);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QAction::triggered, list_, &QListWidget::selectAll);
    addAction(copy);
    addAction(selectAll);
    // The list builds its context menu from its own actions, so the two actions are added to it as
    // well as to the window.
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    list_->addAction(copy);
    list_->addAction(selectAll);

    auto* copyButton = new QPushButton(QStringLiteral("Copy"), this);
    copyButton->setToolTip(QStringLiteral("Copy the selected lines (Ctrl+C)"));
    connect(copyButton, &QPushButton::clicked, this, &TEventLogWindow::CopySelection);
    auto* selectAllButton = new QPushButton(QStringLiteral("Select all"), this);
    selectAllButton->setToolTip(QStringLiteral("Select every line (Ctrl+A)"));
    connect(selectAllButton, &QPushButton::clicked, list_, &QListWidget::selectAll);
    const QString path = QString::fromStdString(log.FilePath());
    auto* file = new QLabel(path.isEmpty() ? QStringLiteral("Not kept in a file")
                                           : QStringLiteral("Also kept in %1").arg(path),
                            this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    // The stretch gives the spare width to the label and keeps the buttons at the right.
    buttons->addWidget(file, 1);
    buttons->addWidget(selectAllButton);
    buttons->addWidget(copyButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addLayout(buttons);
    resize(kStartSize);

    // No event loop runs between the copying of the lines above and this connection, so no line is
    // missed or shown twice.
    connect(&log, &TEventLog::LineAdded, this, &TEventLogWindow::Append);
}

QString TEventLogWindow::SelectedText() const {
    // The selected items need not come in row order, so they are sorted: rows clicked as 7, 3, 5
    // are copied as 3, 5, 7.
    QList<QListWidgetItem*> items = list_->selectedItems();
    std::sort(items.begin(), items.end(), [this](QListWidgetItem* a, QListWidgetItem* b) {
        return list_->row(a) < list_->row(b);
    });
    QStringList lines;
    for (const QListWidgetItem* item : items)
        lines << item->text();
    return lines.join(u'\n');
}

void TEventLogWindow::CopySelection() const {
    // With nothing selected this replaces the clipboard's contents with an empty text.
    QGuiApplication::clipboard()->setText(SelectedText());
}

void TEventLogWindow::Append(const QString& line) {
    // Read before the line goes in, because a new row can raise the maximum and the view would no
    // longer seem to be at the end.
    const QScrollBar* bar = list_->verticalScrollBar();
    // Follows the newest line unless the operator has scrolled back to read.
    const bool atEnd = bar->value() == bar->maximum();
    list_->addItem(line);
    // takeItem only detaches the row, so it is deleted here. One row is enough for each added
    // line: the 10001st pushes out the oldest.
    if (list_->count() > kEventLogWindowLines)
        delete list_->takeItem(0);
    if (atEnd)
        list_->scrollToBottom();
}
