// Where the designer's windows stand: the preview beside the main dialog, and every window
// whole on its screen where it fits (platform/qt/screen_place.h keeps it so once the window
// manager has put its frame around it).
#pragma once

#include <QPoint>
#include <QRect>

// Where a window whose frame is `size` goes beside its owner's frame `owner` on the screen's
// area: right of the owner, else left of it, else against the area's right edge (over the
// owner); level with the owner's top, and never beyond the area where the window fits.
QPoint gauge_preview_place(const QRect& owner, const QSize& size, const QRect& area);
// A window's frame moved into the area as far as it fits (its top-left corner stays inside).
QPoint gauge_window_keep(const QRect& frame, const QRect& area);
