// A window manager for tests of window stacking under a real X server (the xvfb-run tests):
// openbox, started for the test and stopped at its end. On another platform, or where openbox
// is not installed, nothing is started and running() is false.
#pragma once

#include "eventually_qt.h"
#include "screen_compare.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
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

// What the screen shows inside a rectangle of global coordinates.
inline QImage screen_region(const QRect& r)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, r.x(), r.y(), r.width(), r.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether the screen shows a window's own picture at its place or within slack pixels of it
// (Qt may not know the manager's frame around the window yet): the window is seen whole, in
// front of the others.
inline bool screen_shows_near(const QImage& picture, const QRect& r, int slack)
{
    const QImage want = picture.convertToFormat(QImage::Format_RGB32);
    const QImage around = screen_region(r.adjusted(-slack, -slack, slack, slack));
    const QRgb middle = want.pixel(want.width() / 2, want.height() / 2);
    for (int dy = 0; dy + want.height() <= around.height(); ++dy)
        for (int dx = 0; dx + want.width() <= around.width(); ++dx)
            if (around.pixel(dx + want.width() / 2, dy + want.height() / 2) == middle &&
                screen_difference(around.copy(dx, dy, want.width(), want.height()), want) < 0.01)
                return true;
    return false;
}

// Brings a window forward from behind another one, as a click into it does: a window of its
// own is made active first, then the window is raised and activated. True once the window is
// active; the window manager has then raised it too (it handles the requests in order).
inline bool window_brought_forward(QWidget& window)
{
    QWidget other;
    other.setWindowTitle("other");
    other.setGeometry(QGuiApplication::primaryScreen()->availableGeometry().bottomRight().x() - 150,
                      QGuiApplication::primaryScreen()->availableGeometry().bottomRight().y() - 100,
                      120, 80);
    other.show();
    other.raise();
    other.activateWindow();
    if (!eventually_qt([&] { return other.isActiveWindow(); }))
        return false;
    window.raise();
    window.activateWindow();
    return eventually_qt([&] { return window.isActiveWindow(); });
}
