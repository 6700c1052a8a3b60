/*
 * Stops every caret by setting the application's flash time to 0 when a single-shot timer runs
 * out, and restores the saved rate when the application-wide event filter sees input.
 */
#include "common/qt/caret_rest.h"

#include <QApplication>
#include <QEvent>

CaretRest::CaretRest(int rest_ms, QObject* parent)
    : QObject(parent), blink_ms_(QApplication::cursorFlashTime())
{
    timer_.setSingleShot(true);
    timer_.setInterval(rest_ms);
    connect(&timer_, &QTimer::timeout, this, [this] { rest(); });
    if (blink_ms_ <= 0)
        return;  // nothing blinks, nothing to rest
    qApp->installEventFilter(this);
    timer_.start();
}

CaretRest::~CaretRest()
{
    // The flash time belongs to the application, so a rest still in force would outlast this
    // object.
    if (resting_)
        QApplication::setCursorFlashTime(blink_ms_);
}

bool CaretRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::FocusIn: wake(); break;
    default: break;
    }
    // Events are only watched: the base filter returns false, so each still reaches its widget.
    return QObject::eventFilter(watched, event);
}

// A flash time of 0 shows every caret steadily; the text widgets follow the change at once.
void CaretRest::rest()
{
    resting_ = true;
    QApplication::setCursorFlashTime(0);
}

void CaretRest::wake()
{
    if (resting_) {
        resting_ = false;
        QApplication::setCursorFlashTime(blink_ms_);
    }
    timer_.start();
}
