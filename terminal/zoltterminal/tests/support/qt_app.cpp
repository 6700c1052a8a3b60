/*
 * Builds the QApplication on first use and waits through eventually(), whose step callback turns
 * the Qt event loop.
 */
#include "qt_app.h"

#include "eventually_qt.h"

#include <QApplication>

#include <algorithm>
#include <chrono>

QApplication& test_app()
{
    // QApplication keeps references to argc and argv, so both must outlive it.
    static int argc = 1;
    static char name[] = "termwin_test";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

bool pump_events_until(const std::function<bool()>& pred, int ms, double* gap_ms)
{
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    return eventually(pred, std::chrono::milliseconds(ms), [&] {
        eventually_qt_step();
        auto now = Clock::now();
        // Only ever raised, so the caller sets the start: from 0, gaps of 4, 9 and 6 leave 9.
        if (gap_ms)
            *gap_ms =
                std::max(*gap_ms, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
}
