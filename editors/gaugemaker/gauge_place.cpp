#include "gauge_place.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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
    QPoint at = frame.topLeft();
    at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - frame.width())));
    at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - frame.height())));
    return at;
}

namespace {

QMargins frame_margins(const QWidget& w)
{
    const QRect frame = w.frameGeometry(), inner = w.geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

}  // namespace

GaugeKeepOnScreen::GaugeKeepOnScreen(QWidget* window) : QObject(window), window_(window)
{
    window_->installEventFilter(this);
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (window_->frameGeometry() != window_->geometry() || --waits_ <= 0) {
            timer_.stop();
            now();
        }
    });
}

void GaugeKeepOnScreen::shown()
{
    waits_ = 20;
    timer_.start();
}

bool GaugeKeepOnScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The window manager framing the window moves it (the frame goes where the window was
    // asked to stand) or resizes it.
    if (watched == window_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) &&
        window_->isVisible()) {
        const QMargins frame = frame_margins(*window_);
        if (frame != frame_) {
            frame_ = frame;
            if (!frame.isNull())
                now();
        }
    }
    return QObject::eventFilter(watched, event);
}

void GaugeKeepOnScreen::now()
{
    if (!window_->isVisible() || !window_->screen())
        return;
    const QRect frame = window_->frameGeometry();
    const QPoint at = gauge_window_keep(frame, window_->screen()->availableGeometry());
    if (at != frame.topLeft())
        window_->move(window_->pos() + at - frame.topLeft());
}
