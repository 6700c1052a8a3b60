// Every question and message box the macro editor shows goes through EditorPrompts, so that
// tests answer them without a modal dialog.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QFont;
class QPrinter;
class QWidget;

enum class IdeIcon { ERROR, WARNING, INFORMATION, QUESTION };
enum class IdeAnswer { YES, NO, CANCEL };

// The choices of the changed-documents dialog.
enum IdeCloseMode : int {
    CLOSE_SAVE_ALL = 5002,
    CLOSE_FORGET = 5004,
    CLOSE_CONFIRM = 5006,
    CLOSE_CANCEL = 5008
};

class EditorPrompts {
public:
    virtual ~EditorPrompts() = default;
    virtual void message(QWidget* owner, const QString& caption, const QString& text,
                         IdeIcon icon) = 0;
    // Yes/No, or Yes/No/Cancel with with_cancel.
    virtual IdeAnswer ask(QWidget* owner, const QString& caption, const QString& text,
                          bool with_cancel) = 0;
    // "Some documents has been changed. Please choose:" -> one of IdeCloseMode.
    virtual int changed_documents(QWidget* owner) = 0;
    // File dialogs; an empty answer is a cancel.
    virtual QStringList open_files(QWidget* owner, const QString& title, const QString& filters,
                                   const QString& dir, bool multiple) = 0;
    virtual QString save_file(QWidget* owner, const QString& title, const QString& filters,
                              const QString& dir, const QString& default_suffix) = 0;
    // The print dialog: false when cancelled.
    virtual bool print_setup(QWidget* owner, QPrinter& printer) = 0;
    virtual bool choose_font(QWidget* owner, QFont& font) = 0;
    // The About box.
    virtual void about(QWidget* owner) = 0;
    // Runs one of the editor's modal dialogs; its result (QDialog::Accepted or Rejected).
    virtual int run_dialog(QDialog& dialog) = 0;
    // Shows a help file that exists, at keyword when one is given. True when the viewer was
    // given the keyword to look up.
    virtual bool open_help(QWidget* owner, const QString& file, const QString& keyword) = 0;
};

// The real dialogs.
EditorPrompts& ide_dialog_prompts();
