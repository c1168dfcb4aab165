/*
 * Hands each message first to the listeners and then to one replaceable function, by default a
 * modal box. The open boxes, their parent window and the ended flag are shared state in function
 * statics without a lock, so the calls belong on the GUI thread. Each box runs its own event loop,
 * so boxes can nest; ending them makes those loops return and sends later messages to standard
 * error.
 */
#include "ui/dialogs/MessageBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

struct TBoxes {
    // Turns null when the window is destroyed, so a later box has no parent instead of a dangling
    // one.
    QPointer<QWidget> window;
    std::vector<QMessageBox*> open; // innermost last
    bool ended = false;
};

TBoxes& Boxes() {
    static TBoxes boxes;
    return boxes;
}

void ShowModalBox(const QString& text) {
    TBoxes& boxes = Boxes();
    if (boxes.ended) {
        std::fprintf(stderr, "zorva-tester: %s\n", qPrintable(text));
        return;
    }
    QWidget* window = boxes.window;
    const QString title = QLatin1String(kMessageBoxTitle);
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, window);
    // A short text makes a box narrower than its title, which the window manager then cuts.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(MessageBoxTitleRoom(title), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // The box lives in this stack frame and may be listed only while exec runs. A message raised
    // inside that loop adds its own box behind this one.
    boxes.open.push_back(&box);
    box.exec();
    boxes.open.erase(std::find(boxes.open.begin(), boxes.open.end(), &box));
}

struct TListener {
    const void* owner;
    std::function<void(const QString&)> listen;
};

std::vector<TListener>& Listeners() {
    static std::vector<TListener> listeners;
    return listeners;
}

std::function<void(const QString&)>& MessageFunction() {
    static std::function<void(const QString&)> show = ShowModalBox;
    return show;
}

} // namespace

// A title 100 pixels wide in a face 20 pixels high asks for 100 + 5 * 20 = 200 pixels.
int MessageBoxTitleRoom(const QString& title) {
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.25);
    const QFontMetrics metrics(font);
    // Room for the frame's icon and buttons too.
    return metrics.horizontalAdvance(title) + 5 * metrics.height();
}

void ShowMessage(const QString& text) {
    // A copy: a listener may add or remove listeners.
    const std::vector<TListener> listeners = Listeners();
    for (const TListener& listener : listeners)
        listener.listen(text);
    MessageFunction()(text);
}

void AddMessageListener(const void* owner, std::function<void(const QString&)> listen) {
    // Adding again replaces the owner's listener, so it does not hear a message twice.
    RemoveMessageListener(owner);
    Listeners().push_back({owner, std::move(listen)});
}

void RemoveMessageListener(const void* owner) {
    std::erase_if(Listeners(), [owner](const TListener& l) { return l.owner == owner; });
}

std::function<void(const QString&)> SetMessageFunction(std::function<void(const QString&)> show) {
    // An empty function is never stored, so ShowMessage can call what it finds without a check.
    return std::exchange(MessageFunction(), show ? std::move(show) : ShowModalBox);
}

void SetMessageWindow(QWidget* window) {
    Boxes().window = window;
}

void EndMessageBoxes() {
    TBoxes& boxes = Boxes();
    // Set before the boxes end, so a message raised while they close opens no new box.
    boxes.ended = true;
    // The list does not change during this walk: each box is taken off only after its exec has
    // returned.
    for (QMessageBox* box : boxes.open)
        box->done(QMessageBox::Ok);
}

void ResumeMessageBoxes() {
    Boxes().ended = false;
}
