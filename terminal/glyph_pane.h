// A pane of glyphs that only ever grows at its end: the terminal's receive, transmit and both
// panes. The text is one long run of glyphs (no line breaks), wrapped at the pane's width;
// each appended run has its colour. Appending costs only what is appended (the wrap of the
// last row is extended, nothing earlier is laid out again), and painting draws the visible
// rows only, so a pane holding millions of glyphs stays as quick as an empty one.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>

#include <string>
#include <vector>

class GlyphPane : public QAbstractScrollArea {
public:
    explicit GlyphPane(QWidget* parent = nullptr);

    // Appends text (inserted by its length: U+0000 is a glyph like any other) in colour, and
    // shows the end.
    void append(const std::u16string& text, QColor colour);
    void clear();
    void setPaneFont(const QFont& font);

    const std::u16string& text() const { return text_; }
    // The colour of the glyph at index i.
    QColor colourAt(size_t i) const;
    size_t rowCount() const { return rows_.size(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int advance(char16_t c);
    void wrapFrom(size_t row);   // recomputes the row starts from that row on
    void wrapTail(size_t from);  // wraps the glyphs from index `from` onto the last row
    void updateScroll(bool to_end);

    struct Run {
        size_t start;
        QColor colour;
    };
    std::u16string text_;
    std::vector<Run> runs_;
    std::vector<size_t> rows_;   // index of each row's first glyph
    int last_row_width_ = 0;     // width taken in the last row
    std::vector<int> advances_;  // advance of each character code, -1 until measured
    int line_height_ = 1;
};
