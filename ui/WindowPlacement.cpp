/*
 * Moves a window onto the available part of its screen, each axis on its own, after shrinking one
 * that is too large.
 */
#include "ui/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

int PlaceOnAxis(int wanted, int length, int areaStart, int areaLength) {
    // The start edge wins: in an area of 0 to 800, length 300 wanted at 600 lands at 500, length
    // 900 at 0.
    return std::max(areaStart, std::min(wanted, areaStart + areaLength - length));
}

} // namespace

QPoint PlaceOnScreen(QPoint wanted, QSize window, QRect available) {
    return {PlaceOnAxis(wanted.x(), window.width(), available.x(), available.width()),
            PlaceOnAxis(wanted.y(), window.height(), available.y(), available.height())};
}

void KeepOnItsScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QSize decoration = window.frameGeometry().size() - window.size();
    window.resize(window.size().boundedTo(room.size() - decoration));
    window.move(PlaceOnScreen(window.pos(), window.size() + decoration, room));
}
