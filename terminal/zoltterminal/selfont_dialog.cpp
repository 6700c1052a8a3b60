/*
 * Edits a private table that holds one glyph base for each of the 256 byte values. Moving to a
 * grid cell changes one entry and accepting a typed range changes those it names; both then
 * repaint the marks from the table, so the grid's colours follow it and hold no state of their
 * own. load fills the table before a showing, and only the Done path passes it back, through
 * on_done.
 */
#include "selfont_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "term_font.h"
#include "zoltterminal/core/glyph_table.h"

Tf_selfont::Tf_selfont(QWidget* parent) : QDialog(parent)
{
    setObjectName("f_selfont");
    setWindowTitle("Custom font select");
    setFixedWidth(300);
    setMinimumHeight(400);
    resize(300, 509);
    auto* g = new QGridLayout(this);
    auto* lb_info = new QLabel("$ = HEX; 1-32 = Range");
    lb_info->setObjectName("lb_info");
    g->addWidget(lb_info, 0, 0, 1, 2);
    edt_bereich = new QLineEdit("0 - 32");
    edt_bereich->setObjectName("edt_bereich");
    edt_bereich->setMaxLength(10);
    // Nothing above "9" can be typed: digits, blank, "$", "-" and the like pass.
    edt_bereich->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[\\x20-\\x39]*"), edt_bereich));
    g->addWidget(edt_bereich, 1, 0, 1, 2);
    cb_font = new QComboBox;
    cb_font->setObjectName("cb_font");
    cb_font->addItems({"ASCII", "DEC", "HEX"});
    g->addWidget(cb_font, 2, 0);
    auto* btn_accept = new QPushButton("Accept");
    btn_accept->setObjectName("btn_accept");
    g->addWidget(btn_accept, 2, 1);
    chkb_narrow = new QCheckBox("narrow");
    chkb_narrow->setObjectName("chkb_narrow");
    g->addWidget(chkb_narrow, 3, 0, 1, 2);

    sg_font = buildGlyphGrid();
    g->addWidget(sg_font, 4, 0, 1, 2);
    auto* btn_cancel = new QPushButton("&Cancel");
    btn_cancel->setObjectName("btn_cancel");
    auto* btn_done = new QPushButton("&Done");
    btn_done->setObjectName("btn_done");
    g->addWidget(btn_cancel, 5, 0);
    g->addWidget(btn_done, 5, 1);

    connect(btn_accept, &QPushButton::clicked, this, &Tf_selfont::btn_acceptClick);
    connect(edt_bereich, &QLineEdit::returnPressed, this, &Tf_selfont::btn_acceptClick);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_done, &QPushButton::clicked, this, &Tf_selfont::btn_doneClick);
    // The signal follows the current cell, so moving with the arrow keys changes the choice as a
    // click does.
    connect(sg_font, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { selectCell(row, column); });
}

// sg_font: a row per byte value, its code and its ASCII, DEC and HEX glyphs.
QTableWidget* Tf_selfont::buildGlyphGrid()
{
    auto* grid = new QTableWidget(256, 4);
    grid->setObjectName("sg_font");
    grid->setHorizontalHeaderLabels({"Code", "ASCII", "DEC", "HEX"});
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setFont(QFont(term_font_family(), 12));
    const int widths[] = {60, 61, 60, 60};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    for (int code = 0; code < 256; ++code) {
        grid->setRowHeight(code, 18);
        auto* number = new QTableWidgetItem(QString::number(code));
        number->setFlags(Qt::ItemIsEnabled);  // the code column is not selectable
        grid->setItem(code, 0, number);
        // A glyph's character is its set's base plus the byte value: row 65 shows GLYPH_HEX + 65
        // in the HEX column. The order must match the headers and the bases in selectCell.
        const char16_t bases[] = {GLYPH_ASCII_NARROW, GLYPH_DEC, GLYPH_HEX};
        for (int c = 0; c < 3; ++c) {
            auto* item = new QTableWidgetItem(QString(QChar(char16_t(bases[c] + code))));
            item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(code, c + 1, item);
        }
    }
    return grid;
}

// Works on a copy, so Cancel leaves the caller's table as it was. The typed range, the listed set
// and the narrow box are not reset and keep their state from the previous showing.
void Tf_selfont::load(const GlyphBases& glyphs)
{
    glyphs_ = glyphs;
    refreshMarks();
}

void Tf_selfont::selectCell(int row, int column)
{
    // Qt reports -1 when there is no current cell, and column 0 holds the codes; neither names a
    // glyph set.
    if (row < 0 || row > 255 || column < 1 || column > 3)
        return;
    const uint16_t bases[] = {GLYPH_ASCII_NARROW, GLYPH_DEC, GLYPH_HEX};
    // Column 0 is the code, hence the offset: column 2 takes bases[1], GLYPH_DEC.
    glyphs_[size_t(row)] = bases[column - 1];
    refreshMarks();
}

void Tf_selfont::btn_acceptClick()
{
    const uint16_t bases[] = {GLYPH_ASCII_NARROW, GLYPH_DEC, GLYPH_HEX};
    // The bases stand in the order of cb_font's items. With nothing selected currentIndex() is -1,
    // which max turns into 0, the ASCII set.
    glyph_apply_range(glyphs_, edt_bereich->text().toStdString(),
                      bases[std::max(0, cb_font->currentIndex())]);
    refreshMarks();
}

void Tf_selfont::btn_doneClick()
{
    // The order matters: the table is finished before on_done receives it, and on_done runs before
    // accept() ends the dialog, so a caller waiting in exec() finds the choice already stored.
    glyph_finish(glyphs_, chkb_narrow->isChecked());
    if (on_done)
        on_done(glyphs_);
    accept();
}

void Tf_selfont::refreshMarks()
{
    const QColor green(0x00, 0x80, 0x00);
    for (int code = 0; code < 256; ++code) {
        uint16_t e = glyphs_[size_t(code)];
        // Both ASCII bases mark the one ASCII column, as the grid has no column of its own for the
        // wide form.
        const bool marked[] = {e == GLYPH_ASCII_NARROW || e == GLYPH_ASCII_WIDE, e == GLYPH_DEC,
                               e == GLYPH_HEX};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem* item = sg_font->item(code, c + 1);
            // An empty brush removes an earlier mark and gives the cell back the view's normal
            // colours.
            item->setBackground(marked[c] ? QBrush(green) : QBrush());
            item->setForeground(marked[c] ? QBrush(Qt::white) : QBrush());
        }
    }
}
