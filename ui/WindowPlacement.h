#pragma once
// Where the window appears: at its design position when it fits there on the screen's
// available area, otherwise as near to it as it fits (from the top left corner of the
// area when it is larger than the area).
#include <QPoint>
#include <QRect>
#include <QSize>

QPoint PlaceOnScreen(QPoint wanted, QSize window, QRect available);

class QWidget;
// A top-level window larger than the available area of its screen shrinks to it, and moves
// as little as it takes to be wholly on it (a window sized in pixels at a large scale).
void KeepOnItsScreen(QWidget& window);
