// The frame's Search menu, the caret position and the file statistics.
#include "lom_frame.h"
#include "platform/window_place.h"

#include "common/recent_files.h"
#include "common/qt/status_parts.h"
#include "lom_search_dialogs.h"
#include "lomeditor/core/replace_run.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Each byte becomes exactly one character, so no byte sequence is invalid, and the explicit size
// keeps zero bytes inside the string.
QString latin1(const std::string& s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Reads the "x,y" form that run_search_dialog stores. Both values start at 50, so "120" without a
// comma leaves y at 50, before window_coord is applied.
QPoint parse_point(const std::string& text)
{
    int x = 50, y = 50;
    size_t comma = text.find(',');
    ini_parse_int(text, &x);
    if (comma != std::string::npos)
        ini_parse_int(std::string_view(text).substr(comma + 1), &y);
    return {window_coord(x), window_coord(y)};
}

// The document's end as a position: the characters before the closing paragraph mark.
int text_length(const QTextDocument* d)
{
    // An empty document still counts one character, which gives 0 here.
    return d->characterCount() - 1;
}

}  // namespace

// The options are kept twice, as find_ for searching and as text in the settings; changing them
// only here keeps the two in step.
void LomFrame::set_find_options(const FindOptions& o)
{
    find_ = o;
    settings_.find_option = ide_format_find_option(o);
}

// The selected text becomes the search text when it lies on one line and is shorter than
// 256 characters.
QString LomFrame::search_selection(LomDocument* doc) const
{
    QTextCursor c = doc->edit()->textCursor();
    if (!c.hasSelection())
        return {};
    QTextDocument* d = doc->edit()->document();
    // Blocks are compared, so a line selected together with its line break ends in the next block
    // and already counts as more than one line.
    if (d->findBlock(c.selectionStart()) != d->findBlock(c.selectionEnd()))
        return {};
    QString text = c.selectedText();
    return text.size() < 256 ? text : QString();
}

// Searches from the current selection and selects what it finds, so repeated calls walk through
// the document. The limits are range_start_ and range_end_, which a caller sets beforehand.
// wrapped is cleared before any early return and tells that the search restarted from the other
// end, even if that found nothing.
bool LomFrame::ide_find_next(QWidget* owner, LomDocument* doc, bool* wrapped)
{
    if (wrapped)
        *wrapped = false;
    if (doc)
        doc->finish_loading();
    QString text = latin1(settings_.find[0]);
    if (text.isEmpty()) {
        prompts().message(owner, "Information", "Please specify text to find.",
                          IdeIcon::INFORMATION);
        return false;
    }
    QTextDocument::FindFlags flags;
    if (find_.match_case)
        flags |= QTextDocument::FindCaseSensitively;
    if (find_.whole_word)
        flags |= QTextDocument::FindWholeWords;
    const bool backward = find_.direction == FIND_BACKWARD;
    if (backward)
        flags |= QTextDocument::FindBackward;
    QPlainTextEdit* edit = doc->edit();
    QTextDocument* d = edit->document();
    // An occurrence that lies wholly between lo and hi, searching from `from`.
    auto search = [&](int from, int lo, int hi) {
        QTextCursor f = d->find(text, from, flags);
        // Backwards, an occurrence may start before `from` and still reach beyond it.
        while (backward && !f.isNull() && f.selectionEnd() > from && f.selectionStart() > 0)
            f = d->find(text, f.selectionStart(), flags);
        // An occurrence that crosses a limit counts as not found: with hi at 20, one from 18 to 22
        // is refused, and no further one is tried.
        if (!f.isNull() && (f.selectionStart() < lo || f.selectionEnd() > hi ||
                            (backward && f.selectionEnd() > from)))
            return QTextCursor();
        return f;
    };
    QTextCursor c = edit->textCursor();
    // A negative range_end_ stands for the end of the text, looked up on each call because
    // replacements change the length.
    int hi = range_end_ < 0 ? text_length(d) : range_end_;
    // Starting behind the selection, or in front of it when going backwards, keeps the occurrence
    // selected now from being found again.
    QTextCursor found = backward ? search(c.selectionStart(), range_start_, hi)
                                 : search(c.selectionEnd(), range_start_, hi);
    // A search limited to the selection never wraps. The second try covers the whole document
    // instead of the range.
    if (found.isNull() && find_.scope != FIND_SCOPE_SELECTION && find_.wrap) {
        // Once more from the other end of the document.
        QTextCursor end(d);
        end.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        edit->setTextCursor(end);
        found = search(end.position(), 0, text_length(d));
        if (wrapped)
            *wrapped = true;
    }
    if (found.isNull())
        return false;
    edit->setTextCursor(found);
    return true;
}

