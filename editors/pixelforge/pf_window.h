// PixelForge's main window: menus, toolbar, canvas and status bar over the Qt-free core; the
// settings file, the program link (the simulator mirror and a second start's search) and the
// windows beside it (colour window, Multi Bitmap dialog).
#pragma once

#include "pixelforge/core/bme_commands.h"
#include "pixelforge/core/bme_shell.h"
#include "pixelforge/core/bme_state.h"
#include "pixelforge/core/bme_ui.h"
#include "imaging/fonts/winfont.h"
#include "platform/ini.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>

#include <map>
#include <memory>
#include <string>
#include <vector>

class LinkQtWindow;
class PfCanvas;
class PfColourWindow;
class PfDialogs;
class PfMultiDialog;
class QAction;
class QToolBar;
class StatusParts;
struct Link;
struct LinkMessage;

struct PfOptions {
    std::vector<std::string> args;  // files named at start
    std::string program_dir;        // with a trailing '/' (empty: the executable's folder)
    Link* link = nullptr;           // the program link (null: the program's own, if usable)
    bool no_link = false;           // run without the program link
    PfDialogs* dialogs = nullptr;   // null: the real dialogs
};

class PfMainWindow : public QMainWindow, public BmeUi {
public:
    static std::unique_ptr<PfMainWindow> start(PfOptions options);
    ~PfMainWindow() override;

    PixelForgeState& state() { return st_; }
    PixelForgeShell& shell() { return sh_; }
    WinFontImport& font_import() { return import_; }
    PfCanvas* canvas() const { return canvas_; }
    StatusParts* status() const { return status_; }
    QToolBar* toolbar() const { return toolbar_; }
    PfColourWindow* colour_window() const;
    PfMultiDialog* multi() const;
    QAction* action(int id) const;
    // The strip image a toolbar button shows.
    int toolbar_image(int id) const;
    uint32_t link_handle() const { return endpoint_; }

    // Every command of the menus, accelerators and toolbar.
    void command(int id);
    // The keys of the picture list (also the Multi Bitmap dialog's buttons and the wheel).
    void key_step(bool right);
    void key_play();
    bool key_char(int c);
    // After a mouse event of the canvas that may have changed the picture.
    void after_canvas_event();
    void status_text(int part, const QString& text);
    // Enabled states of the commands (before the menus are used).
    void update_states();
    // Writes PixelForge.ini (done when the window closes); false when it failed.
    bool write_settings();
    // Closes the window without a question, as the program's end by a signal: a changed
    // picture is kept where it can be (bme_keep_unasked); messages go to standard error.
    void close_unasked();

    // BmeView.
    void repaint_canvas() override;
    void title_changed() override;
    void size_changed() override;
    void sim_send(int flags) override;
    void selection_changed() override;
    void palette_changed() override;
    void picker_colour(ColorRef colour) override;
    void status_tool() override;
    void multi_fields(int slot, int delay) override;
    // BmeUi.
    void message(const std::string& caption, const std::string& text) override;
    bool ask_yes_no(const std::string& caption, const std::string& text) override;
    std::vector<std::string> open_files(const std::string& title,
                                        const std::vector<FileFilter>& filters, int& entry,
                                        const std::string& dir) override;
    std::string save_file(const std::string& title, const std::vector<FileFilter>& filters,
                          int& entry, const std::string& dir, const std::string& default_suffix,
                          const std::string& name) override;
    bool choose_import_font(WinFontImport& import) override;
    void shell_changed() override;
    void colour_window_follow() override;
    void multi_show() override;
    void multi_close() override;

protected:
    explicit PfMainWindow(PfOptions options);
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build_menus();
    void build_toolbar();
    QAction* make_action(int id, const char* label_override = nullptr);
    void read_settings();
    void place_window();
    int32_t on_link(const LinkMessage& m);
    void copy_picture();
    void paste_picture();
    void new_command();

    PfOptions options_;
    PfDialogs* dialogs_;
    PixelForgeState st_;
    PixelForgeShell sh_;
    WinFontImport import_;
    ResizeValues resize_;
    IniFile ini_;
    bool settings_written_ = false;
    bool unasked_ = false;  // closing without a question: nothing is asked or shown

    PfCanvas* canvas_ = nullptr;
    StatusParts* status_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QImage strip_;
    std::map<int, QAction*> actions_;
    std::map<int, int> tool_images_;
    std::vector<QAction*> recent_items_;
    QPointer<PfColourWindow> colour_;
    QPointer<PfMultiDialog> multi_;

    Link* link_ = nullptr;
    uint32_t endpoint_ = 0;
    LinkQtWindow* link_window_ = nullptr;
};
