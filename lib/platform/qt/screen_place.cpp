#include "platform/qt/screen_place.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect screen_place_area(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect screen_place_rect(const QWidget* widget, const WindowRect& r, int min_width, int min_height)
{
    const QRect a = screen_place_area(widget);
    const WindowRect g =
        window_rect_on_screen(r, {a.x(), a.y(), a.width(), a.height()}, min_width, min_height);
    return {g.x, g.y, g.width, g.height};
}

QPoint screen_place_corner(const QWidget* widget, int64_t x, int64_t y)
{
    const QSize size = widget ? widget->size() : QSize(1, 1);
    const WindowRect r{window_coord(x), window_coord(y), window_extent(size.width()),
                       window_extent(size.height())};
    // The size is the widget's own: only the corner moves.
    const QRect placed = screen_place_rect(widget, r, r.width, r.height);
    return placed.topLeft();
}
