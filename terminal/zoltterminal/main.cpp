// Zoltterminal: the windowed serial terminal.
#include <QApplication>

#include <cstdio>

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
    if (!place.note.empty())
        std::fprintf(stderr, "Zoltterminal: %s\n", place.note.c_str());
    Tf_main* made = nullptr;
    tf_end_on_signals(ending, &app, made);
    Tf_main window(std::move(options));
    made = &window;
    window.show();
    return app.exec();
}
