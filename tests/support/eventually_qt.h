// Waiting in tests of windowed code: eventually() with the thread's Qt event loop served
// between two checks, so that timers, socket notifiers and queued calls run meanwhile.
#pragma once

#include "eventually.h"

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
