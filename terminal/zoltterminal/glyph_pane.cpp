/*
 * Shows coloured text wrapped character by character to the viewport's width, with a selection, a
 * caret and optional editing. text_ and kinds_ run in parallel, one kind per character; runs_
 * holds where each colour starts and rows_ where each row starts. append and replaceRange change
 * these together, wrap again, then adjust the scroll range and ask for a repaint. Painting, mouse
 * hits and caret moves all turn indexes into pixels through advance(), so they agree on where a
 * character stands. The selection is what lies between anchor_ and caret_.
 */
#include "glyph_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>

#include "zoltterminal/core/pane_caret.h"

// advances_ has a slot for each 16-bit character value, with -1 for one not measured yet.
GlyphPane::GlyphPane(QWidget* parent) : QAbstractScrollArea(parent), advances_(65536, -1)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    QFont f = font();
    f.setKerning(false);
    // Also sets line_height_ and the first entry of rows_, which the other methods rely on.
    setPaneFont(f);
    connect(&blink_, &QTimer::timeout, this, [this] {
        caret_on_ = !caret_on_;
        viewport()->update();
    });
}

int GlyphPane::advance(char16_t c) const
{
    // Filled on first use, and a char16_t cannot index past the table. The minimum of 1 keeps a
    // width from looking like the -1 marker and gives characters without width a place the caret
    // can stand on.
    int& a = advances_[c];
    if (a < 0)
        a = std::max(1, QFontMetrics(font()).horizontalAdvance(QChar(c)));
    return a;
}

void GlyphPane::setPaneFont(const QFont& font)
{
    QFont f = font;
    // With kerning a drawn piece would not be as wide as the sum of its single advances, and
    // caret, selection and mouse would drift from the glyphs.
    f.setKerning(false);
    setFont(f);
    // The old font's widths must go before wrapFrom measures again, and setFont must come before
    // that too, because advance() measures with font().
    std::fill(advances_.begin(), advances_.end(), -1);
    line_height_ = std::max(1, QFontMetrics(f).lineSpacing());
    wrapFrom(0);
    updateScroll(true);
}

void GlyphPane::setEditable(bool on, QColor colour)
{
    editable_ = on;
    typed_colour_ = colour;
}

void GlyphPane::wrapFrom(size_t row)
{
    // Keeps the rows up to and including this one and lays out again from its start: with rows_
    // {0, 80, 160, 240} and row 1, {0, 80} stays and wrapping goes on at 80. The row must exist,
    // as a larger number would make resize add rows that start at 0.
    if (rows_.empty() || row == 0)
        rows_.assign(1, 0);
    else
        rows_.resize(row + 1);
    last_row_width_ = 0;
    wrapTail(rows_.back());
}

void GlyphPane::wrapTail(size_t from)
{
    const int width = std::max(1, viewport()->width());
    // Goes on from the width already used in the last row, so append measures only the new text.
    // Every change to rows_ must therefore keep last_row_width_ in step.
    int x = last_row_width_;
    for (size_t i = from; i < text_.size(); ++i) {
        int a = advance(text_[i]);
        // With a width of 100 and advances of 30, three characters reach 90 and the fourth starts
        // a row, since 120 is too wide. The test for x > 0 lets a character wider than the
        // viewport stay in the row it opens, without an empty row before it.
        if (x > 0 && x + a > width) {
            rows_.push_back(i);
            x = 0;
        }
        x += a;
    }
    last_row_width_ = x;
}

void GlyphPane::append(const std::u16string& text, QColor colour)
{
    // Empty text still drops the selection and takes caret and view to the end.
    if (!text.empty()) {
        // A run starts only where the colour changes, so the starts in runs_ keep rising, as the
        // search in colourAt needs.
        if (runs_.empty() || runs_.back().colour != colour)
            runs_.push_back({text_.size(), colour});
        const size_t from = text_.size();
        text_ += text;
        kinds_.reserve(text_.size());
        // Glyphs and separators alternate from the start of this piece, not of the whole text: "A
        // B " becomes glyph, separator, glyph, separator. A piece that began with a separator
        // would get its kinds the wrong way round.
        for (size_t i = from; i < text_.size(); ++i)
            kinds_.push_back((i - from) % 2 ? PaneChar::SEPARATOR : PaneChar::GLYPH);
        wrapTail(from);  // only the last row and those after it change
    }
    // The insertion goes to an empty selection at the end: the caret ends there.
    anchor_ = caret_ = text_.size();
    updateScroll(true);
    viewport()->update();
}

