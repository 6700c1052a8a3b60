/*
 * Hands the keyboard back from a side window by means of a repeating timer that an event filter
 * starts and stops. Activating the window or leaving a registered field starts it, and entering
 * such a field stops it. Each tick leaves the timer running while a mouse button is held, so the
 * question is asked again 100 ms later. Otherwise the timer stops, and the main window is
 * activated if the side window is still active and no registered field has the focus.
 */
#include "pf_focus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

PfFocusReturn::PfFocusReturn(QWidget* window, QWidget* main)
    : QObject(window), window_(window), main_(main)
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    window->installEventFilter(this);
}

void PfFocusReturn::keep_for(QWidget* field)
{
    fields_.push_back(field);
    field->installEventFilter(this);
}

void PfFocusReturn::tick()
{
    if (pf_buttons_held())
        return;
    timer_.stop();
    // A window that lost the keyboard meanwhile (to another program, too) has nothing to give.
    if (!window_->isActiveWindow())
        return;
    if (std::find(fields_.begin(), fields_.end(), window_->focusWidget()) != fields_.end())
        return;
    main_->activateWindow();
}

bool PfFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_) {
        if (event->type() == QEvent::WindowActivate)
            timer_.start();
    } else if (event->type() == QEvent::FocusIn) {
        timer_.stop();  // a field takes the keyboard: typing is not interrupted
    } else if (event->type() == QEvent::FocusOut) {
        timer_.start();
    }
    return QObject::eventFilter(watched, event);
}

bool pf_buttons_held()
{
    if (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton))
        return true;
    // The X server knows the buttons wherever they were pressed.
    if (QGuiApplication::platformName() != "xcb")
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!screen)
        return false;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, screen->root), nullptr);
    const bool held = reply && (reply->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_3));
    // The caller owns the reply; free also accepts the null of a failed query.
    free(reply);
    return held;
}
