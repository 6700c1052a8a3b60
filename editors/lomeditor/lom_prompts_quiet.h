// The prompts of a close nobody can be asked about (the editor ends by a signal): messages go
// to standard error, every question is answered Cancel and every dialog is cancelled.
#pragma once

#include "lom_prompts.h"

// The line a message becomes: "LomEditor: " once, what the caption says besides the program's
// name, and the text on one line.
QString quiet_message_line(const QString& caption, const QString& text);

class QuietPrompts : public EditorPrompts {
public:
    void message(QWidget* owner, const QString& caption, const QString& text,
                 IdeIcon icon) override;
    IdeAnswer ask(QWidget*, const QString&, const QString&, bool) override
    {
        return IdeAnswer::CANCEL;
    }
    int changed_documents(QWidget*) override { return CLOSE_CANCEL; }
    QStringList open_files(QWidget*, const QString&, const QString&, const QString&, bool) override
    {
        return {};
    }
    QString save_file(QWidget*, const QString&, const QString&, const QString&,
                      const QString&) override
    {
        return {};
    }
    bool print_setup(QWidget*, QPrinter&) override { return false; }
    bool choose_font(QWidget*, QFont&) override { return false; }
    void about(QWidget*) override {}
    int run_dialog(QDialog&) override;
    bool open_help(QWidget*, const QString&, const QString&) override { return false; }
};