void GlyphPane::clear()
{
    text_.clear();
    kinds_.clear();
    runs_.clear();
    // Even empty text has one row, starting at 0: wrapFrom, xOf and the key handling read an entry
    // without asking.
    rows_.assign(1, 0);
    last_row_width_ = 0;
    anchor_ = caret_ = 0;
    updateScroll(true);
    viewport()->update();
}

QColor GlyphPane::colourAt(size_t i) const
{
    // Finds the first run starting after i; the one before it covers i. With starts 0, 10 and 25,
    // index 12 finds 25 and takes the run at 10. Without a run before it the colour is invalid,
    // which paintEvent draws in the palette's text colour.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                               [](size_t v, const Run& r) { return v < r.start; });
    return it == runs_.begin() ? QColor() : std::prev(it)->colour;
}

// Replaces [from, to) by text (typed characters in colour): the runs after it move, the rows
// from the changed one on are wrapped again.
void GlyphPane::replaceRange(size_t from, size_t to, const std::u16string& text, QColor colour)
{
    const size_t removed = to - from, added = text.size();
    // Read before anything changes: the run that covers the text after the gap may start inside
    // the removed range and be dropped, so its colour is stated again behind the insertion.
    const QColor after = to < text_.size() ? colourAt(to) : QColor();
    std::vector<Run> runs;
    for (const Run& r : runs_) {
        if (r.start < from)
            runs.push_back(r);
    }
    if (added > 0)
        runs.push_back({from, colour});
    if (to < text_.size())
        runs.push_back({from + added, after});
    // A run starting exactly at to is already restated above. Example: runs at 0 red and 10 blue,
    // [4, 6) replaced by three green characters, gives 0 red, 4 green, 7 red and 11 blue. The
    // subtraction cannot wrap, since r.start is above to and so above removed.
    for (const Run& r : runs_)
        if (r.start > to)
            runs.push_back({r.start - removed + added, r.colour});
    // Neighbours of one colour become one run.
    runs_.clear();
    for (const Run& r : runs)
        if (runs_.empty() || runs_.back().colour != r.colour)
            runs_.push_back(r);
    text_.replace(from, removed, text);
    // The same cut and insertion as in text_, or kinds would belong to the wrong characters from
    // here on.
    kinds_.erase(kinds_.begin() + std::ptrdiff_t(from), kinds_.begin() + std::ptrdiff_t(to));
    kinds_.insert(kinds_.begin() + std::ptrdiff_t(from), added, PaneChar::TYPED);
    // rowOf still searches the old row starts; those up to from point at text that has not moved.
    wrapFrom(rowOf(from));
    anchor_ = caret_ = from + added;
    // An edit does not jump to the end. The new range must be set before showCaret, because a
    // scroll bar limits its value to its range.
    updateScroll(false);
    showCaret();
    viewport()->update();
}

void GlyphPane::insertTyped(const QString& text)
{
    // Keeps tab and the codes 0x20 to 0xFF, so line breaks and characters outside one byte vanish
    // from pasted text: "a€b" followed by a newline becomes "ab".
    std::u16string typed;
    for (QChar c : text)
        if (c.unicode() <= 0xFF && (c.unicode() >= 0x20 || c.unicode() == 0x09))
            typed.push_back(char16_t(c.unicode()));
    if (typed.empty())
        return;  // nothing to put in: the selection stays
    replaceRange(selectionStart(), selectionEnd(), typed, typed_colour_);
}

