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
