/*
 * Answers the designer's questions with Qt's modal dialogs, each call blocking until the user is
 * done. Both file choosers share one helper and report a cancel as an empty string; the colour and
 * font choosers report it as nullopt.
 */
#include "gauge_prompts.h"

#include "common/font_import.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>

namespace {

QString ask_file(QWidget* owner, const QString& title, const QString& filters, const QString& dir,
                 const QString& default_suffix, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(owner, title, dir, filters);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix(default_suffix);
    // Opening accepts only a file that exists, while saving may name a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

}  // namespace

void GaugeDialogs::message(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox::warning(owner, caption, text);
}

QString GaugeDialogs::open_file(QWidget* owner, const QString& title, const QString& filters,
                                const QString& dir, const QString& default_suffix)
{
    return ask_file(owner, title, filters, dir, default_suffix, QFileDialog::AcceptOpen);
}

QString GaugeDialogs::save_file(QWidget* owner, const QString& title, const QString& filters,
                                const QString& dir, const QString& default_suffix)
{
    return ask_file(owner, title, filters, dir, default_suffix, QFileDialog::AcceptSave);
}

std::optional<QColor> GaugeDialogs::choose_colour(QWidget* owner, const QColor& start,
                                                  std::array<QColor, 16>& custom)
{
    // Qt keeps the custom colours for the whole process, so the caller's sixteen are put in before
    // the dialog is built.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, custom[size_t(i)]);
    QColorDialog dialog(start, owner);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // Read back before the cancel is looked at, so custom colours changed in a cancelled dialog
    // are kept too.
    for (int i = 0; i < 16; ++i)
        custom[size_t(i)] = QColorDialog::customColor(i);
    if (!ok)
        return std::nullopt;
    return dialog.selectedColor();
}

std::optional<QFont> GaugeDialogs::choose_font(QWidget* owner, const QFont& start)
{
    QFontDialog dialog(start, owner);
    dialog.setOption(QFontDialog::ScalableFonts);
    // A face that is not installed is shown as a stand-in; left as it was, it stays asked for.
    const QString shown = dialog.currentFont().family();
    // The family shown was noted before this call, since afterwards it could be the user's choice.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    QFont f = dialog.selectedFont();
    // If the start font asks for A and the dialog shows B instead, leaving B answers A with the
    // chosen size and style; picking C answers C.
    if (f.family() == shown) {
        f.setFamily(start.family());
    } else {
        // The family by its own name (the dialog names a family several foundries make
        // "Family [foundry]"), as the renderer finds it.
        const std::vector<std::string> plain = font_import_faces({f.family().toStdString()});
        // When no plain name comes back, the family stays as the dialog gave it.
        if (!plain.empty())
            f.setFamily(QString::fromStdString(plain.front()));
    }
    return f;
}
