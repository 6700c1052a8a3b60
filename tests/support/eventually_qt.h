// Waiting in tests of windowed code: eventually() with the thread's Qt event loop served
// between two checks, so that timers, socket notifiers and queued calls run meanwhile; and
// eventually_qt_settle() before a picture is taken.
#pragma once

#include "eventually.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

inline void eventually_qt_step()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    eventually_pause();
}

template <class Condition>
bool eventually_qt(Condition&& condition, std::chrono::milliseconds deadline = EVENTUALLY_DEADLINE)
{
    return eventually(condition, deadline, eventually_qt_step);
}

// Does what the event loop has been given to do (queued calls, layout requests, resizes,
// repaints) until nothing is left, without waiting for anything: widgets changed just
// before are then settled, whatever the machine's load.
inline void eventually_qt_settle()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents();
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}
