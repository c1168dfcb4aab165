/*
 * Checks two ways of keeping a window on its screen. PlaceOnScreen is given plain rectangles and
 * returns a position, tested against fixed numbers; KeepOnItsScreen moves and shrinks a real
 * widget, tested against the screen the test runs on.
 */
#include "ui/widgets/WindowPlacement.h"

#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(UiWindowPlacement, DesignPositionWhenItFitsElseTheNearestThatFits) {
    struct TCase {
        const char* what;
        QSize window;
        QRect available;
        QPoint expected;
    };
    const QPoint design(463, 251);
    // Where the window does not fit at the design position, it moves back just far enough: 941 -
    // 479 = 462. Where it is larger than the area, it starts at the area's top left corner, so its
    // title stays reachable.
    const TCase cases[] = {
        {"fits on a large screen", {479, 437}, {0, 0, 1920, 1080}, {463, 251}},
        {"fits exactly", {479, 437}, {0, 0, 942, 688}, {463, 251}},
        {"one pixel too wide", {479, 437}, {0, 0, 941, 688}, {462, 251}},
        {"800x600 at 96 dpi", {383, 350}, {0, 0, 800, 600}, {417, 250}},
        {"800x600 under a top panel", {383, 350}, {0, 27, 800, 573}, {417, 250}},
        {"800x600 at 120 dpi", {479, 437}, {0, 0, 800, 600}, {321, 163}},
        {"larger than the screen (scale 2 on 800x600)", {958, 874}, {0, 0, 800, 600}, {0, 0}},
        {"larger, with a panel on the left", {958, 874}, {48, 0, 752, 600}, {48, 0}},
        {"second screen to the right", {479, 437}, {1920, 0, 1280, 1024}, {1920, 251}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PlaceOnScreen(design, c.window, c.available), c.expected) << c.what;
}

// A window of its own (History, the event log) sized in pixels that a large scale or a
// small screen cannot hold.
TEST(UiWindowPlacement, AWindowLargerThanItsScreenShrinksOntoIt) {
    QWidget window;
    // The size of the test machine's screen is not known, so the rows are built from it.
    const QRect room = window.screen()->availableGeometry();
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 when a top edge is
    // worked out from it.
    const struct {
        const char* what;
        QRect before;
        QRect after;
    } cases[] = {
        {"fits: untouched", {10, 20, 300, 200}, {10, 20, 300, 200}},
        {"too wide", {100, 20, room.width() + 500, 200}, {room.left(), 20, room.width(), 200}},
        {"past the bottom edge", {10, room.bottom() - 50, 300, 200},
         {10, room.bottom() + 1 - 200, 300, 200}},
        {"larger both ways", {50, 50, 2 * room.width(), 2 * room.height()}, room},
    };
    for (const auto& c : cases) {
        window.setGeometry(c.before);
        KeepOnItsScreen(window);
        EXPECT_EQ(window.geometry(), c.after) << c.what;
    }
}

} // namespace
