// The frame's command help, colouring, insert/overwrite mode and right-click rule.
#include "lom_frame.h"

#include "common/status_parts.h"

#include <QTextBlock>

namespace {

// The caret's line as bytes (one per character; others read as '?').
std::string caret_line(LomDocument* doc)
{
    return doc->edit()->textCursor().block().text().toLatin1().toStdString();
}

}  // namespace

void LomFrame::load_command_help(int family)
{
    IniFile ini;
    ini_load(ini, settings_.help_path + "commands.ini");
    const std::string section =
        family > 0 && size_t(family) < families_.size() ? families_[size_t(family)].name : "";
    ide_load_command_help(help_, ini, section, family);
    // Every document is coloured with the new family's commands and keywords.
    for (LomDocument* d : documents())
        if (auto* h = d->edit()->document()->findChild<LomHighlighter*>())
            h->rehighlight();
}

void LomFrame::ide_show_command_help(LomDocument* doc)
{
    if (!doc)
        return;
    HelpLookup h = ide_command_help(help_, caret_line(doc));
    help_keyword_ = h.keyword;
    // Shown again when the text differs too: a table loaded since, or another unknown
    // command, gives the same index another text.
    const QString text = QString::fromLatin1(h.text.data(), qsizetype(h.text.size()));
    if (h.index == shown_help_ && text == shown_help_text_)
        return;
    shown_help_ = h.index;
    shown_help_text_ = text;
    status_->app_status_text(0, text);
}

// One mode for the whole editor: every document follows it.
void LomFrame::set_overwrite(bool on)
{
    overwrite_ = on;
    for (LomDocument* d : documents())
        d->edit()->setOverwriteMode(on);
    status_->app_status_text(1, on ? "Overwrite" : "Insert");
}

// A right click keeps a selection for the edit commands, except on a font line, where the
// caret goes to the click (for "Select Font for EditBox"); without a selection the caret
// goes to the click.
void LomFrame::right_press(LomDocument* doc, const QPoint& pos)
{
    QPlainTextEdit* edit = doc->edit();
    QTextCursor at = edit->cursorForPosition(pos);
    if (edit->textCursor().hasSelection() &&
        !ide_is_font_line(at.block().text().toLatin1().toStdString()))
        return;
    edit->setTextCursor(at);
}
