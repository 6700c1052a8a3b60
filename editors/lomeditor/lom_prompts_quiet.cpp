#include "lom_prompts_quiet.h"

#include <QDialog>

#include <cstdio>

QString quiet_message_line(const QString& caption, const QString& text)
{
    // The captions name the program ("LomEditor", "Error: LomEditor"): the line names it once,
    // in front, followed by what else the caption says.
    const QString program = "LomEditor";
    QString rest = caption.trimmed();
    if (rest.endsWith(program))
        rest.chop(program.size());
    rest = rest.trimmed();
    if (rest.endsWith(':'))
        rest.chop(1);
    QString line = program + ": " + (rest.isEmpty() ? QString() : rest + ": ") + text;
    line.replace('\n', ' ');
    return line;
}

void QuietPrompts::message(QWidget*, const QString& caption, const QString& text, IdeIcon)
{
    std::fprintf(stderr, "%s\n", quiet_message_line(caption, text).toLocal8Bit().constData());
}

int QuietPrompts::run_dialog(QDialog&)
{
    return QDialog::Rejected;
}
