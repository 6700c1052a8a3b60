// A pane of glyphs that grows at its end: the terminal's receive, transmit and both panes.
// The text is one long run of glyphs (no line breaks), wrapped at the pane's width; each
// appended run has its colour. Appending costs only what is appended (the wrap of the last row
// is extended, nothing earlier is laid out again), and painting draws the visible rows only,
// so a pane holding millions of glyphs stays as quick as an empty one.
//
// Text is selected with the mouse (a drag, Shift+click, a double click for one glyph) or the
// keyboard (Shift with the arrows, Home, End; Ctrl+A) and copied (Ctrl+C, Ctrl+Insert or the
// context menu) as text that reads as the pane shows it and as the bytes behind it
// (application/octet-stream). The selection stays visible without the focus. An editable pane
// (the transmit pane) also takes typed and pasted Latin-1 text at its caret; every append moves
// the caret to the end.
#pragma once

#include "zoltterminal/core/pane_copy.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>
#include <QTimer>

#include <string>
#include <vector>

class GlyphPane : public QAbstractScrollArea {
public:
    explicit GlyphPane(QWidget* parent = nullptr);

    // Appends text (inserted by its length: U+0000 is a glyph like any other) in colour, and
    // shows the end. The text is glyphs, each followed by its blank.
    void append(const std::u16string& text, QColor colour);
    void clear();
    void setPaneFont(const QFont& font);
    // Typing and pasting allowed, in colour.
    void setEditable(bool on, QColor colour = QColor());
    bool isEditable() const { return editable_; }

    const std::u16string& text() const { return text_; }
    // The colour of the glyph at index i.
    QColor colourAt(size_t i) const;
    size_t rowCount() const { return rows_.size(); }

    // The selection [selectionStart, selectionEnd) and the caret (one of its ends).
    size_t caret() const { return caret_; }
    size_t selectionStart() const { return std::min(anchor_, caret_); }
    size_t selectionEnd() const { return std::max(anchor_, caret_); }
    void select(size_t anchor, size_t caret);
    void selectAll() { select(0, text_.size()); }
    // What a copy of the selection gives, and the copy to the clipboard.
    PaneCopy selectionCopy() const;
    void copy() const;
    // Typing at the caret (replacing the selection); characters above U+00FF are left out.
    void insertTyped(const QString& text);
    void deleteSelection();
    // The text index under a point of the viewport.
    size_t indexAt(const QPoint& p) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int advance(char16_t c) const;
    void wrapFrom(size_t row);   // recomputes the row starts from that row on
    void wrapTail(size_t from);  // wraps the glyphs from index `from` onto the last row
    void updateScroll(bool to_end);
    size_t rowOf(size_t index) const;
    int xOf(size_t index) const;  // within its row
    void moveCaret(size_t to, bool extend);
    void showCaret();
    void replaceRange(size_t from, size_t to, const std::u16string& text, QColor colour);

    struct Run {
        size_t start;
        QColor colour;
    };
    std::u16string text_;
    std::vector<PaneChar> kinds_;
    std::vector<Run> runs_;
    std::vector<size_t> rows_;           // index of each row's first glyph
    int last_row_width_ = 0;             // width taken in the last row
    mutable std::vector<int> advances_;  // advance of each character code, -1 until measured
    int line_height_ = 1;
    size_t anchor_ = 0, caret_ = 0;
    bool editable_ = false;
    QColor typed_colour_;
    QTimer blink_;
    bool caret_on_ = false;
};
