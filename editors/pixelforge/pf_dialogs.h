// The bitmap editor's dialogs, and the seam through which the editor shows them (tests
// answer from scripts instead of running modal dialogs).
#pragma once

#include "pixelforge/core/bme_commands.h"
#include "pixelforge/core/bme_state.h"
#include "pixelforge/core/bme_ui.h"

#include <QDialog>

#include <string>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QFileDialog;
class QFontComboBox;
struct WinFontImport;
struct PixelForgeSettings;

class PfDialogs {
public:
    virtual ~PfDialogs() = default;
    virtual void message(QWidget* owner, const std::string& caption, const std::string& text) = 0;
    virtual bool ask_yes_no(QWidget* owner, const std::string& caption,
                            const std::string& text) = 0;
    virtual std::vector<std::string> open_files(QWidget* owner, const std::string& title,
                                                const std::vector<FileFilter>& filters, int& entry,
                                                const std::string& dir) = 0;
    virtual std::string save_file(QWidget* owner, const std::string& title,
                                  const std::vector<FileFilter>& filters, int& entry,
                                  const std::string& dir, const std::string& default_suffix,
                                  const std::string& name) = 0;
    // New Bitmap: width, height and depth in and out; false when cancelled.
    virtual bool new_bitmap(QWidget* owner, const PixelForgeSettings& s, int32_t& width,
                            int32_t& height, int32_t& bpp) = 0;
    // Resize of a picture of picture_w x picture_h: the new size and the proportional flag.
    virtual bool resize_bitmap(QWidget* owner, const PixelForgeSettings& s, ResizeValues& v,
                               int32_t picture_w, int32_t picture_h) = 0;
    virtual bool place_text(QWidget* owner, PlaceTextFont& font) = 0;
    virtual bool import_font(QWidget* owner, WinFontImport& import) = 0;
    virtual void about(QWidget* owner) = 0;
};

// The real dialogs.
PfDialogs& pf_real_dialogs();

// The files an accepted Open dialog names: every name typed into its name box (also those its
// filter hides), else its selection.
std::vector<std::string> pf_dialog_files(const QFileDialog& dialog);

// A Qt file-dialog filter: "text (patterns)".
QString pf_filter_text(const FileFilter& f);

// The entry (1-based) of the filter a file dialog reports as chosen: the dialog may give the
// filter whole or, with its patterns hidden, only the text before them. 0 when none matches.
int pf_filter_entry(const std::vector<FileFilter>& filters, const QString& chosen);

// Dialog 2000 "New Bitmap": width and height (digits only), the depth, "&Ok" enabled only for
// sizes within 1..MaxSize.
class PfNewDialog : public QDialog {
public:
    PfNewDialog(QWidget* owner, const PixelForgeSettings& s, int32_t bpp);
    QLineEdit* width_edit() const { return width_; }
    QLineEdit* height_edit() const { return height_; }
    QPushButton* ok_button() const { return ok_; }
    // The depth of the first checked button (0: none).
    int32_t chosen_bpp() const;
    void check_depth(int32_t bpp);

private:
    void update_ok();
    const PixelForgeSettings& settings_;
    QLineEdit* width_;
    QLineEdit* height_;
    QButtonGroup* depths_;
    QPushButton* ok_;
};

// Dialog 2500 "Resize Bitmap": the fields start with the picture's size; with "&proportional"
// ticked, typing one side fills in the other.
class PfResizeDialog : public QDialog {
public:
    PfResizeDialog(QWidget* owner, const PixelForgeSettings& s, bool proportional,
                   int32_t picture_w, int32_t picture_h);
    QLineEdit* width_edit() const { return width_; }
    QLineEdit* height_edit() const { return height_; }
    QCheckBox* proportional() const { return proportional_; }
    QPushButton* ok_button() const { return ok_; }

private:
    void update_ok();
    void follow(bool typed_width);
    const PixelForgeSettings& settings_;
    int32_t picture_w_, picture_h_;
    QLineEdit* width_;
    QLineEdit* height_;
    QCheckBox* proportional_;
    QPushButton* ok_;
};

// "Place Text": the font (face, bold, size in points of a 96-dpi screen) and the text.
class PfPlaceTextDialog : public QDialog {
public:
    PfPlaceTextDialog(QWidget* owner, const PlaceTextFont& font);
    // The dialog's values written into font.
    void take(PlaceTextFont& font) const;
    QLineEdit* text_edit() const { return text_; }

private:
    QFontComboBox* face_;
    QCheckBox* bold_;
    QSpinBox* size_;
    QLineEdit* text_;
};
