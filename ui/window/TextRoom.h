#pragma once
// Room for every text in the font actually in use. The layout's sizes were made for a
// narrow face; with a wider one (the default sans, when the narrow face is missing) a
// text would be cut. Positions stay; sizes only grow:
//  - a label to the widest of its text and the texts the layout says it will show (the
//    dynamic property layoutTexts), and to its font's line height;
//  - a check box or a radio button with a caption to its size hint;
//  - a plain panel, and the window, to hold what their children need, plus a margin.
// A caption that would run into the control beside it (within the margin) is set in a
// smaller font instead, as far as it must and to no less than 70 % of its size.
// Returns the width the window needs (at least its present width).
class QWidget;

int MakeRoomForTexts(QWidget& window, int marginPx);
