// Replace All without questions: the occurrences are found in one pass over the text as it
// was, then replaced from the last to the first (so that the positions still to come stay
// where they are) in slices that make one undoable step together. A long run shows its
// progress in the status bar.
#include "lom_frame.h"

#include "lom_progress.h"
#include "lomeditor/core/replace_run.h"
#include "lomeditor/core/replace_scan.h"

#include <QPointer>
#include <QTextDocument>
#include <algorithm>

namespace {

constexpr size_t SCAN_SLICE = 4096;     // occurrences found between looks at the clock
constexpr size_t REPLACE_SLICE = 2048;  // replacements between looks at the clock

bool qt_is_word(char16_t c)
{
    return QChar(c).isLetterOrNumber();
}

// The text as the document's own search compares it, in place: a no-break space counts as a
// blank, and case is folded when it does not matter.
void as_searched(QString& text, bool match_case)
{
    QChar* c = text.data();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i] == QChar::Nbsp)
            c[i] = QLatin1Char(' ');
        if (match_case)
            continue;
        if (c[i].isHighSurrogate() && i + 1 < n && c[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c[i], c[i + 1]));
            c[i] = QChar::highSurrogate(folded);
            c[++i] = QChar::lowSurrogate(folded);
        } else {
            c[i] = c[i].toCaseFolded();
        }
    }
}

std::u16string_view view(const QString& s)
{
    return {reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size())};
}

}  // namespace

void LomFrame::replace_quietly(LomDocument* doc, const QString& find, const QString& by,
                               ReplaceRun& run)
{
    QPointer<LomDocument> alive(doc);
    QPlainTextEdit* edit = doc->edit();
    QTextDocument* d = edit->document();
    const QTextCursor at = edit->textCursor();
    const bool backward = run.options.direction == FIND_BACKWARD;
    const int length = d->characterCount() - 1;

    QString text = d->toRawText();
    text.truncate(length);
    as_searched(text, run.options.match_case);
    QString needle = find;
    as_searched(needle, run.options.match_case);
    ReplaceScanText t;
    t.text = view(text);
    t.find = view(needle);
    t.by = view(by);
    t.whole_word = run.options.whole_word != 0;
    t.backward = backward;
    t.lo = size_t(std::max(run.range_start, 0));
    t.hi = size_t(run.range_end < 0 ? length : std::min(run.range_end, length));
    t.is_word = qt_is_word;

    replacing_ = true;
    LomProgress progress(status_);
    std::vector<size_t> hits;
    ReplaceScan scan =
        replace_scan_start(t, size_t(backward ? at.selectionStart() : at.selectionEnd()));
    for (size_t hit; (hit = replace_scan_next(t, scan)) != std::u16string_view::npos;) {
        hits.push_back(hit);
        if (hits.size() % SCAN_SLICE == 0 && progress.due())
            progress.show(QString("Searching: %1 found").arg(hits.size()));
    }

    // The last first; the undo history gets one step for the whole run.
    std::sort(hits.begin(), hits.end(), std::greater<>());
    const int n = int(find.size());
    QTextCursor c(d);
    for (size_t done = 0; done < hits.size() && alive;) {
        if (done == 0)
            c.beginEditBlock();
        else
            c.joinPreviousEditBlock();
        const size_t end = std::min(hits.size(), done + REPLACE_SLICE);
        for (; done < end; ++done) {
            c.setPosition(int(hits[done]));
            c.setPosition(int(hits[done]) + n, QTextCursor::KeepAnchor);
            c.insertText(by);
        }
        c.endEditBlock();
        if (done < hits.size() && progress.due())
            progress.show(QString("Replacing: %1 of %2").arg(done).arg(hits.size()));
    }
    replacing_ = false;
    if (!alive || hits.empty())
        return;

    for (size_t hit : hits) {
        replace_run_meet(run, int(hit), int(hit) + n, false);
        replace_run_replaced(run, int(hit));
    }
    // The replacement made last is selected, where it is now.
    const size_t last = backward ? hits.back() : hits.front();
    const int before = backward ? 0 : int(hits.size()) - 1;  // replacements in front of it
    const int pos = int(last) + before * run.delta;
    QTextCursor sel(d);
    sel.setPosition(pos);
    sel.setPosition(pos + int(by.size()), QTextCursor::KeepAnchor);
    edit->setTextCursor(sel);
    edit->ensureCursorVisible();
}
