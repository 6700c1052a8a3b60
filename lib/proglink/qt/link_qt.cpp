/*
 * Connects the link to Qt in both directions. Readiness of the link's descriptor runs
 * link_dispatch from the event loop, and window events are passed on as title and activation
 * updates. Both classes hold the Link by reference, so it must outlive them.
 */
#include "proglink/qt/link_qt.h"

#include <QEvent>
#include <QSocketNotifier>
#include <QWidget>

LinkQtPump::LinkQtPump(Link& link, QObject* parent)
    : QObject(parent), link_(link),
      notifier_(new QSocketNotifier(link_poll_fd(link), QSocketNotifier::Read, this))
{
    QObject::connect(notifier_, &QSocketNotifier::activated, this,
                     [this] { link_dispatch(link_); });
}

LinkQtWindow::LinkQtWindow(Link& link, uint32_t handle, QWidget* window)
    : QObject(window), link_(link), handle_(handle), window_(window)
{
    window_->installEventFilter(this);
    // The filter reports only later changes, so the present title is sent once here.
    link_set_title(link_, handle_, window_->windowTitle().toStdString());
}

bool LinkQtWindow::control(const LinkMessage& m)
{
    // False leaves the message to the caller's own handler.
    if (m.kind != LINK_CTRL || m.target != handle_)
        return false;
    if (m.msg == LINK_CTRL_ACTIVATE) {
        // Restored only when minimized, because showNormal would also undo a maximized window.
        if (window_->isMinimized())
            window_->showNormal();
        window_->raise();
        window_->activateWindow();
    } else if (m.msg == LINK_CTRL_CLOSE) {
        window_->close();
    }
    return true;
}

bool LinkQtWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::WindowTitleChange)
            link_set_title(link_, handle_, window_->windowTitle().toStdString());
        else if (event->type() == QEvent::WindowActivate)
            link_set_active(link_, handle_);
    }
    // The event is only observed, so the window still receives it.
    return QObject::eventFilter(watched, event);
}
