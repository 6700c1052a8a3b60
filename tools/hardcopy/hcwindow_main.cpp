// hcwindow: the console terminal's hardcopy window (hc_follow.h), started by the terminal as
//   hcwindow <folder> <dx> <dy>
// placed dx right of and dy below the terminal window's corner (hc_desktop.h). The window
// belongs to the program that started it: when that one ends, the window closes. The
// finished picture stays on the clipboard after the window has closed, served by this
// program until another one takes the clipboard. Exit 0 when the window was shown, 2 on
// wrong arguments or without a picture.
#include <QApplication>
#include <QClipboard>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "hc_desktop.h"
#include "hc_follow.h"
#include "hc_owner_watch.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hcwindow <folder> <dx> <dy>\n");
        return 2;
    }
    const pid_t owner = ::getppid();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    HcFollowWindow w(QString::fromLocal8Bit(argv[1]));
    const int dx = std::atoi(argv[2]), dy = std::atoi(argv[3]);
    const auto place = [dx, dy](QSize size) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        const HcPoint at =
            hc_follow_place(hc_terminal_window(), dx, dy, size.width(), size.height(),
                            {area.x(), area.y(), area.width(), area.height()});
        return QPoint(at.x, at.y);
    };
    QClipboard* clipboard = QGuiApplication::clipboard();
    w.on_closed = [&] {
        if (clipboard->ownsClipboard()) {
            // Served until another program takes the clipboard.
            QObject::connect(clipboard, &QClipboard::changed, &app, [&](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
                    QCoreApplication::quit();
            });
            return;
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    };
    // The terminal that started the window has ended: the window goes with it.
    HcOwnerWatch owner_watch(owner, [&] {
        if (w.isVisible())
            w.end();
    });
    if (!w.open(place))
        return 2;
    return app.exec();
}
