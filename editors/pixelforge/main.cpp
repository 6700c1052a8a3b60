// PixelForge: the bitmap editor.
#include "applink/app_window.h"
#include "common/qt/caret_rest.h"
#include "pixelforge/core/bme_files.h"
#include "pf_window.h"
#include "platform/qt/signal_end.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // SIGTERM, SIGHUP and SIGINT end the editor as a close without a question.
    QtSignalEnd ending;
    std::vector<std::string> args(argv + 1, argv + argc);
    // A running editor that has this file in its title is brought to the front; this start
    // ends without handing anything over.
    if (!args.empty())
        if (Link* link = link_global())
            if (uint32_t w = app_find_window(*link, LinkMatch::PREFIX, bme_instance_title(args))) {
                app_bring_to_front(*link, w);
                return 0;
            }
    QApplication app(argc, argv);
    CaretRest caret_rest;  // a number field left with the keyboard stops blinking
    PfOptions options;
    options.args = std::move(args);
    std::unique_ptr<PfMainWindow> window;
    ending.attach(&app, [&window] {
        if (!window)
            return false;  // still starting
        window->close_unasked();
        return true;
    });
    window = PfMainWindow::start(std::move(options));
    window->show();
    return app.exec();
}