void GlyphPane::deleteSelection()
{
    if (selectionStart() < selectionEnd())
        replaceRange(selectionStart(), selectionEnd(), {}, typed_colour_);
}

void GlyphPane::select(size_t anchor, size_t caret)
{
    // Clamped, so a caller may pass places beyond the end. The view is not scrolled to the
    // selection.
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
    viewport()->update();
}

PaneCopy GlyphPane::selectionCopy() const
{
    return pane_copy(text_, kinds_, selectionStart(), selectionEnd());
}

void GlyphPane::copy() const
{
    // With nothing selected the clipboard keeps what it has.
    if (selectionStart() == selectionEnd())
        return;
    const PaneCopy c = selectionCopy();
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(c.text));
    data->setData(
        "application/octet-stream",
        QByteArray(reinterpret_cast<const char*>(c.bytes.data()), qsizetype(c.bytes.size())));
    // The clipboard takes ownership of data, so it must not be deleted here.
    QApplication::clipboard()->setMimeData(data);
}

size_t GlyphPane::rowOf(size_t index) const
{
    // An index that starts a row belongs to that row: with rows_ {0, 80, 160}, 79 gives 0, 80
    // gives 1, and anything from 160 up gives the last row, 2.
    auto it = std::upper_bound(rows_.begin(), rows_.end(), index);
    return it == rows_.begin() ? 0 : size_t(it - rows_.begin()) - 1;
}

int GlyphPane::xOf(size_t index) const
{
    int x = 0;
    for (size_t i = rows_[rowOf(index)]; i < index && i < text_.size(); ++i)
        x += advance(text_[i]);
    return x;
}

size_t GlyphPane::indexAt(const QPoint& p) const
{
    // Above the viewport needs its own case, as integer division would round a small negative y to
    // row 0 of the view.
    const long long row = verticalScrollBar()->value() + (p.y() < 0 ? -1 : p.y() / line_height_);
    if (row < 0)
        return 0;
    if (size_t(row) >= rows_.size())
        return text_.size();
    const size_t begin = rows_[size_t(row)];
    const size_t end = size_t(row) + 1 < rows_.size() ? rows_[size_t(row) + 1] : text_.size();
    int x = 0;
    for (size_t i = begin; i < end; ++i) {
        const int a = advance(text_[i]);
        // The left half of a character gives the place before it, the right half the place after:
        // with advances of 10, x = 14 gives the second character's index and x = 16 the one after.
        if (p.x() < x + a / 2)
            return i;
        x += a;
    }
    return end;
}

void GlyphPane::updateScroll(bool to_end)
{
    int visible = std::max(1, viewport()->height() / line_height_);
    int rows = int(rows_.size());
    // The value counts whole rows: 50 rows with 20 visible give a range of 0 to 30. Range comes
    // before value, or the jump to the end would stop at the old maximum.
    verticalScrollBar()->setRange(0, std::max(0, rows - visible));
    verticalScrollBar()->setPageStep(visible);
    if (to_end)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Scrolls so that the caret's row is in view.
void GlyphPane::showCaret()
{
    // Scrolls no further than needed: with 20 rows visible from row 0, a caret in row 25 sets the
    // value to 6, which makes it the bottom row.
    const int row = int(rowOf(caret_));
    const int visible = std::max(1, viewport()->height() / line_height_);
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
    // The caret shows at once and its blink starts over, so it stays visible while it moves. A
    // stopped timer is left stopped, as the pane then has no focus or does not blink.
    caret_on_ = true;
    if (blink_.isActive())
        blink_.start();
}

void GlyphPane::moveCaret(size_t to, bool extend)
{
    caret_ = std::min(to, text_.size());
    // With extend the anchor stays, and the selection grows or shrinks between it and the caret.
    if (!extend)
        anchor_ = caret_;
    showCaret();
    viewport()->update();
}

void GlyphPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can move every break, so all rows are laid out again; the view then goes to the
    // end.
    wrapFrom(0);
    updateScroll(true);
}

