#include "gauge_place.h"

QPoint gauge_preview_place(const QRect& owner, const QSize& size, const QRect& area)
{
    QPoint at(owner.right() + 2, owner.top());
    if (at.x() + size.width() - 1 > area.right()) {
        at.setX(owner.left() - 1 - size.width());
        if (at.x() < area.left())
            at.setX(area.right() + 1 - size.width());
    }
    return at;
}
