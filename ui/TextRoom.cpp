/*
 * Grows labels, check boxes, radio buttons and plain frames until their texts fit, and tells the
 * caller how wide the window must be to hold them. The walk goes depth first: a frame's children
 * are fitted before the frame, and each widget hands its needed width up to its parent. No widget
 * is moved, and the window itself keeps its size.
 */
#include "ui/TextRoom.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>

#include <algorithm>

namespace {

// The width the label's texts take, and its height grown to a line of its font.
int FitLabel(QLabel& label) {
    QStringList texts = label.property("layoutTexts").toStringList();
    texts << label.text();
    const QFontMetrics metrics(label.font());
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    label.resize(std::max(label.width(), widest), std::max(label.height(), metrics.height()));
    // The width of the texts, not of the label, so a label laid out wider than its texts asks for
    // no extra room.
    return widest;
}

int FitToHint(QWidget& widget, QSize hint) {
    widget.resize(widget.size().expandedTo(hint));
    return hint.width();
}

int FitChildren(QWidget& parent, int marginPx);

// The width the widget's contents need from its left edge.
int Fit(QWidget& widget, int marginPx) {
    if (auto* label = qobject_cast<QLabel*>(&widget))
        return FitLabel(*label);
    if ((qobject_cast<QCheckBox*>(&widget) || qobject_cast<QRadioButton*>(&widget)) &&
        !widget.property("text").toString().isEmpty())
        return FitToHint(widget, widget.sizeHint());
    // Compared by exact class, since a qobject_cast would also match QFrame's subclasses, such as
    // scroll areas, and resize their insides.
    if (widget.metaObject() == &QFrame::staticMetaObject && !widget.children().isEmpty()) {
        const int needed = FitChildren(widget, marginPx);
        widget.resize(std::max(widget.width(), needed), widget.height());
        return needed;
    }
    return widget.width();
}

int FitChildren(QWidget& parent, int marginPx) {
    int right = 0;
    for (QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, child->x() + Fit(*child, marginPx));
    int frame = 0;
    if (auto* frameWidget = qobject_cast<QFrame*>(&parent))
        frame = frameWidget->frameWidth();
    return right + frame + marginPx;
}

} // namespace

int MakeRoomForTexts(QWidget& window, int marginPx) {
    return std::max(window.width(), FitChildren(window, marginPx));
}