void GlyphPane::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setFont(font());
    const int ascent = QFontMetrics(font()).ascent();
    const size_t first = size_t(verticalScrollBar()->value());
    // Two rows more than fit whole, which covers one cut off at the bottom edge.
    const size_t visible = size_t(viewport()->height() / line_height_ + 2);
    const size_t sel_a = selectionStart(), sel_b = selectionEnd();
    // The selection keeps its colours when the pane has no focus.
    const QPalette& pal = palette();
    const QColor highlight = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor highlighted = pal.color(QPalette::Active, QPalette::HighlightedText);
    for (size_t r = first; r < rows_.size() && r < first + visible; ++r) {
        size_t begin = rows_[r];
        size_t end = r + 1 < rows_.size() ? rows_[r + 1] : text_.size();
        int x = 0;
        const int top = int(r - first) * line_height_;
        const int y = top + ascent;
        // Draw the row in pieces of one colour, the selection's edges ending pieces too.
        size_t i = begin;
        while (i < end) {
            const QColor c = colourAt(i);
            const bool selected = i >= sel_a && i < sel_b;
            size_t j = i;
            int w = 0;
            // The first character always meets its own conditions, so each piece has at least one
            // and the outer loop moves on.
            while (j < end && colourAt(j) == c && (j >= sel_a && j < sel_b) == selected)
                w += advance(text_[j++]);
            if (selected) {
                p.fillRect(x, top, w, line_height_, highlight);
                p.setPen(highlighted);
            } else {
                p.setPen(c.isValid() ? c : pal.color(QPalette::Text));
            }
            p.drawText(x, y, QString::fromUtf16(text_.data() + i, qsizetype(j - i)));
            x += w;
            i = j;
        }
    }
    if (editable_ && hasFocus() && caret_on_) {
        // The comparison with first comes before the subtraction below, which would wrap for a
        // caret above the view.
        const size_t row = rowOf(caret_);
        if (row >= first && row < first + visible)
            p.fillRect(xOf(caret_), int(row - first) * line_height_, 2, line_height_,
                       pal.color(QPalette::Text));
    }
}

void GlyphPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    moveCaret(indexAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
}

void GlyphPane::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or the bottom scrolls.
    const QPoint at = event->position().toPoint();
    QScrollBar* bar = verticalScrollBar();
    if (at.y() < 0)
        bar->setValue(bar->value() - 1);
    else if (at.y() >= viewport()->height())
        bar->setValue(bar->value() + 1);
    // Only the caret moves, the anchor staying where the press put it. The index is taken after
    // the scroll step, so it matches the rows now in view.
    caret_ = indexAt(at);
    viewport()->update();
}

// A double click selects the glyph (or typed word) under the mouse, without its blank.
void GlyphPane::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    size_t i = indexAt(event->position().toPoint());
    // A blank, or a place past the end, counts as the character before it: in "A B " a hit on
    // index 1 goes to 0 and selects [0, 1). In empty text i stays 0 and the selection is empty.
    if (i >= text_.size() || (i > 0 && text_[i] == u' '))
        i = i > 0 ? i - 1 : 0;
    size_t a = i, b = i;
    while (a > 0 && text_[a - 1] != u' ')
        --a;
    while (b < text_.size() && text_[b] != u' ')
        ++b;
    select(a, b);
}

