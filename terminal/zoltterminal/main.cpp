// Zoltterminal: the windowed serial terminal.
#include <QApplication>

#include "platform/path.h"
#include "term_window.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Tf_main::Options options;
    for (int i = 1; i < argc; ++i)
        options.args.emplace_back(argv[i]);
    options.settings_path = path_settings_file("Zoltterminal.INI");
    Tf_main window(std::move(options));
    window.show();
    return app.exec();
}
