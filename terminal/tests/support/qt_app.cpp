/*
 * Gives the Qt tests one shared application object and a wait that keeps events running until a
 * condition holds or the time is up.
 */
#include "qt_app.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <thread>

QApplication& test_app()
{
    // QApplication keeps referring to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "termwin_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

bool pump_events_until(const std::function<bool()>& pred, int ms, double* gap_ms)
{
    using Clock = std::chrono::steady_clock;
    auto end = Clock::now() + std::chrono::milliseconds(ms);
    auto last = Clock::now();
    while (!pred()) {
        if (Clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        auto now = Clock::now();
        // Raises the caller's value to the longest round so far, sleep included; it is not reset
        // here.
        if (gap_ms)
            *gap_ms =
                std::max(*gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
