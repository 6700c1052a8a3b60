// Zoltterminal: the windowed serial terminal.
#include <QApplication>

#include "platform/path.h"
#include "platform/qt/signal_end.h"
#include "term_window.h"

int main(int argc, char** argv)
{
    // SIGTERM, SIGHUP and SIGINT end the terminal as its close box does.
    QtSignalEnd ending;
    QApplication app(argc, argv);
    Tf_main::Options options;
    for (int i = 1; i < argc; ++i)
        options.args.emplace_back(argv[i]);
    const SettingsPlace place = path_settings_file("Zoltterminal.INI");
    options.settings_path = place.path;
    path_settings_say(place, "Zoltterminal");
    Tf_main* made = nullptr;
    tf_end_on_signals(ending, &app, made);
    Tf_main window(std::move(options));
    made = &window;
    window.show();
    return app.exec();
}
