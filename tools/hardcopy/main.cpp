// Hardcopy: the screen-grab viewer.
#include <QApplication>

#include "applink/app_window.h"
#include "hc_dialog.h"
#include "platform/path.h"
#include "platform/qt/signal_end.h"

int main(int argc, char** argv)
{
    // SIGTERM, SIGHUP and SIGINT end the viewer as its close box does.
    QtSignalEnd ending;
    // One viewer: a second start brings the first one to the front and ends.
    InstanceLock lock;
    Link* link = link_global();
    if (link) {
        const AppStart s = app_single_instance(*link, "Hardcopy", HC_DIALOG_CLASS, "", 0, lock);
        if (s == AppStart::HANDED_OVER)
            return 0;
        if (s == AppStart::FAILED)
            return 1;
    }
    QApplication app(argc, argv);
    HcDialogOptions options;
    options.program_dir = path_program_dir();
    const SettingsPlace place = path_settings_file(HC_SETTINGS_FILE);
    options.settings_path = place.path;
    path_settings_say(place, "Hardcopy");
    options.link = link;
    HcDialog* made = nullptr;
    ending.attach(&app, [&made] {
        if (!made)
            return false;  // still starting
        made->close();
        return true;
    });
    HcDialog dialog(std::move(options));
    made = &dialog;
    // The dialog's end, however it comes (Exit, its close box, Esc), ends the program.
    QObject::connect(&dialog, &QDialog::finished, &app, &QCoreApplication::quit);
    dialog.show();
    return app.exec();
}