// Runs the Search or Replace dialog, keeping FindPos up to date; on OK its options become
// the search options.
bool LomFrame::run_search_dialog(SearchDialogBase& dialog)
{
    // The position is stored while the dialog moves, so it is remembered even when the dialog is
    // cancelled.
    dialog.moved = [this](const QPoint& p) {
        settings_.find_pos = std::to_string(p.x()) + "," + std::to_string(p.y());
    };
    if (prompts().run_dialog(dialog) != QDialog::Accepted)
        return false;
    set_find_options(dialog.options());
    return true;
}

void LomFrame::ide_find_dialog()
{
    LomDocument* doc = active_document();
    if (!doc)
        return;
    FindDialog dialog(this, prompts(), settings_.find, find_, search_selection(doc),
                      parse_point(settings_.find_pos));
    if (!run_search_dialog(dialog))
        return;
    // The range goes back to the whole document before the search, as ide_find_next would
    // otherwise keep to the limits last set.
    range_start_ = 0;
    range_end_ = -1;
    if (!ide_find_next(this, doc))
        prompts().message(this, "Information", IDE_NO_MORE_FOUND, IdeIcon::INFORMATION);
}

void LomFrame::ide_replace_dialog()
{
    LomDocument* doc = active_document();
    if (!doc)
        return;
    QTextCursor c = doc->edit()->textCursor();
    QTextDocument* d = doc->edit()->document();
    bool multi_line =
        c.hasSelection() && d->findBlock(c.selectionStart()) != d->findBlock(c.selectionEnd());
    ReplaceDialog dialog(this, prompts(), settings_.find, settings_.replace, find_,
                         search_selection(doc), multi_line, c.hasSelection(),
                         parse_point(settings_.find_pos));
    if (!run_search_dialog(dialog))
        return;
    // The texts are read only now because the dialog was given both lists; the first entry of each
    // is used.
    replace_all(doc, latin1(settings_.find[0]), latin1(settings_.replace[0]));
}

// Replaces the occurrences of the range, asking first when confirm is on; what the run does
// at each step is replace_run's. Without questions the run is replace_quietly's.
void LomFrame::replace_all(LomDocument* doc, const QString& find, const QString& by)
{
    // The range is computed from the text length and the selection, so the text has to be complete
    // first.
    doc->finish_loading();
    QPlainTextEdit* edit = doc->edit();
    QTextCursor c = edit->textCursor();
    ReplaceRun run =
        replace_run_start(find_, c.selectionStart(), c.selectionEnd(),
                          text_length(edit->document()), int(find.size()), int(by.size()));
    // ide_find_next reads find_, not the run, so options changed by the run must be stored before
    // the first search.
    if (run.options_changed)
        set_find_options(run.options);
    // The search starts at the caret, so it is moved first; a negative value leaves it where it
    // is.
    if (run.caret >= 0) {
        c.setPosition(run.caret);
        edit->setTextCursor(c);
    }
    range_start_ = run.range_start;
    range_end_ = run.range_end;
    if (!run.options.confirm) {
        replace_quietly(doc, find, by, run);
        finish_replace(run);
        return;
    }
    IdeAnswer answer = IdeAnswer::YES;
    bool wrapped = false;
    // After No the occurrence stays selected and the next search starts beyond it. After Cancel
    // the loop condition fails before another search is made.
    while (answer != IdeAnswer::CANCEL && ide_find_next(this, doc, &wrapped)) {
        QTextCursor hit = edit->textCursor();
        if (!replace_run_meet(run, hit.selectionStart(), hit.selectionEnd(), wrapped))
            break;
        if (run.options.confirm)
            answer = prompts().ask(this, "Find and Replace",
                                   "Would you like to change the selected text?", true);
        if (answer != IdeAnswer::YES)
            continue;
        // The start is noted before inserting, because the cursor then stands behind the new text.
        // Selecting the replacement makes the next search start outside it, so replacing "a" by
        // "aa" does not find its own result again.
        int at = hit.selectionStart();
        hit.beginEditBlock();
        hit.insertText(by);
        hit.endEditBlock();
        hit.setPosition(at);
        hit.setPosition(at + int(by.size()), QTextCursor::KeepAnchor);
        edit->setTextCursor(hit);
        replace_run_replaced(run, at);
        // A replacement of another length shifts the text behind it, so the run's updated end is
        // taken over before the next search.
        range_end_ = run.range_end;
    }
    finish_replace(run);
}

