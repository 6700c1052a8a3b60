#include "gauge_place.h"

#include "platform/window_place.h"

QPoint gauge_preview_place(const QRect& owner, const QSize& size, const QRect& area)
{
    // The rectangles are frames: only the pixel between two of them is left free.
    const WindowPoint at =
        window_beside_place({owner.x(), owner.y(), owner.width(), owner.height()}, size.width(),
                            size.height(), {area.x(), area.y(), area.width(), area.height()}, 1);
    return {at.x, at.y};
}
