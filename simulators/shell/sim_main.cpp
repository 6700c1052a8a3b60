#include "sim_main.h"

#include <QApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <string>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "platform/instance_lock.h"
#include "sim_window.h"

namespace {

int g_signal_fd = -1;  // write end of the pipe a termination signal is announced on

void on_signal(int)
{
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signal_fd, &c, 1);
}

}  // namespace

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
    // one arriving before the event loop runs waits in the pair until the notifier reads it.
    int fds[2] = {-1, -1};
    const bool signals = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0;
    if (signals) {
        g_signal_fd = fds[1];
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP})
            sigaction(sig, &sa, nullptr);
    }
    QApplication app(argc, argv);
    SimStartup start;
    start.command_line = command_line;
    start.link = link;
    SimWindow window(description, start);
    if (signals) {
        auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, &window);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, fd = fds[0]] {
            char c;
            [[maybe_unused]] ssize_t n = read(fd, &c, 1);
            window.close();
        });
    }
    window.show();
    return app.exec();
}
