// The font import dialog both editors show before a system font is rendered into a bitmap
// font ("Import WinFont"): a system font (face, style, size), Unicode or a character set, the
// destination slot, and the code ranges chosen in its character overview window
// ("Characters") beside it; its sample shows the chosen glyphs as the import renders them.
// Controls carry their ids as object names.
//
// Sizes are given in points at 72 dots per inch, so a size is also the glyph height in pixels
// that the import renders.
#pragma once

#include "imaging/picture/dib.h"
#include "common/font_overview.h"
#include "imaging/fonts/winfont.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <unordered_map>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QRadioButton;
class QScrollBar;
class QTimer;

// A 1-bit glyph as black ink on white.
QImage font_glyph_image(const DibImage& glyph);

// The grid of the overview: 16 x 14 cells of 21 x 25 pixels, the chosen codes light blue. Each
// character is drawn whole, clear of its cell's frame (smaller where it would not fit).
class FontOverviewWindow : public QWidget {
public:
    FontOverviewWindow(QWidget* owner, WinFontImport& import, FontOverview& overview);
    // The font or mode changed: the list, the glyphs and the scroll bar anew.
    void rebuild();
    std::function<void()> ranges_changed;
    // The grid index of a point of the grid, -1 outside it.
    static int grid_index(const QPoint& p);
    QScrollBar* scroll_bar() const { return scroll_; }
    // The installed family the grid draws with: the face as the import finds it
    // (winfont_face), a substitute where the face is not installed.
    const QString& family() const { return family_; }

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
    QString family_;
    // The picture of a character's ink and its place in a cell (null: none): a code point in
    // Unicode mode, else a byte of the character set.
    const QImage* glyph(char32_t code, FontOverviewSpot& spot);
    // The face at the size whose cell is 20 pixels, drawn as FreeType draws it, and the
    // characters drawn so far.
    std::unique_ptr<LabelFont> text_;
    struct ShownGlyph {
        QImage image;
        FontOverviewSpot spot;
    };
    std::unordered_map<char32_t, ShownGlyph> shown_;
};

// What a program asks of the dialog.
struct FontImportOptions {
    QString overview_name = "FontOverview";  // the overview window's object name (its class)
    bool editbox_box = false;                // the macro editor's "use Font for" "Editbox"
};

class FontImportDialog : public QDialog {
public:
    // start: the import state the dialog opens on (face, charset, bold, size, ranges).
    FontImportDialog(QWidget* parent, const WinFontImport& start,
                     const FontImportOptions& options = {});
    ~FontImportDialog() override;
    // After OK: the choice.
    const WinFontImport& choice() const { return import_; }
    // The "use Font for Editbox" box (false where the dialog has none).
    bool use_for_editbox() const;
    FontOverviewWindow* overview() const { return overview_; }
    // The rendered sample (the chosen glyphs as the import renders them, with the sample's
    // effects and colour) and the glyphs' height in pixels (0 when nothing was rendered).
    const QImage& sample() const { return sample_; }
    int sample_height() const { return sample_height_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The dialog's parts, in the order they are made (which is the keyboard's order).
    void build_font_boxes(QGridLayout* grid);
    void build_buttons(QGridLayout* grid, const FontImportOptions& options);
    void build_effects(QGridLayout* grid);
    void build_mode(QGridLayout* grid);
    void build_sample(QGridLayout* grid);
    void build_overview(const FontImportOptions& options);
    void connect_choices();

    // A face of the list is taken at once; a typed one (typed=true) too, even when it is not
    // installed, as the import takes it.
    void take_face(bool typed = false);
    void take_size();
    void rebuild_overview();
    void ranges_shown();
    void render_sample();
    void place_overview();
    void show_help();

    WinFontImport import_;
    FontOverview overview_model_;
    FontOverviewWindow* overview_ = nullptr;
    QComboBox *face_, *style_, *size_, *script_, *colour_;
    QCheckBox *strikeout_, *underline_;
    QRadioButton *unicode_, *ascii_;
    QLineEdit* destination_;
    QLabel *selected_label_, *ranges_, *sample_view_;
    QCheckBox* editbox_ = nullptr;
    QImage sample_;
    int sample_height_ = 0;
    bool placing_ = false;
    QTimer* frame_timer_;  // after showing: waits for the window manager's frames
    QTimer* face_typed_;   // a pause in typing a face takes it
    int frame_waits_ = 0;
};
