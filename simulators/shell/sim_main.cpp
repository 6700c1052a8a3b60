#include "sim_main.h"

#include <QApplication>
#include <QtGlobal>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "proglink/instance_lock.h"
#include "platform/qt/signal_end.h"
#include "engine/sim_link.h"
#include "shell/core/sim_start_file.h"
#include "sim_window.h"

int sim_main(const SimDescription& description, int argc, char** argv)
{
    const ModelRow& row = model_row(description.model);
    std::error_code ec;
    const std::string command_line = sim_start_file(std::vector<std::string>(argv + 1, argv + argc),
                                                    std::filesystem::current_path(ec).string());
    // A running simulator of the model takes the file and comes to the front. It takes names
    // of up to SIM_TEXT_MAX characters: a longer one is not handed over (it would be lost).
    const bool fits = command_line.size() <= SIM_TEXT_MAX;
    InstanceLock lock;
    ProgLinkFailure why;
    Link* link = link_global(&why);
    if (link) {
        // Ended only once the running simulator has taken the file: one that does not take it
        // (stopped, hanging) is said after a moment; one that ends meanwhile leaves the model
        // to this start, which shows the file itself.
        const std::string handed = fits ? command_line : "";
        AppHandOver hand;
        hand.take_wait_ms = app_take_wait_ms();
        hand.on_long_wait = [&](uint32_t window) {
            std::fprintf(stderr,
                         "%s: waiting for the running %s (process %d) to take %s (up to %s; "
                         "Ctrl-C stops the wait)\n",
                         row.name, row.name, int(app_window_pid(*link, window)), handed.c_str(),
                         app_wait_words(hand.take_wait_ms).c_str());
        };
        switch (app_single_instance(*link, row.name, row.name, handed, PIPE_TEXT_DROP, lock,
                                    APP_WINDOW_WAIT_MS, hand)) {
        case AppStart::FIRST: break;
        case AppStart::HANDED_OVER:
            if (fits)
                return 0;
            std::fprintf(stderr,
                         "%s: the file name is too long to hand to the running simulator (at "
                         "most %zu characters): %s\n",
                         row.name, SIM_TEXT_MAX, command_line.c_str());
            return 1;
        case AppStart::FAILED:
            std::fprintf(stderr, "%s: another instance runs but does not answer\n", row.name);
            return 1;
        case AppStart::NOT_TAKEN:
            std::fprintf(stderr,
                         "%s: the running %s has not taken %s within %s (is it stopped?); the "
                         "file is not shown\n",
                         row.name, row.name, handed.c_str(),
                         app_wait_words(hand.take_wait_ms).c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr, "%s: the program link is not available (%s); running alone\n",
                     row.name, proglink_failure_text(why).c_str());
    }
    // SIGTERM, SIGINT and SIGHUP close the window as its user would, so the image and the
    // settings are written back. Noted from here, before the window can be found over the link.
    QtSignalEnd ending;
    // The window repaints small parts of itself a few times a second (a cursor, a palette
    // step). Through shared memory, a repaint that overlaps the one before first waits for the
    // X server to have read that one (a round trip, and Qt's event thread woken for the
    // answer); through the connection it is a write and no wait. A setting of the user's own
    // is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    QApplication app(argc, argv);
    SimStartup start;
    start.command_line = command_line;
    start.link = link;
    SimWindow window(description, start);
    ending.attach(&window, [&window] {
        window.close();
        return true;
    });
    window.show();
    return app.exec();
}
