// A window manager for tests of window stacking under a real X server (the xvfb-run tests):
// openbox, started for the test and stopped at its end. On another platform, or where openbox
// is not installed, nothing is started and running() is false.
#pragma once

#include "eventually_qt.h"

#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>

class TestWindowManager {
public:
    TestWindowManager()
    {
        if (QGuiApplication::platformName() != "xcb")
            return;
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (openbox.isEmpty())
            return;
        process_.start(openbox, {"--sm-disable"});
        if (!process_.waitForStarted())
            return;
        // Managing: a window shown once the manager has taken over the screen gets its frame
        // around it (a window shown earlier may be left as it is).
        for (int attempt = 0; attempt < 60 && !running_; ++attempt) {
            QWidget probe;
            probe.resize(100, 60);
            probe.show();
            running_ = eventually_qt([&] { return probe.frameGeometry() != probe.geometry(); },
                                     std::chrono::milliseconds(500));
        }
    }
    ~TestWindowManager()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    bool running() const { return running_; }

private:
    QProcess process_;
    bool running_ = false;
};
