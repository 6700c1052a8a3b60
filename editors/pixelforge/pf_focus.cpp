#include "pf_focus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWidget>

PfFocusReturn::PfFocusReturn(QWidget* window, QWidget* main) : QObject(window), main_(main)
{
    timer_.setInterval(100);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    window->installEventFilter(this);
}

void PfFocusReturn::tick()
{
    if (QGuiApplication::mouseButtons() & (Qt::LeftButton | Qt::RightButton))
        return;
    main_->activateWindow();
    timer_.stop();
}

bool PfFocusReturn::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WindowActivate)
        timer_.start();
    return QObject::eventFilter(watched, event);
}
