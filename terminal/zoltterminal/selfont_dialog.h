// The custom glyph choice: the 256 byte values with their ASCII, DEC and HEX glyphs side by
// side, the chosen one marked green; a cell click or a typed code range changes the choice,
// "&Done" hands it back.
#pragma once

#include <QDialog>

#include <functional>

#include "zoltterminal/core/glyph_select.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

class Tf_selfont : public QDialog {
public:
    explicit Tf_selfont(QWidget* parent = nullptr);

    void load(const GlyphBases& glyphs);  // every showing starts from the stored choice
    const GlyphBases& glyphs() const { return glyphs_; }
    std::function<void(const GlyphBases&)> on_done;  // "&Done" (after evening out widths)

    void btn_acceptClick();  // the typed code or range gets the listed glyph set
    void btn_doneClick();
    void selectCell(int row, int column);

private:
    QTableWidget* buildGlyphGrid();
    void refreshMarks();

    GlyphBases glyphs_{};
    QLineEdit* edt_bereich;
    QComboBox* cb_font;
    QCheckBox* chkb_narrow;
    QTableWidget* sg_font;
};
