/*
 * Runs PlaceOnScreen over a table of window sizes and free screen areas, each time from the same
 * design position.
 */
#include "ui/WindowPlacement.h"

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
    // At the design position the window ends at 463 + 479 = 942 and 251 + 437 = 688, an exact fit.
    // With a width of 941 it moves left to 462. A window too large for the area starts at the
    // area's top left corner, beside a panel too.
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

} // namespace
