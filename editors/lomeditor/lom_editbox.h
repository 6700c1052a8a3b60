// The string editor ("Editbox"): the Editbox font as a table of 16 glyphs a row above the
// string drawn in its glyphs. Clicking cells or typing inserts codes; Enter or OK ends it.
// Controls carry their ids as object names.
#pragma once

#include "lomeditor/core/editbox.h"

#include <QDialog>
#include <QImage>
#include <vector>

class EditorPrompts;
class QCheckBox;
class QPushButton;

class EditboxDialog : public QDialog {
public:
    // title: the font line that loaded the font; click: where the double click was (the dialog
    // moves down to it). mirror is the PasteMirror setting, changed by the check box.
    EditboxDialog(QWidget* parent, EditorPrompts& prompts, const ImageList& list,
                  const EditboxFont& font, const QString& title, std::vector<uint8_t> codes,
                  int& mirror, const QPoint& click);
    const std::vector<uint8_t>& codes() const { return state_.codes; }
    const EditboxState& state() const { return state_; }
    // The rectangles of the table and the line in the dialog.
    QRect table_rect() const { return table_; }
    QRect line_rect() const { return line_; }

    void paste();
    void copy_unicode();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void take_glyphs(const ImageList& list);
    void build_buttons();
    void place_below(QWidget* parent, const QPoint& click);
    void insert(uint8_t code);
    int cell_at(const QPoint& p) const;  // the code of the table cell, -1 outside
    void set_hover(int code);
    void draw_glyph(QPainter& p, int code, int x, int y) const;

    EditorPrompts& prompts_;
    EditboxFont font_;
    std::vector<QImage> glyphs_;  // by code - first
    QString title_;
    EditboxState state_;
    int& mirror_;
    int first_row_ = 0, rows_ = 1;
    QRect table_, line_;
    int hover_ = -1;
    bool caret_shown_ = true;
    QPushButton *paste_, *copy_;
    QCheckBox* mirror_box_;
};
