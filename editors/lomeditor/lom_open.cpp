// The double click: what the caret stands on is opened, edited or selected.
#include "imaging/fonts/font_ranges.h"
#include "imaging/fonts/font_text.h"
#include "imaging/formats/g16_block.h"
#include "lom_editbox.h"
#include "common/qt/font_import_dialog.h"
#include "lom_frame.h"
#include "lomeditor/core/caret_target.h"
#include "lomeditor/core/winfont_params.h"
#include "platform/process.h"

#include <QCursor>
#include <QTextBlock>

namespace {

// Gives one byte per character, so a column in the string is also a column in the text block.
std::string latin1(const QString& s)
{
    return s.toLatin1().toStdString();
}

QString from_latin1(const std::string& s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Selects [from, from + length) of the caret's line.
void select_in_line(QPlainTextEdit* edit, size_t from, size_t length)
{
    // The line is the one holding the cursor's position, not its anchor. The caret ends up behind
    // the selected part, and a following insertText() replaces that part.
    QTextCursor c = edit->textCursor();
    const int start = c.block().position() + int(from);
    c.setPosition(start);
    c.setPosition(start + int(length), QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
}

}  // namespace

// Returns false only when the caret stands on nothing known. A cancelled dialog, a missing font or
// a file that cannot be opened still counts as handled and returns true.
bool LomFrame::ide_open_under_caret(LomDocument* doc)
{
    QPlainTextEdit* edit = doc->edit();
    QTextCursor c = edit->textCursor();
    const QTextBlock block = edit->document()->findBlock(c.selectionStart());
    const std::string line = latin1(block.text());
    // The start of the selection counts, not the caret: a block at 200 and a selection from 212
    // give column 12.
    const size_t column = size_t(c.selectionStart() - block.position());
    const CaretAction a = ide_caret_action(line, column);
    if (a.kind == CaretKind::NONE)
        return false;
    // Handled before the common selection below, because ide_winfont_edit() selects a range of its
    // own.
    if (a.kind == CaretKind::WINFONT) {
        ide_winfont_edit(doc, line, a.token.column);
        return true;
    }
    select_in_line(edit, a.start, a.length);
    if (a.kind == CaretKind::STRING) {
        if (!editbox_font_.loaded()) {
            prompts().message(this, "No Editbox-Font selected !",
                              "You have to select a Font for EditBox\nby clicking right on "
                              "'Font:' or 'WinFont:'\nand 'Select Font for EditBox'",
                              IdeIcon::ERROR);
            return true;
        }
        // The same flag reads the codes and writes them back, so a string opened with a brace
        // keeps its notation.
        const bool hex = a.token.open == '{';
        EditboxDialog dialog(this, prompts(), *editbox_list_, editbox_font_, editbox_title_,
                             editbox_codes(a.token.token, hex), settings_.paste_mirror,
                             QCursor::pos());
        // The token is still selected, so the insertion replaces it in one undoable step; a cancel
        // leaves the text as it was.
        if (prompts().run_dialog(dialog) == QDialog::Accepted)
            edit->textCursor().insertText(from_latin1(editbox_text(dialog.codes(), hex)));
        return true;
    }
    // The remaining kinds are only selected.
    if (a.kind != CaretKind::FILE)
        return true;
    const int line_no = block.blockNumber();
    // The prefix is worked out from the document's lines as they stand in the editor, unsaved
    // changes included.
    const std::string prefix = ide_path_prefix(
        [&](int k) { return latin1(edit->document()->findBlockByNumber(k).text()); }, line_no);
    const PathResult file = ide_resolve_path(doc->path(), ide_prefixed_name(prefix, a.token.token));
    if (!file.ok()) {
        prompts().message(this, "Error: LomEditor",
                          QString("Cannot open file:\n'%1'").arg(from_latin1(file.path)),
                          IdeIcon::ERROR);
        return true;
    }
    const OpenAction how =
        ide_open_action(file.path, [this](int tool) { return tools_.count(tool) > 0; });
    switch (how.how) {
    case OpenHow::DOCUMENT: ide_doc_open(file.path, nullptr, settings_.child_show, 0); break;
    case OpenHow::TOOL: {
        // at() throws for a number that is not in tools_, so the TOOL answer has to rest on the
        // test passed in above.
        const std::string& tool = tools_.at(how.tool);
        const QPoint origin = geometry().topLeft();
        proc_start(ide_tool_argv(tool, file.path, how, origin.x(), origin.y()),
                   path_dir_part(tool));
        break;
    }
    case OpenHow::SYSTEM:
        // Without xdg-open on the path nothing is started, and the double click still counts as
        // handled.
        if (std::string opener = proc_find_on_path("xdg-open"); !opener.empty())
            proc_start({opener, file.path});
        break;
    case OpenHow::NOTHING: break;
    }
    return true;
}

void LomFrame::ide_winfont_edit(LomDocument* doc, const std::string& line, size_t face_column)
{
    const WinfontLine w = ide_winfont_line(line, face_column);
    select_in_line(doc->edit(), w.start, w.end - w.start);
    WinFontImport start;
    std::string message;
    // Bad parameters only bring a warning; the dialog opens all the same with what start holds.
    if (!ide_winfont_params(w.params, start, message))
        prompts().message(this, "Import WinFont", QString::fromStdString(message),
                          IdeIcon::WARNING);
    start.face = w.face;
    FontImportDialog dialog(this, start,
                            {.overview_name = "LomEditorFontOverview", .editbox_box = true});
    if (prompts().run_dialog(dialog) != QDialog::Accepted)
        return;
    // One undoable step; the line's bytes stay bytes (a face name in UTF-8 included).
    doc->edit()->textCursor().insertText(from_latin1(font_spec_text(dialog.choice())));
    // Must follow the insertion, because ide_select_editbox_font() reads the parameters from the
    // caret's line again.
    if (dialog.use_for_editbox())
        ide_select_editbox_font(doc);
}

// Loads the font named on the caret's line into the shared editbox_list_ and then renews
// editbox_font_ and its title. The early returns come before the list is touched, so they leave
// the font in use as it is.
void LomFrame::ide_select_editbox_font(LomDocument* doc)
{
    QPlainTextEdit* edit = doc->edit();
    const QTextBlock block = edit->textCursor().block();
    const EditboxFontLine line = editbox_font_line(latin1(block.text()));
    const QString title = from_latin1(line.title);
    if (line.kind == EditboxFontLine::WINFONT) {
        WinFontImport imp;
        std::string message;
        // Here bad parameters end the selection, unlike in ide_winfont_edit(), since no dialog
        // follows to correct them.
        if (!ide_winfont_params(line.params, imp, message)) {
            prompts().message(this, title, QString::fromStdString(message), IdeIcon::WARNING);
            return;
        }
        imp.face = line.face;
        const ImgStatus rendered = winfont_render(imp, *editbox_list_);
        // The list is emptied but the function goes on, so editbox_font_ is rebuilt from the empty
        // list too. A code_over of 300 is reported as 45.
        if (rendered.error == ImgError::BAD_CODE) {
            imglist_free(*editbox_list_);
            prompts().message(this, title,
                              QString("Error!\nFont not used,\ntoo many characters (%1)")
                                  .arg(imp.code_over - 255),
                              IdeIcon::WARNING);
        }
    } else if (line.kind == EditboxFontLine::FILE) {
        const std::string prefix = ide_path_prefix(
            [&](int k) { return latin1(edit->document()->findBlockByNumber(k).text()); },
            block.blockNumber());
        const PathResult file = ide_resolve_path(doc->path(), ide_prefixed_name(prefix, line.file));
        std::string ext = path_extension(file.path);
        // Upper case makes .g16 and .G16 equal; toupper() needs the unsigned cast, as a negative
        // char is outside its range.
        for (char& c : ext)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        if (!file.ok() || (ext != ".G16" && ext != ".FXT"))
            return;  // a missing file or another kind keeps the font
        // Only now, with the file found and its kind accepted, is the old list given up. A failed
        // read empties it again, so no half-read font remains.
        imglist_free(*editbox_list_);
        if (!(ext == ".G16" ? g16_read(*editbox_list_, file.path)
                            : fxt_load(*editbox_list_, file.path)))
            imglist_free(*editbox_list_);
    } else {
        return;
    }
    // Built anew whenever the list has changed, so that the font and its title match the list's
    // contents.
    editbox_font_ = ::editbox_font(*editbox_list_);
    editbox_title_ = title;
}
