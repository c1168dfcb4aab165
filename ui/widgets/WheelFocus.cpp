/*
 * Keeps the mouse wheel from changing spin boxes and combo boxes without the focus, through one
 * event filter owned by the window and installed on those that exist at the call.
 */
#include "ui/widgets/WheelFocus.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace {

class TUnfocusedWheelFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->hasFocus())
            return false;
        // Ignored, the event goes on to the parent, such as a scroll area; true keeps it from the
        // widget.
        event->ignore();
        return true;
    }
};

} // namespace

void TakeWheelOnlyWhenFocused(QWidget& window) {
    auto* filter = new TUnfocusedWheelFilter(&window);
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(widget) && !qobject_cast<QComboBox*>(widget))
            continue;
        // StrongFocus leaves out focus by wheel, which would otherwise get past the filter.
        widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(filter);
    }
}
