/*
 * Lays out one growing text as rows that fit the viewport and paints those in view. rows_ is never
 * empty, so wrapTail can always extend the last row from last_row_width_. An append wraps just the
 * new glyphs, while a new font or size wraps again from row 0. Both then set the scroll bar, whose
 * value is the first row paintEvent draws.
 */
#include "glyph_pane.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

GlyphPane::GlyphPane(QWidget* parent) : QAbstractScrollArea(parent), advances_(65536, -1)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    QFont f = font();
    f.setKerning(false);
    setPaneFont(f);
}

int GlyphPane::advance(char16_t c)
{
    int& a = advances_[c];
    // The minimum of 1 gives zero-width characters a place in the row and keeps a measured entry
    // distinct from -1.
    if (a < 0)
        a = std::max(1, QFontMetrics(font()).horizontalAdvance(QChar(c)));
    return a;
}

void GlyphPane::setPaneFont(const QFont& font)
{
    QFont f = font;
    // Without kerning a piece of text is as wide as the sum of its glyphs' advances, which
    // wrapping and painting both rely on.
    f.setKerning(false);
    setFont(f);
    // The cached widths belong to the old font and must go before wrapFrom measures again.
    std::fill(advances_.begin(), advances_.end(), -1);
    line_height_ = std::max(1, QFontMetrics(f).lineSpacing());
    wrapFrom(0);
    updateScroll(true);
}

void GlyphPane::wrapFrom(size_t row)
{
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
    int x = last_row_width_;
    for (size_t i = from; i < text_.size(); ++i) {
        int a = advance(text_[i]);
        // With width 20 and advances of 8, the third glyph (16 + 8 = 24) starts a new row. A glyph
        // wider than the pane stays alone on its row, as x > 0 prevents an empty one.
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
    if (!text.empty()) {
        if (runs_.empty() || runs_.back().colour != colour)
            runs_.push_back({text_.size(), colour});
        text_ += text;
        wrapTail(text_.size() - text.size());  // only the last row and those after it change
    }
    updateScroll(true);
    viewport()->update();
}

void GlyphPane::clear()
{
    text_.clear();
    runs_.clear();
    rows_.assign(1, 0);
    last_row_width_ = 0;
    updateScroll(true);
    viewport()->update();
}

QColor GlyphPane::colourAt(size_t i) const
{
    // Finds the first run starting after i; the one before it covers i. With runs at 0 and 5,
    // index 4 belongs to the first and 5 to the second.
    auto it = std::upper_bound(runs_.begin(), runs_.end(), i,
                               [](size_t v, const Run& r) { return v < r.start; });
    return it == runs_.begin() ? QColor() : std::prev(it)->colour;
}

void GlyphPane::updateScroll(bool to_end)
{
    int visible = std::max(1, viewport()->height() / line_height_);
    int rows = int(rows_.size());
    verticalScrollBar()->setRange(0, std::max(0, rows - visible));
    verticalScrollBar()->setPageStep(visible);
    if (to_end)
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

void GlyphPane::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    wrapFrom(0);
    updateScroll(true);
}

void GlyphPane::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.setFont(font());
    const int ascent = QFontMetrics(font()).ascent();
    const size_t first = size_t(verticalScrollBar()->value());
    const size_t visible = size_t(viewport()->height() / line_height_ + 2);
    for (size_t r = first; r < rows_.size() && r < first + visible; ++r) {
        size_t begin = rows_[r];
        size_t end = r + 1 < rows_.size() ? rows_[r + 1] : text_.size();
        int x = 0;
        int y = int(r - first) * line_height_ + ascent;
        // Draw the row in pieces of one colour.
        size_t i = begin;
        while (i < end) {
            QColor c = colourAt(i);
            size_t j = i;
            int w = 0;
            while (j < end && colourAt(j) == c)
                w += advance(text_[j++]);
            p.setPen(c.isValid() ? c : palette().color(QPalette::Text));
            p.drawText(x, y, QString::fromUtf16(text_.data() + i, qsizetype(j - i)));
            x += w;
            i = j;
        }
    }
}
