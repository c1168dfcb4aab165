#pragma once
// Spin edits and level lists change only under the operator's eye: a wheel turned over
// one that does not have the focus passes it by, and the wheel never gives it the focus
// (the usual practice of instrument UIs, where a scroll over the window must not move
// a supply or drive a pin).
class QWidget;

void TakeWheelOnlyWhenFocused(QWidget& window);
