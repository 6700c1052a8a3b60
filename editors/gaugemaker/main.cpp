// GaugeMaker: the instrument designer.
#include <QApplication>

#include <filesystem>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "common/qt/caret_rest.h"
#include "gauge_dialog.h"
#include "gaugemaker/core/ins_designer.h"
#include "platform/qt/signal_end.h"

int main(int argc, char** argv)
{
    // SIGTERM, SIGHUP and SIGINT end the designer as its close box does.
    QtSignalEnd ending;
    std::vector<std::string> args(argv + 1, argv + argc);
    // A second start hands its file (as a full path: the running designer has a working
    // directory of its own) to the running designer and ends.
    InstanceLock lock;
    if (Link* link = link_global()) {
        const InsCommandLine cl = ins_parse_command_line(args);
        std::string file = cl.file;
        if (!file.empty())
            file = std::filesystem::absolute(file).lexically_normal().string();
        if (app_single_instance(*link, GAUGE_INSTANCE_KEY, GAUGE_WINDOW_CLASS, file, PIPE_TEXT_OPEN,
                                lock) == AppStart::HANDED_OVER)
            return 0;
    }
    QApplication app(argc, argv);
    CaretRest caret_rest;  // a text box left with the keyboard stops blinking
    GaugeOptions options;
    options.args = std::move(args);
    GaugeDialog* made = nullptr;
    ending.attach(&app, [&made] {
        if (!made)
            return false;  // still starting
        made->close();
        return true;
    });
    GaugeDialog dialog(std::move(options));
    made = &dialog;
    dialog.show();
    return app.exec();
}
