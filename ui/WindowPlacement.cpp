#include "ui/WindowPlacement.h"

#include <algorithm>

namespace {

int PlaceOnAxis(int wanted, int length, int areaStart, int areaLength) {
    return std::max(areaStart, std::min(wanted, areaStart + areaLength - length));
}

} // namespace

QPoint PlaceOnScreen(QPoint wanted, QSize window, QRect available) {
    return {PlaceOnAxis(wanted.x(), window.width(), available.x(), available.width()),
            PlaceOnAxis(wanted.y(), window.height(), available.y(), available.height())};
}
