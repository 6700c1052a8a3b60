#include "sim_main.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>

#include <cstdio>
#include <string>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "proglink/instance_lock.h"
#include "platform/signals.h"
#include "sim_window.h"

int sim_main(const SimDescription& description, int argc, char** argv)
{
    const ModelRow& row = model_row(description.model);
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            command_line += ' ';
        command_line += argv[i];
    }
    // A running simulator of the model takes the file and comes to the front.
    InstanceLock lock;
    std::string error;
    Link* link = link_global(&error);
    if (link) {
        switch (
            app_single_instance(*link, row.name, row.name, command_line, PIPE_TEXT_DROP, lock)) {
        case AppStart::FIRST: break;
        case AppStart::HANDED_OVER: return 0;
        case AppStart::FAILED:
            std::fprintf(stderr, "%s: another instance runs but does not answer\n", row.name);
            return 1;
        }
    } else {
        std::fprintf(stderr, "%s: the program link is not available (%s); running alone\n",
                     row.name, error.c_str());
    }
    // SIGTERM, SIGINT and SIGHUP close the window as its user would, so the image and the
    // settings are written back. The handlers are in place before the window can be found over
    // the link, so a signal sent as soon as it shows is never taken with the default action;
    // one arriving before the event loop runs stays noted until the notifier sees it.
    SignalWatch ending({SIGTERM, SIGINT, SIGHUP});
    QApplication app(argc, argv);
    SimStartup start;
    start.command_line = command_line;
    start.link = link;
    SimWindow window(description, start);
    if (signal_fd() >= 0) {
        auto* notifier = new QSocketNotifier(signal_fd(), QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            signal_clear();
            window.close();
        });
    }
    window.show();
    return app.exec();
}
