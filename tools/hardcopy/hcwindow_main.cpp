// hcwindow: the console terminal's hardcopy window (hc_follow.h), started by the terminal as
//   hcwindow <folder> <x> <y>
// Exit 0 when the window was shown, 2 on wrong arguments.
#include <QApplication>

#include <cstdio>
#include <cstdlib>

#include "hc_follow.h"

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: hcwindow <folder> <x> <y>\n");
        return 2;
    }
    QApplication app(argc, argv);
    HcFollowWindow w(QString::fromLocal8Bit(argv[1]));
    w.move(std::atoi(argv[2]), std::atoi(argv[3]));
    w.on_closed = [] { QApplication::quit(); };
    if (!w.open())
        return 2;
    return app.exec();
}
