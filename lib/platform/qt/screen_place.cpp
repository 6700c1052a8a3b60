/*
 * Fits a window with its frame, not just its inside, into the free area of a screen. A stored
 * place is taken as a frame rectangle, matched to a screen, passed through window_rect_on_screen
 * and applied to the window. The margins can read as zero until the window manager has framed the
 * window, so both placing functions also attach a ScreenKeeper. This watches the window's events
 * and fits it again after it is shown and when its margins change.
 */
#include "platform/qt/screen_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// QRect's right and bottom are the last pixel inside, but both rectangles count that way, so the
// differences are the true margins. All are zero while no frame is known.
QMargins frame_margins(const QWidget& w)
{
    const QRect frame = w.frameGeometry(), inside = w.geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

QSize frame_room(const QMargins& m)
{
    return {m.left() + m.right(), m.top() + m.bottom()};
}

WindowRect window_rect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// The free area of the screen that holds most of a frame stored at r, or the nearest one where
// none holds any of it; that of the screen the window is on without screens.
QRect area_for(const QWidget* window, const QRect& r)
{
    const QScreen* best = nullptr;
    // 64 bits, as the products and squared distances of far-off coordinates can exceed an int.
    int64_t best_area = 0, best_distance = 0;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect g = screen->geometry();
        const QRect common = g.intersected(r);
        const int64_t area = common.isEmpty() ? 0 : int64_t(common.width()) * common.height();
        // Zero when the two overlap along this axis, else the gap: a screen ending at x 1919 and a
        // frame starting at 2000 give 81.
        const int64_t dx =
            std::max({int64_t(g.left()) - r.right(), int64_t(0), int64_t(r.left()) - g.right()});
        const int64_t dy =
            std::max({int64_t(g.top()) - r.bottom(), int64_t(0), int64_t(r.top()) - g.bottom()});
        const int64_t distance = dx * dx + dy * dy;
        // Once some screen shares area with r, distance no longer counts. On a tie the screen
        // listed first stays.
        if (!best || area > best_area ||
            (area == 0 && best_area == 0 && distance < best_distance)) {
            best = screen;
            best_area = area;
            best_distance = distance;
        }
    }
    return best ? best->availableGeometry() : screen_place_area(window);
}

}  // namespace

QRect screen_place_area(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Brings style and layout up to date first, as the size depends on them. A window that is visible
// or was given a size explicitly keeps it.
QSize screen_place_size(QWidget* window)
{
    window->ensurePolished();
    if (QLayout* l = window->layout())
        l->activate();
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized)) {
        window->adjustSize();
        // As its showing leaves it: the showing takes the same size.
        window->setAttribute(Qt::WA_Resized, false);
    }
    return window->size();
}

QRect screen_place_window(QWidget* window, const WindowRect& stored, StoredCorner corner,
                          QSize least)
{
    screen_place_size(window);
    const QMargins m = frame_margins(*window);
    const QSize room = frame_room(m);
    // At least 1 x 1, so that an empty stored size still gives a window. The maximum size is
    // applied last and wins over least.
    const QSize min = window->minimumSize().expandedTo(least).expandedTo(QSize(1, 1));
    const QSize inside =
        QSize(stored.width, stored.height).expandedTo(min).boundedTo(window->maximumSize());
    QPoint at(stored.x, stored.y);
    // From the inside's corner to the frame's: 100,100 with margins of 8 left and 30 top becomes
    // 92,70.
    if (corner == StoredCorner::INSIDE)
        at -= QPoint(m.left(), m.top());
    const QRect frame(at, inside + room);
    const WindowRect f =
        window_rect_on_screen(window_rect(frame), window_rect(area_for(window, frame)),
                              min.width() + room.width(), min.height() + room.height());
    const QRect placed(f.x + m.left(), f.y + m.top(), f.width - room.width(),
                       f.height - room.height());
    // setGeometry places the inside, move places the frame's corner, so each case gets the corner
    // that it was stored with.
    if (corner == StoredCorner::INSIDE) {
        window->setGeometry(placed);
    } else {
        window->resize(placed.size());
        window->move(f.x, f.y);
    }
    screen_place_keep(window);
    return placed;
}

// Returns the frame's corner as placed, which differs from x, y where the frame had to be shifted.
QPoint screen_place_corner(QWidget* window, int64_t x, int64_t y)
{
    const QSize frame = screen_place_size(window) + frame_room(frame_margins(*window));
    const QRect stored(window_coord(x), window_coord(y), frame.width(), frame.height());
    // The size is the window's own: only the corner moves.
    const WindowRect f = window_rect_on_screen(
        window_rect(stored), window_rect(area_for(window, stored)), frame.width(), frame.height());
    window->move(f.x, f.y);
    screen_place_keep(window);
    return {f.x, f.y};
}

// One keeper for each window, however often it is placed. The window owns it as a child, so
// callers must not delete it.
ScreenKeeper* screen_place_keep(QWidget* window)
{
    for (QObject* child : window->children())
        if (auto* kept = dynamic_cast<ScreenKeeper*>(child))
            return kept;
    return new ScreenKeeper(window);
}

ScreenKeeper::ScreenKeeper(QWidget* window) : QObject(window), window_(window)
{
    window_->installEventFilter(this);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        // Polls until a frame shows up or the 20 rounds of 100 ms, about two seconds, are used up,
        // then fits the window once more either way.
        if (window_->frameGeometry() != window_->geometry() || --waits_ <= 0) {
            timer_.stop();
            now();
        }
    });
}

void ScreenKeeper::shown()
{
    // Once the window's own showing (its show event, the layout it posted) is done.
    QTimer::singleShot(0, this, [this] { now(); });
    waits_ = 20;
    timer_.start();
}

bool ScreenKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::Show) {
            shown();
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
                   window_->isVisible()) {
            // The window manager framing the window moves it (the frame goes where the window
            // was asked to stand) or resizes it.
            const QMargins frame = frame_margins(*window_);
            // Only a change of the margins counts, so a user dragging the window is not pulled
            // back. frame_ is set before now() runs, since the move or resize made there comes
            // through this filter again.
            if (frame != frame_) {
                frame_ = frame;
                if (!frame.isNull())
                    now();
            }
        }
    }
    // The event is only observed and goes on to the window as usual.
    return QObject::eventFilter(watched, event);
}

void ScreenKeeper::now()
{
    // In these states the window's place is not its normal one, so it is left alone.
    if (!window_->isVisible() || !window_->screen() ||
        (window_->windowState() &
         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    frame_ = frame_margins(*window_);
    const QRect frame = window_->frameGeometry();
    const QSize room = frame.size() - window_->size();
    // A window that may be resized is made no larger than the area, one that may not only moves.
    const QSize least = window_->minimumSize() == window_->maximumSize()
                            ? frame.size()
                            : window_->minimumSize().expandedTo(QSize(1, 1)) + room;
    const WindowRect f = window_rect_on_screen(window_rect(frame),
                                               window_rect(window_->screen()->availableGeometry()),
                                               least.width(), least.height());
    if (QSize(f.width, f.height) != frame.size())
        window_->resize(f.width - room.width(), f.height - room.height());
    // Moves by the difference, so a frame at x -20 that belongs at 0 shifts the window 20 to the
    // right. Without a difference nothing is called, which avoids needless events.
    if (QPoint(f.x, f.y) != frame.topLeft())
        window_->move(window_->pos() + QPoint(f.x, f.y) - frame.topLeft());
}
