// The "Import WinFont" dialog: a system font (face, style, size), Unicode or a character
// set, the destination slot and the code ranges chosen in its character overview window
// ("Characters"); its sample shows the glyphs the import renders. Controls carry their ids
// as object names.
//
// Sizes are given in points at 72 dots per inch, so a size is also the glyph height in pixels
// that the compiler renders.
#pragma once

#include "imaging/dib.h"
#include "imaging/font_overview.h"
#include "imaging/winfont.h"

#include <QDialog>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;

// The grid of the overview: 16 x 14 cells of 21 x 25 pixels, the chosen codes light blue.
class FontOverviewWindow : public QWidget {
public:
    FontOverviewWindow(QWidget* owner, WinFontImport& import, FontOverview& overview);
    // The font or mode changed: the list, the glyphs and the scroll bar anew.
    void rebuild();
    std::function<void()> ranges_changed;
    // The grid index of a point of the grid, -1 outside it.
    static int grid_index(const QPoint& p);
    QScrollBar* scroll_bar() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void set_hover(int index);
    WinFontImport& import_;
    FontOverview& overview_;
    QScrollBar* scroll_;
    ImageList glyphs_;  // character-set mode: the glyphs of codes 0..255 at 20 pixels
};

class WinfontDialog : public QDialog {
public:
    // start: the import the WINFONT line gave (face, charset, bold, size, ranges).
    WinfontDialog(QWidget* parent, const WinFontImport& start);
    ~WinfontDialog() override;
    // After OK: the choice (its font_spec_text goes into the line).
    const WinFontImport& choice() const { return import_; }
    bool use_for_editbox() const;
    FontOverviewWindow* overview() const { return overview_; }
    // The rendered sample "qAaBbYyZz" (what the import gives at the size) and the glyphs'
    // height in pixels (0 when nothing could be rendered).
    const QImage& sample() const { return sample_; }
    int sample_height() const { return sample_height_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void take_face();
    void rebuild_overview();
    void ranges_shown();
    void render_sample();
    void place_overview();

    WinFontImport import_;
    FontOverview overview_model_;
    FontOverviewWindow* overview_ = nullptr;
    QComboBox *face_, *style_, *size_, *script_;
    QRadioButton *unicode_, *ascii_;
    QLineEdit* destination_;
    QLabel *selected_label_, *ranges_, *sample_view_;
    QCheckBox* editbox_;
    QImage sample_;
    int sample_height_ = 0;
};
