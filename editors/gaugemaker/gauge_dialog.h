// "Instrument Editor": the instrument designer's main dialog. Every control edits one field
// of the instrument record; each change is drawn in the preview beside it (quickly while a
// slider is dragged, in full when it is let go) and marks the instrument modified. Load, Save
// As and Save+Exit work on instrument files; the program link hands it files to open.
#pragma once

#include <QDialog>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "gauge_place.h"
#include "platform/qt/screen_place.h"
#include "gauge_prompts.h"
#include "gaugemaker/core/ins_designer.h"
#include "platform/ini.h"
#include "proglink/link_core.h"

class GaugePreview;
class LinkQtWindow;
class QAbstractButton;
class QGridLayout;
class QGroupBox;
class QLabel;
class QSlider;
struct GaugeSlider;
struct GaugeSwatch;
struct PipeTextAssembler;

constexpr const char* GAUGE_INSTANCE_KEY = "GaugeMaker";
constexpr const char* GAUGE_WINDOW_CLASS = "GaugeMaker";

struct GaugeOptions {
    std::vector<std::string> args;
    std::string program_dir;          // with a trailing '/' (empty: the executable's folder)
    Link* link = nullptr;             // null: the program's own link
    GaugePrompts* prompts = nullptr;  // null: the real dialogs
    std::string font_file;            // when set, every instrument text uses this font file
};

class GaugeDialog : public QDialog {
public:
    explicit GaugeDialog(GaugeOptions options);
    ~GaugeDialog() override;

    InsDesigner& designer() { return *d_; }
    GaugePreview* preview() { return preview_; }
    QWidget* control(int id) const;

    // The commands of the buttons (also for tests).
    void load_file(const std::string& path);
    void load_command();
    void save_as_command();
    void save_exit_command();
    void import_command(int slot);
    void clear_command(int slot);
    // A dropped file at a point of the dialog.
    void drop_file(const std::string& path, const QPoint& at);
    // The texts that depend on the record: every control, the title, the picture names.
    void refresh();
    // The file the designer ended with, and whether it ends by Save+Exit.
    bool saved_and_closed() const { return saved_and_closed_; }
    // Still looking for the frame the window manager puts round the dialog just shown.
    bool waiting_for_frame() const { return on_screen_->waiting(); }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void reject() override;  // Escape: nothing

private:
    void build();
    // The controls, each named by its id ("c7140").
    void add_controls();
    void add_check_boxes();
    void add_lists();
    void add_text_boxes();
    void add_font_buttons();
    void add_command_buttons();
    void add_name_labels();
    // The group boxes and where they stand; a row is a caption, a control and what stands
    // beside it.
    QGridLayout* new_group(const char* title, int id);
    QLabel* new_label(const char* text);
    void add_row(QGridLayout* grid, const char* caption, std::initializer_list<int> ids);
    void add_slider_row(QGridLayout* grid, const char* caption, int id);
    QGroupBox* build_foreground();
    QGroupBox* build_indicator();
    QGroupBox* build_scale();
    QGroupBox* build_text();
    QGroupBox* build_background();
    void place_columns(std::initializer_list<QGroupBox*> left_boxes,
                       std::initializer_list<QGroupBox*> right_boxes);
    void add_slider(const GaugeSlider& row);
    void add_swatch(const GaugeSwatch& row);
    void slider_moved(const GaugeSlider& row, int position, bool dragging);
    void slider_released();
    void swatch_clicked(const GaugeSwatch& row);
    void font_clicked(int id);
    void command_done();
    void preview_changed();
    void open_preview();
    void close_preview();
    bool save_to(const std::string& path);
    int32_t on_link(const LinkMessage& m);
    void update_title();

    GaugeOptions options_;
    std::unique_ptr<InsDesigner> d_;
    std::unique_ptr<GaugePrompts> own_prompts_;
    GaugePrompts* prompts_ = nullptr;
    GaugePreview* preview_ = nullptr;
    ScreenKeeper* on_screen_ = nullptr;  // a child of the dialog
    QPoint preview_pos_;
    bool preview_placed_ = false;
    bool refreshing_ = false;
    bool saved_and_closed_ = false;
    bool closed_ = false;
    IniFile ini_;
    Link* link_ = nullptr;
    uint32_t endpoint_ = 0;
    LinkQtWindow* link_window_ = nullptr;
    std::unique_ptr<PipeTextAssembler> texts_;
    std::string pending_open_;
};
