// Where the designer's windows stand: the preview beside the main dialog, and every window
// whole on its screen where it fits (platform/qt/screen_place.h keeps it so once the window
// manager has put its frame around it).
#pragma once

#include <QPoint>
#include <QRect>

// Where a window whose frame is `size` goes beside its owner's frame `owner` on the screen's
// area, one pixel apart: as platform/window_place.h's window_beside_place has it, to the owner's
// right, else its left, level with its top; where the area has room on neither side, below or
// above it, else where the owner covers the least of it. The window is then placed like any
// other (screen_place_corner), which keeps it on the screen.
QPoint gauge_preview_place(const QRect& owner, const QSize& size, const QRect& area);
