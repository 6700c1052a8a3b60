/*
 * Beep and clipboard go through Qt's single application object, which shell_ensure_app creates if
 * need be.
 */
#include "shell_desktop.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>

void shell_beep()
{
    QApplication::beep();
}

bool shell_copy_image(const QImage& image)
{
    QClipboard* c = QApplication::clipboard();
    if (!c)
        return false;
    c->setImage(image);
    return true;
}

void shell_ensure_app()
{
    if (QApplication::instance())
        return;
    // Static, because QApplication refers to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "dmsuite";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}
