// A stored window place (platform/window_place.h) brought onto the screen a window is on.
//
// A window is placed once its size is known: before it first shows, a window that nothing
// has sized has Qt's default size and a minimum its layout has not set yet, and a window
// placed by those would grow off the screen when it shows. So its layout is settled first and
// it takes the size its showing would give it; a stored size is at least its minimum.
//
// Its frame is known only once the window system has put one around it (under an X window
// manager some time after the window shows): until then the frame counts as nothing, and a
// keeper (ScreenKeeper) brings the window back wholly onto the screen's free area once its
// frame is known, and whenever the frame changes later. Moves of the user's, which leave the
// frame as it is, are left alone.
#pragma once

#include <QObject>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <cstdint>

#include "platform/window_place.h"

class QWidget;

// The free area of the screen the widget is on (the primary screen's when it is on none);
// empty without a screen.
QRect screen_place_area(const QWidget* widget);

// The size the window has once shown: its layout settled (its minimum set) and, where nothing
// sized it, the size its first showing gives it.
QSize screen_place_size(QWidget* window);

// Whose corner a stored place gives: the frame's (as move() takes it) or the inside's (as
// setGeometry() takes it). A window is put back as it was stored, so that it does not creep
// by its frame from one start to the next.
enum class StoredCorner { FRAME, INSIDE };

// Puts a window at its stored place (already within window coordinates): the stored size at
// least the window's minimum and at least `least`, no larger than the free area, and the
// window, its frame as far as it is known, wholly on the area (its corner on the area's
// where it is larger); then keeps it there (screen_place_keep). Returns the inside's
// rectangle as placed.
QRect screen_place_window(QWidget* window, const WindowRect& stored, StoredCorner corner,
                          QSize least = {});

// Puts a window of its own size (screen_place_size) whose frame's corner was stored as (x, y)
// wholly on the free area, and keeps it there. Returns the frame's corner as placed.
QPoint screen_place_corner(QWidget* window, int64_t x, int64_t y);

class ScreenKeeper;
// The keeper of a window (made the first time).
ScreenKeeper* screen_place_keep(QWidget* window);

// Keeps a window whole on its screen's free area where it fits. When the window shows it is
// brought onto the area once its showing has settled; its frame is then looked for every
// 100 ms for up to 2 s, and once the frame is known (or changes later: a window manager
// that takes the window on late, or anew) the window comes back onto the area, no larger than
// it where the window may be resized. A maximized, full-screen or minimized window is left
// to the window system.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget* window);
    // Brings the shown window onto its screen now, as far as its frame is known.
    void now();
    // Still looking for the frame of the window just shown.
    bool waiting() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void shown();

    QWidget* window_;
    QTimer timer_;
    int waits_ = 0;
    QMargins frame_;  // the frame last seen round the window
};
