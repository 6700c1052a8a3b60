/*
 * Asks the user through modal Qt dialogs and turns each outcome into a plain value for the caller.
 * Callers reach one shared object through ide_dialog_prompts and see it only as EditorPrompts. A
 * cancelled dialog comes back as an empty list or string, false, or a Cancel value, so callers
 * need no Qt dialog codes for these. The object keeps no state between calls, so they can come in
 * any order. Help is the exception to the modal pattern: it starts an outside viewer and does not
 * wait for it.
 */
#include "lom_prompts.h"

#include "lomeditor/core/help_launch.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The switch has no default, so a compiler can warn when a new IdeIcon lacks its case; a value
// outside the enum ends at NoIcon.
QMessageBox::Icon qt_icon(IdeIcon icon)
{
    switch (icon) {
    case IdeIcon::ERROR: return QMessageBox::Critical;
    case IdeIcon::WARNING: return QMessageBox::Warning;
    case IdeIcon::INFORMATION: return QMessageBox::Information;
    case IdeIcon::QUESTION: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Dialog 5000: the choice for several changed documents.
int changed_documents_dialog(QWidget* owner)
{
    QDialog d(owner);
    d.setObjectName("dialog5000");
    d.setWindowTitle("LomEditor");
    // The layouts, labels and buttons are created without a parent. Adding them to the layout that
    // belongs to d hands them over, and they are deleted with the dialog.
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(d.style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    top->addWidget(icon);
    top->addWidget(new QLabel("Some documents has been changed. Please choose:"), 1);
    auto* buttons = new QHBoxLayout;
    int choice = CLOSE_CANCEL;
    const std::pair<int, const char*> items[] = {{CLOSE_SAVE_ALL, "&Save all"},
                                                 {CLOSE_FORGET, "&Forget"},
                                                 {CLOSE_CONFIRM, "C&onfirm"},
                                                 {CLOSE_CANCEL, "&Cancel"}};
    for (auto [id, label] : items) {
        auto* b = new QPushButton(label);
        b->setObjectName(QString::number(id));
        b->setDefault(id == CLOSE_SAVE_ALL);
        // id is copied into the lambda because it differs for each button, while choice is taken
        // by reference: exec() returns before this function does, so the variable outlives every
        // click.
        QObject::connect(b, &QPushButton::clicked, &d, [&d, &choice, id = id] {
            choice = id;
            d.accept();
        });
        buttons->addWidget(b);
    }
    auto* all = new QVBoxLayout(&d);
    all->addLayout(top);
    all->addLayout(buttons);
    d.exec();  // the close box and Escape leave the choice at Cancel
    return choice;
}

class DialogPrompts : public EditorPrompts {
public:
    void message(QWidget* owner, const QString& caption, const QString& text, IdeIcon icon) override
    {
        QMessageBox box(qt_icon(icon), caption, text, QMessageBox::Ok, owner);
        box.exec();
    }
    IdeAnswer ask(QWidget* owner, const QString& caption, const QString& text,
                  bool with_cancel) override
    {
        auto buttons = QMessageBox::Yes | QMessageBox::No;
        if (with_cancel)
            buttons |= QMessageBox::Cancel;
        QMessageBox box(QMessageBox::Question, caption, text, buttons, owner);
        int r = box.exec();
        if (r == QMessageBox::Yes)
            return IdeAnswer::YES;
        if (r == QMessageBox::No)
            return IdeAnswer::NO;
        // Any result besides Yes and No becomes Cancel only if the caller offered it, otherwise
        // No, so a two-way question never returns a third answer.
        return with_cancel ? IdeAnswer::CANCEL : IdeAnswer::NO;
    }
    int changed_documents(QWidget* owner) override { return changed_documents_dialog(owner); }
    QStringList open_files(QWidget* owner, const QString& title, const QString& filters,
                           const QString& dir, bool multiple) override
    {
        if (multiple)
            return QFileDialog::getOpenFileNames(owner, title, dir, filters);
        QString one = QFileDialog::getOpenFileName(owner, title, dir, filters);
        // An empty name must become an empty list, not a list with one empty name, so that a
        // cancel looks the same for single and multiple selection.
        return one.isEmpty() ? QStringList() : QStringList{one};
    }
    QString save_file(QWidget* owner, const QString& title, const QString& filters,
                      const QString& dir, const QString& suffix) override
    {
        // The dialog is built by hand because the static getSaveFileName takes no default suffix.
        // It opens files unless switched to AcceptSave, and the suffix is added to a name typed
        // without one.
        QFileDialog d(owner, title, dir, filters);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(suffix);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().front();
    }
    bool print_setup(QWidget* owner, QPrinter& printer) override
    {
        QPrintDialog d(&printer, owner);
        // Printing a selection is not offered, as print_document takes the whole text. The dialog
        // writes the user's other choices straight into printer.
        d.setOption(QAbstractPrintDialog::PrintSelection, false);
        return d.exec() == QDialog::Accepted;
    }
    void about(QWidget* owner) override
    {
        QDialog d(owner);
        d.setObjectName("dialog2000");
        d.setWindowTitle("About LomEditor");
        auto* all = new QVBoxLayout(&d);
        for (const char* line : {"Editor for QV LOM/Zolt/Gryfon/Wexo series",
                                 "Version 0.1.0 (2026)", "dmsuite - Display Module Suite"}) {
            auto* l = new QLabel(line);
            l->setAlignment(Qt::AlignHCenter);
            all->addWidget(l);
        }
        auto* close = new QPushButton("&Close");
        close->setObjectName("2010");
        close->setDefault(true);
        QObject::connect(close, &QPushButton::clicked, &d, &QDialog::accept);
        all->addWidget(close, 0, Qt::AlignHCenter);
        close->setFocus();
        d.exec();
    }
    int run_dialog(QDialog& dialog) override { return dialog.exec(); }
    // A help viewer that looks keywords up in the file's index is started with the keyword;
    // otherwise the desktop's viewer takes the file.
    bool open_help(QWidget*, const QString& file, const QString& keyword) override
    {
        // The lookup handed over returns the full path of a program, or an empty string when it is
        // not found.
        const HelpLaunch launch =
            ide_help_launch(file.toStdString(), keyword.toStdString(), [](const std::string& n) {
                return QStandardPaths::findExecutable(QString::fromStdString(n)).toStdString();
            });
        if (!launch.program.empty()) {
            QStringList args;
            for (const std::string& a : launch.args)
                args << QString::fromStdString(a);
            // Only a viewer that really started returns true. With no program or a failed start,
            // the desktop's viewer gets the file without the keyword, so false means the keyword
            // was not used, not that nothing was opened.
            if (QProcess::startDetached(QString::fromStdString(launch.program), args))
                return true;
        }
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
        return false;
    }
    bool choose_font(QWidget* owner, QFont& font) override
    {
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, font, owner);
        // font is written only on OK, so after a cancel the caller's font is unchanged.
        if (ok)
            font = chosen;
        return ok;
    }
};

}  // namespace

EditorPrompts& ide_dialog_prompts()
{
    // Built on the first call and kept until the program ends; callers hold a reference and must
    // not delete it.
    static DialogPrompts prompts;
    return prompts;
}
