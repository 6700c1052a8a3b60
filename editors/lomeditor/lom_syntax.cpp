// The frame's command help, colouring, insert/overwrite mode and right-click rule.
#include "lom_frame.h"

#include "common/qt/status_parts.h"

#include <QTextBlock>

namespace {

// The caret's line as bytes (one per character; others read as '?').
std::string caret_line(LomDocument* doc)
{
    return doc->edit()->textCursor().block().text().toLatin1().toStdString();
}

}  // namespace

namespace {

void read_command_help(CommandHelp& help, const EditorSettings& settings,
                       const std::vector<CompilerFamily>& families, int family)
{
    IniFile ini;
    ini_load(ini, settings.help_path + "commands.ini");
    const std::string section =
        family > 0 && size_t(family) < families.size() ? families[size_t(family)].name : "";
    ide_load_command_help(help, ini, section, family);
}

}  // namespace

void LomFrame::load_command_help(int family)
{
    read_command_help(help_, settings_, families_, family);
    // Documents without a family line are coloured with the loaded table.
    for (LomDocument* d : documents())
        if (LomColourer* c = LomColourer::of(d->edit()); c && c->help() == &help_)
            c->set_help(&help_, true);
}

const CommandHelp& LomFrame::colour_table(int family)
{
    if (family <= 0)
        return help_;
    auto [it, added] = colour_tables_.try_emplace(family);
    if (added)
        read_command_help(it->second, settings_, families_, family);
    return it->second;
}

void LomFrame::colour_family(LomDocument* doc)
{
    if (LomColourer* c = LomColourer::of(doc->edit())) {
        c->set_help(&colour_table(doc->family));
        c->colour_visible();  // a text loaded anew
    }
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
