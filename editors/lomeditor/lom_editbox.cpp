/*
 * Edits a string of font codes, with a clickable glyph table above a line that shows the string.
 * Keys, clicks and pastes go through the editbox_* functions, which change state_; paintEvent then
 * draws from that state, the glyph pictures and the hovered cell. The constructor's order matters:
 * the table's size gives the line's, the line's width starts the state, the buttons are laid out
 * from both, and the placing needs the final height. A timer blinks the caret and keeps Paste and
 * Copy enabled or disabled.
 */
#include "lom_editbox.h"

#include "lom_prompts.h"

#include "common/qt/font_import_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace {

constexpr int MARGIN = 10;  // the table's and the line's distance from the dialog's edges

}  // namespace

EditboxDialog::EditboxDialog(QWidget* parent, EditorPrompts& prompts, const ImageList& list,
                             const EditboxFont& font, const QString& title,
                             std::vector<uint8_t> codes, int& mirror, const QPoint& click)
    : QDialog(parent), prompts_(prompts), font_(font), title_(title), mirror_(mirror)
{
    setObjectName("7000");
    setWindowTitle(title_);
    // Without tracking, Qt sends move events just while a button is held, and the cell under the
    // pointer would not be followed.
    setMouseTracking(true);
    take_glyphs(list);
    // The table begins at a multiple of 16, so a code's column is its low hex digit. Codes 33 to
    // 126 start in row 2 and end in row 7, which makes rows_ 6.
    first_row_ = font_.first / 16;
    rows_ = (font_.first + font_.count - 1) / 16 - first_row_ + 1;
    table_ = QRect(MARGIN, MARGIN, 16 * font_.cell_w, rows_ * font_.cell_h);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1 before the margin.
    line_ = QRect(MARGIN, table_.bottom() + 1 + MARGIN, table_.width(), font_.cell_h);
    editbox_start(state_, font_, std::move(codes), line_.width());
    build_buttons();
    place_below(parent, click);
    setFocusPolicy(Qt::StrongFocus);
    startTimer(500);
}

// The font's glyphs as pictures, scaled down to the display height where they are taller.
void EditboxDialog::take_glyphs(const ImageList& list)
{
    // A code without a picture still gets an entry, a null image, because glyphs_ is indexed by
    // code - first. The list must hold at least first + count images.
    for (int i = 0; i < font_.count; ++i) {
        const DibImage& d = list.images[size_t(font_.first + i)];
        QImage img = d.empty() ? QImage() : font_glyph_image(d);
        // The factor comes from the tallest glyph, not from each one, so glyphs keep their
        // relative heights: one half as tall as the tallest ends at half the display height.
        if (!img.isNull() && font_.tallest > EDITBOX_DISPLAY_HEIGHT)
            img = img.scaled(editbox_shown_width(font_, img.width()),
                             img.height() * EDITBOX_DISPLAY_HEIGHT / font_.tallest);
        glyphs_.push_back(img);
    }
}

// OK and Cancel under the line, "mirror", Paste and Copy below them; none takes the keyboard
// from the string. The dialog's size follows from the table.
void EditboxDialog::build_buttons()
{
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("7010");
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("7020");
    mirror_box_ = new QCheckBox("mirror", this);
    mirror_box_->setObjectName("7030");
    mirror_box_->setChecked(mirror_ != 0);
    paste_ = new QPushButton("Paste", this);
    paste_->setObjectName("7040");
    copy_ = new QPushButton("Copy", this);
    copy_->setObjectName("7050");
    for (QPushButton* b : {ok, cancel, paste_, copy_})
        b->setFocusPolicy(Qt::NoFocus);  // every key goes to the string
    mirror_box_->setFocusPolicy(Qt::NoFocus);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The setting is written through the reference as soon as the box is toggled, so Cancel does
    // not take it back.
    connect(mirror_box_, &QCheckBox::toggled, this, [this](bool on) { mirror_ = on ? 1 : 0; });
    connect(paste_, &QPushButton::clicked, this, [this] { paste(); });
    connect(copy_, &QPushButton::clicked, this, [this] { copy_unicode(); });

    const int width = 2 * MARGIN + table_.width();
    const int buttons = line_.bottom() + 1 + MARGIN;
    // With cells 20 wide the width is 340, which puts OK at x = 80 and Cancel at x = 180, 20 apart
    // around the middle.
    ok->setGeometry(width / 2 - 80 - MARGIN, buttons, 80, 26);
    cancel->setGeometry(width / 2 + MARGIN, buttons, 80, 26);
    mirror_box_->setGeometry(MARGIN, buttons + 30, 70, 22);
    paste_->setGeometry(MARGIN, buttons + 54, 70, 26);
    copy_->setGeometry(width - 70 - MARGIN, buttons + 54, 70, 26);
    setFixedSize(std::max(width, 2 * 70 + 3 * MARGIN), buttons + 54 + 26 + MARGIN);
}