void GlyphPane::keyPressEvent(QKeyEvent* event)
{
    // Copying, selecting and moving come before the test of editable_, so they work in a read-only
    // pane too.
    if (event->matches(QKeySequence::Copy) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ControlModifier)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    const bool shift = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const size_t row = rowOf(caret_);
    const size_t row_end = row + 1 < rows_.size() ? rows_[row + 1] : text_.size();
    const int visible = std::max(1, viewport()->height() / line_height_);
    // Takes a signed row, since a page up from near the top goes below 0 before it is clamped.
    auto to_row = [&](long long r) {
        // The place in that row nearest the caret's x.
        r = std::clamp<long long>(r, 0, (long long)rows_.size() - 1);
        const size_t begin = rows_[size_t(r)];
        const size_t end = size_t(r) + 1 < rows_.size() ? rows_[size_t(r) + 1] : text_.size();
        const int want = xOf(caret_);
        int x = 0;
        size_t i = begin;
        // Passes each character whose middle is not right of the wanted x: with advances of 10 and
        // want at 20 it passes two, as 5 and 15 fit and 25 does not.
        while (i < end && x + advance(text_[i]) / 2 <= want)
            x += advance(text_[i++]);
        return i;
    };
    switch (event->key()) {
    case Qt::Key_Left: moveCaret(pane_caret_step(kinds_, caret_, anchor_, false), shift); return;
    case Qt::Key_Right: moveCaret(pane_caret_step(kinds_, caret_, anchor_, true), shift); return;
    case Qt::Key_Home: moveCaret(ctrl ? 0 : rows_[row], shift); return;
    case Qt::Key_End: moveCaret(ctrl ? text_.size() : row_end, shift); return;
    case Qt::Key_Up: moveCaret(to_row((long long)row - 1), shift); return;
    case Qt::Key_Down: moveCaret(to_row((long long)row + 1), shift); return;
    case Qt::Key_PageUp: moveCaret(to_row((long long)row - visible), shift); return;
    case Qt::Key_PageDown: moveCaret(to_row((long long)row + visible), shift); return;
    default: break;
    }
    // Everything below changes the text, so a read-only pane hands the key on here.
    if (!editable_) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (event->matches(QKeySequence::Cut) ||
        (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ShiftModifier)) {
        copy();
        deleteSelection();
    } else if (event->matches(QKeySequence::Paste) ||
               (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
        insertTyped(QApplication::clipboard()->text());
    } else if (event->key() == Qt::Key_Backspace) {
        // Without a selection the anchor steps back by one, which makes the character before the
        // caret the selection to delete. At the start of the text nothing is selected and nothing
        // happens.
        if (selectionStart() == selectionEnd() && caret_ > 0)
            anchor_ = caret_ - 1;
        deleteSelection();
    } else if (event->key() == Qt::Key_Delete) {
        if (selectionStart() == selectionEnd() && caret_ < text_.size())
            anchor_ = caret_ + 1;
        deleteSelection();
    } else if (!event->text().isEmpty() && event->text().at(0).unicode() >= 0x20 && !ctrl) {
        // The Tab and Enter keys carry codes below 0x20 and go to the base class, although a tab
        // in pasted text is kept.
        insertTyped(event->text());
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void GlyphPane::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    // Read once before the menu opens; it decides which entries are enabled.
    const bool selected = selectionStart() < selectionEnd();
    if (editable_) {
        QAction* cut = menu.addAction("Cu&t", this, [this] {
            // Copied first, because deleting empties the selection.
            copy();
            deleteSelection();
        });
        cut->setEnabled(selected);
    }
    menu.addAction("&Copy", this, [this] { copy(); })->setEnabled(selected);
    if (editable_) {
        menu.addAction("&Paste", this, [this] { insertTyped(QApplication::clipboard()->text()); })
            ->setEnabled(!QApplication::clipboard()->text().isEmpty());
        menu.addAction("&Delete", this, [this] { deleteSelection(); })->setEnabled(selected);
    }
    menu.addSeparator();
    menu.addAction("Select &All", this, [this] { selectAll(); })->setEnabled(!text_.empty());
    menu.exec(event->globalPos());
}

void GlyphPane::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (editable_) {
        caret_on_ = true;
        // The flash time is a full cycle of on and off, so the timer runs at half of it: 1000 ms
        // switches every 500. With 0 or less the timer is not started and the caret stays on.
        const int flash = QApplication::styleHints()->cursorFlashTime();
        if (flash > 0)
            blink_.start(flash / 2);
    }
    viewport()->update();
}

void GlyphPane::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    // Stopped before the caret is hidden, so no later tick turns caret_on_ back on. The selection
    // is kept and still painted.
    blink_.stop();
    caret_on_ = false;
    viewport()->update();
}
