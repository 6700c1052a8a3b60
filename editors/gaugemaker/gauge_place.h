// Where the designer's windows stand: the preview beside the main dialog, and every window
// whole on its screen where it fits, also once the window manager has put its frame around it.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QTimer>

class QWidget;

// Where a window whose frame is `size` goes beside its owner's frame `owner` on the screen's
// area: right of the owner, else left of it, else against the area's right edge (over the
// owner); level with the owner's top, and never beyond the area where the window fits.
QPoint gauge_preview_place(const QRect& owner, const QSize& size, const QRect& area);
// A window's frame moved into the area as far as it fits (its top-left corner stays inside).
QPoint gauge_window_keep(const QRect& frame, const QRect& area);

// Keeps a window whole on its screen's available area where it fits. Placed before the window
// manager framed it, a window may stick out by its frame: once the frame is known (looked for
// every 100 ms for up to 2 s after showing) it comes back onto the screen. A frame that comes
// later or changes (a window manager that takes the window on late, or anew) moves the window
// as the manager places it: it comes back onto the screen then too. Moves of the user's, which
// leave the frame as it is, are left alone.
class GaugeKeepOnScreen : public QObject {
public:
    explicit GaugeKeepOnScreen(QWidget* window);
    // The window was shown: waits for its frame.
    void shown();
    // Moves the shown window onto its screen now, as far as its frame is known.
    void now();
    // Still looking for the frame of the window just shown.
    bool waiting() const { return timer_.isActive(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QTimer timer_;
    int waits_ = 0;
    QMargins frame_;  // the frame last seen round the window
};
