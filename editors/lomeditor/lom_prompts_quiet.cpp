#include "lom_prompts_quiet.h"

#include <QDialog>

#include <cstdio>

void QuietPrompts::message(QWidget*, const QString& caption, const QString& text, IdeIcon)
{
    QString line = text;
    line.replace('\n', ' ');
    std::fprintf(stderr, "LomEditor: %s: %s\n", caption.toLocal8Bit().constData(),
                 line.toLocal8Bit().constData());
}

int QuietPrompts::run_dialog(QDialog&)
{
    return QDialog::Rejected;
}
