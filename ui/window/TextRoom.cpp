#include "ui/window/TextRoom.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// A text that would run into its neighbour is set smaller instead, down to this share
// of its size.
constexpr double kSmallestFontShare = 0.7;

QStringList LabelTexts(const QLabel& label) {
    QStringList texts = label.property("layoutTexts").toStringList();
    texts << label.text();
    return texts;
}

bool HasCaption(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return !LabelTexts(*label).join(QString()).isEmpty();
    return (qobject_cast<const QCheckBox*>(&widget) || qobject_cast<const QRadioButton*>(&widget)) &&
           !widget.property("text").toString().isEmpty();
}

QSize NeededSize(const QWidget& widget) {
    const auto* label = qobject_cast<const QLabel*>(&widget);
    if (!label)
        return widget.sizeHint();
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& text : LabelTexts(*label))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return {widest, metrics.height()};
}

// How far the widget may reach: up to the nearest sibling beside it (one that shares
// some of its rows), less the margin. Without one it may reach as far as it needs, and
// its parent grows.
std::optional<int> Room(const QWidget& widget, int marginPx) {
    std::optional<int> room;
    for (const QWidget* sibling :
         widget.parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const bool beside = sibling->y() < widget.y() + widget.height() &&
                            widget.y() < sibling->y() + sibling->height();
        if (sibling != &widget && sibling->x() > widget.x() && beside)
            room = std::min(room.value_or(std::numeric_limits<int>::max()),
                            sibling->x() - widget.x() - marginPx);
    }
    return room;
}

int FitCaption(QWidget& widget, int marginPx) {
    const std::optional<int> room = Room(widget, marginPx);
    QFont font = widget.font();
    const int smallest = static_cast<int>(font.pixelSize() * kSmallestFontShare);
    while (room && NeededSize(widget).width() > *room && font.pixelSize() > smallest) {
        font.setPixelSize(font.pixelSize() - 1);
        widget.setFont(font);
    }
    const QSize needed = NeededSize(widget);
    widget.resize(widget.size().expandedTo(needed));
    return needed.width();
}

int FitChildren(QWidget& parent, int marginPx);

// The width the widget's contents need from its left edge.
int Fit(QWidget& widget, int marginPx) {
    if (HasCaption(widget))
        return FitCaption(widget, marginPx);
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
