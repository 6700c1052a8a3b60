#include "gauge_place.h"

#include "platform/window_place.h"

QPoint gauge_preview_place(const QRect& owner, const QSize& size, const QRect& area)
{
    QPoint at(owner.right() + 2, owner.top());
    if (at.x() + size.width() - 1 > area.right()) {
        at.setX(owner.left() - 1 - size.width());
        if (at.x() < area.left())
            at.setX(area.right() + 1 - size.width());
    }
    return gauge_window_keep(QRect(at, size), area);
}

QPoint gauge_window_keep(const QRect& frame, const QRect& area)
{
    const WindowRect r = window_rect_on_screen(
        {frame.x(), frame.y(), frame.width(), frame.height()},
        {area.x(), area.y(), area.width(), area.height()}, frame.width(), frame.height());
    return {r.x, r.y};
}