// Below the double click, so that the string stays in view.
void EditboxDialog::place_below(QWidget* parent, const QPoint& click)
{
    if (!parent)
        return;
    // Starts 40 pixels inside the parent and only ever moves down, when the whole dialog would end
    // above the click. With y = 140, height 300 and a click at 600, y becomes 300 and the bottom
    // meets the click.
    QPoint at = parent->mapToGlobal(QPoint(40, 40));
    if (at.y() + height() < click.y())
        at.setY(click.y() - height());
    move(at);
}

void EditboxDialog::draw_glyph(QPainter& p, int code, int x, int y) const
{
    // A code outside the font or without a picture draws nothing; the caller still advances by its
    // width.
    const int i = code - font_.first;
    if (i >= 0 && i < int(glyphs_.size()) && !glyphs_[size_t(i)].isNull())
        p.drawImage(x, y, glyphs_[size_t(i)]);
}

void EditboxDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The closing grid lines lie one pixel beyond table_, so the white ground is one pixel larger
    // each way.
    p.fillRect(table_.adjusted(0, 0, 1, 1), Qt::white);
    p.setPen(Qt::black);
    for (int i = 0; i <= 16; ++i)
        p.drawLine(table_.left() + i * font_.cell_w, table_.top(), table_.left() + i * font_.cell_w,
                   table_.top() + rows_ * font_.cell_h);
    for (int j = 0; j <= rows_; ++j)
        p.drawLine(table_.left(), table_.top() + j * font_.cell_h,
                   table_.left() + 16 * font_.cell_w, table_.top() + j * font_.cell_h);
    for (int code = font_.first; code < font_.first + font_.count; ++code) {
        const EditboxGlyph* g = font_.glyph(code);
        if (!g)
            continue;
        const int shown = editbox_shown_width(font_, g->width);
        // With first_row_ 2, code 65 goes to column 1 and row 2 of the table. The glyph is centred
        // by its shown width, then set 2 pixels to the right.
        draw_glyph(p, code,
                   table_.left() + code % 16 * font_.cell_w + (font_.cell_w - shown) / 2 + 2,
                   table_.top() + (code / 16 - first_row_) * font_.cell_h + 3);
    }
    // Drawn after the glyphs, as XOR with white inverts what is already there. The cell is taken
    // inside its grid lines, and the normal mode must be back before the line is painted.
    if (hover_ >= 0) {
        const QRect cell(table_.left() + hover_ % 16 * font_.cell_w + 1,
                         table_.top() + (hover_ / 16 - first_row_) * font_.cell_h + 1,
                         font_.cell_w - 1, font_.cell_h - 1);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(cell, Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    // The line: the visible codes, the break as an inverted bar, and the caret.
    p.fillRect(line_, Qt::white);
    p.drawRect(line_.adjusted(0, 0, -1, -1));
    // The caret starts at the left edge and stays there unless the cursor is met in the loop or
    // lies past the last visible code.
    int x = line_.left() + 3, caret_x = line_.left() + 2;
    for (int i = state_.first_visible; i <= state_.last_visible; ++i) {
        if (i == state_.cursor)
            caret_x = x - 1;
        const uint8_t code = state_.codes[size_t(i)];
        if (code == EDITBOX_BREAK)
            p.fillRect(x + 1, line_.top() + 2, state_.widths[size_t(i)] - 2, font_.cell_h - 4,
                       Qt::black);
        else
            draw_glyph(p, code, x, line_.top() + 3);
        x += state_.widths[size_t(i)];
    }
    if (state_.cursor > state_.last_visible)
        caret_x = x - 1;
    if (caret_shown_)
        p.fillRect(caret_x, line_.top() + 2, 2, font_.cell_h - 4, Qt::darkBlue);
}

void EditboxDialog::insert(uint8_t code)
{
    if (editbox_insert(state_, font_, code))
        update();
}

void EditboxDialog::paste()
{
    // The cut counts UTF-16 units and is made before the conversion, so a huge clipboard is not
    // converted whole.
    const QString text = QApplication::clipboard()->text().left(EDITBOX_MAX);
    const std::u32string chars = text.toStdU32String();
    const EditboxPaste p = editbox_paste(font_, chars, mirror_ != 0);
    // Codes go in one by one at the cursor, with a single repaint afterwards. The message about
    // missing characters comes last, when the codes that were found are already in the string.
    for (uint8_t code : p.codes)
        editbox_insert(state_, font_, code);
    update();
    if (!p.missing.empty())
        prompts_.message(this, title_, QString::fromStdString(editbox_missing_message(p.missing)),
                         IdeIcon::WARNING);
}

void EditboxDialog::copy_unicode()
{
    // Translates the whole string, not just its visible part, to Unicode; Ctrl+C in keyPressEvent
    // copies the raw codes instead.
    std::u32string text;
    for (uint8_t code : state_.codes)
        text += char32_t(editbox_unicode_of(font_, code));
    QApplication::clipboard()->setText(QString::fromStdU32String(text));
}

void EditboxDialog::keyPressEvent(QKeyEvent* e)
{
    // A key makes the caret visible at once, whatever the blink phase, so it can be followed while
    // it moves.
    caret_shown_ = true;
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    switch (e->key()) {
    case Qt::Key_End: editbox_end(state_); break;
    case Qt::Key_Home: editbox_home(state_); break;
    case Qt::Key_Left: editbox_left(state_); break;
    case Qt::Key_Right: editbox_right(state_); break;
    case Qt::Key_Delete: editbox_remove(state_, state_.cursor); break;
    // At the start of the string this passes -1, and Delete at the end passes the position after
    // the last code, so editbox_remove has to cope with both.
    case Qt::Key_Backspace: editbox_remove(state_, state_.cursor - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return;
    case Qt::Key_Escape: reject(); return;
    default:
        if (ctrl && e->key() == Qt::Key_V) {
            paste();
        } else if (ctrl && e->key() == Qt::Key_C) {
            // The codes themselves as plain text, one byte each.
            if (!state_.codes.empty())
                QApplication::clipboard()->setText(
                    QString::fromLatin1(reinterpret_cast<const char*>(state_.codes.data()),
                                        qsizetype(state_.codes.size())));
        } else if (!e->text().isEmpty() && !ctrl) {
            // One key event can carry several characters. Control characters are dropped, and the
            // break is tested first because it is a code of its own and not looked up in the font.
            for (char32_t c : e->text().toStdU32String())
                if (c >= 32)
                    insert(c == EDITBOX_BREAK ? EDITBOX_BREAK : editbox_code_of(font_, c));
        }
        break;
    }
    update();
}

int EditboxDialog::cell_at(const QPoint& p) const
{
    if (!table_.contains(p) || p.x() >= table_.left() + 16 * font_.cell_w ||
        p.y() >= table_.top() + rows_ * font_.cell_h)
        return -1;
    // With cells of 20 by 30, first_row_ 2 and the table at (10, 10), the point (55, 75) is row 2,
    // column 2: (2 + 2) * 16 + 2 = 66. The first and last rows can give codes outside the font.
    return ((p.y() - table_.top()) / font_.cell_h + first_row_) * 16 +
           (p.x() - table_.left()) / font_.cell_w;
}

void EditboxDialog::set_hover(int code)
{
    // Mouse moves inside one cell end here, without a new title or repaint.
    if (code == hover_)
        return;
    hover_ = code;
    if (code < 0) {
        setWindowTitle(title_);
    } else if (const EditboxGlyph* g = font_.glyph(code); !g) {
        setWindowTitle(QString("%1 - $--").arg(title_));
    } else if (g->ascii) {
        setWindowTitle(QString("%1 - $%2")
                           .arg(title_)
                           .arg(QString::number(code, 16).rightJustified(2, '0').toUpper()));
    } else {
        // A glyph not marked ascii also shows its Unicode value, for example "$84 (UC $00E4)"; a
        // cell without a glyph shows "$--".
        setWindowTitle(QString("%1 - $%2 (UC $%3)")
                           .arg(title_)
                           .arg(QString::number(code, 16).rightJustified(2, '0').toUpper())
                           .arg(QString::number(g->unicode, 16).rightJustified(4, '0').toUpper()));
    }
    update();
}

void EditboxDialog::mouseMoveEvent(QMouseEvent* e)
{
    set_hover(cell_at(e->position().toPoint()));
}

void EditboxDialog::leaveEvent(QEvent*)
{
    set_hover(-1);
}

void EditboxDialog::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton && cell_at(p) >= 0) {
        // The cell's code is passed on even if the font has no glyph there; editbox_insert decides
        // whether anything changes.
        insert(uint8_t(cell_at(p)));
    } else if (line_.contains(p) &&
               (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)) {
        // Either button first moves the cursor to the clicked place; the right one then removes
        // the code found there.
        state_.cursor = editbox_cursor_at(state_, p.x() - line_.left());
        if (e->button() == Qt::RightButton)
            editbox_remove(state_, state_.cursor);
        update();
    }
}

void EditboxDialog::timerEvent(QTimerEvent*)
{
    caret_shown_ = !caret_shown_;
    // The clipboard is polled on each tick, so Paste follows changes made in other programs within
    // half a second.
    paste_->setEnabled(!QApplication::clipboard()->text().isEmpty());
    copy_->setEnabled(!state_.codes.empty());
    update(line_);
}
