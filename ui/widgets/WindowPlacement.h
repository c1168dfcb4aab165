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

// The window manager's frame (title bar, borders) is known only once a window is shown;
// until then a window placed by its own size ends up with its title bar off the screen.
// From now on, whenever the window is shown, it is moved, once its frame is known, as
// little as it takes for the frame to be wholly on the screen's available area.
void KeepFrameOnItsScreen(QWidget& window);

// A slot of its own for each tester window running on this machine and user: 0 for the
// first, 1 for the second... Held while the owner lives (a lock file in the user's
// runtime directory), so two testers started side by side do not open at the same place.
class TWindowSlot {
public:
    TWindowSlot();
    ~TWindowSlot();
    TWindowSlot(const TWindowSlot&) = delete;
    TWindowSlot& operator=(const TWindowSlot&) = delete;
    int Number() const { return number_; }

private:
    int fd_ = -1;
    int number_ = 0;
};