// The closing message; the search range is back at rest.
void LomFrame::finish_replace(const ReplaceRun& run)
{
    prompts().message(this, "Information", QString::fromStdString(replace_run_summary(run)),
                      IdeIcon::INFORMATION);
    // Without this, a later search for the next occurrence would stay confined to this run's
    // range.
    range_start_ = 0;
    range_end_ = -1;
}

void LomFrame::ide_goto_dialog()
{
    LomDocument* doc = active_document();
    if (!doc)
        return;
    GotoDialog dialog(this, prompts(), doc->edit()->document()->blockCount());
    if (prompts().run_dialog(dialog) != QDialog::Accepted)
        return;
    QTextCursor c(doc->edit()->document()->findBlockByNumber(dialog.line() - 1));
    doc->edit()->setTextCursor(c);
    doc->edit()->ensureCursorVisible();
}

void LomFrame::ide_statistics()
{
    std::vector<LomDocument*> docs = documents();
    if (docs.empty())
        return;
    StatisticsView view;
    for (LomDocument* d : docs) {
        TextCounts one;
        ide_count_text(one, d->bytes());
        // files is still 0 for the first document only, which supplies the title and the separate
        // first figures; the sums below include it too.
        if (view.files == 0) {
            view.first = one;
            view.title =
                QString::fromStdString(app_shorten_path(d->windowTitle().toStdString(), 50));
        }
        view.all.lines += one.lines;
        view.all.words += one.words;
        view.all.characters += one.characters;
        view.all.bytes += one.bytes;
        ++view.files;
    }
    StatisticsDialog dialog(this, view);
    prompts().run_dialog(dialog);
}

// The status bar's second field: "column / line" of the selection's start, or of its end while the
// selection is being extended from a start that stays.
void LomFrame::show_caret_position(bool force)
{
    LomDocument* doc = active_document();
    if (!doc)
        return;
    QTextCursor c = doc->edit()->textCursor();
    std::pair<int, int> now{c.selectionStart(), c.selectionEnd()};
    if (now == last_selection_ && !force)
        return;  // the same selection, seen again
    // From a caret at 5, a selection of 5 to 9 keeps its start, so 9 is shown; extended the other
    // way to 2 to 5, the start has moved and 2 is shown.
    int shown =
        now.first != now.second && now.first == last_selection_.first ? now.second : now.first;
    QTextBlock b = doc->edit()->document()->findBlock(shown);
    // Both numbers count from 1: position 12 in a block that starts at 10 and has number 2 is
    // shown as "3 / 3".
    status_->app_status_text(
        2, QString("%1 / %2").arg(shown - b.position() + 1).arg(b.blockNumber() + 1));
    // The old selection has to be passed on before last_selection_ is overwritten.
    previous_selection_ = last_selection_;
    last_selection_ = now;
}
