// The main window of a simulator program, built from the model's description: the LCD view,
// the menus with their shortcuts and check marks, the right-button popup menu, mouse to
// touch, typed keys for a registered terminal, dropped files, the module's 100 ms ticks with
// the backlight's fading, the panels, the message server on the program link and the exit
// sequence that writes the image and the settings back. Everything the module does is the
// engine's; the window only calls it and shows it.
//
// Nothing wakes while nothing changes: the tick timer sleeps until the next tick that changes
// something (a countdown that ends, a feed slice, a COM pass with work left) and runs the
// ticks that passed at once; the firmware tells the window when its work changed the plan or
// what the panels and the backlight show; a polled COM port wakes the window when the host
// sends or the module answers.
#pragma once

#include <QMainWindow>

#include <map>
#include <vector>
#include <memory>
#include <string>

#include "proglink/link_core.h"
#include "engine/sim_com_link.h"
#include "engine/model_table.h"
#include "engine/settings_file.h"
#include "shell/core/sim_description.h"

class LcdView;
class QAction;
class QMenu;
class QSocketNotifier;
class QTimer;
class LinkQtWindow;
class OutPortPanel;
class SimPanel;
struct SimModule;
struct ShellObserver;

// Where the window keeps its files, and what it was started with.
struct SimStartup {
    std::string settings_path;  // empty: sim_settings_path()
    std::string image_path;     // read, and written after an upload; empty: sim_image_place
    std::string image_write;    // written instead when not empty
    std::string program_dir;    // where the sibling programs and the help file lie
    std::string command_line;   // a file to load at start (may be empty)
    Link* link = nullptr;       // the program link to serve on (null: none)
};

class SimWindow : public QMainWindow {
public:
    SimWindow(const SimDescription& description, SimStartup startup);
    ~SimWindow() override;

    SimModule& module() { return *module_; }
    LcdView& view() { return *view_; }
    const SimSettings& settings() const { return settings_; }
    uint32_t endpoint() const { return endpoint_; }
    OutPortPanel* out_port_panel() const { return out_panel_; }
    // The panel of a kind the description has, or null.
    SimPanel* panel(ShellPanelKind kind) const;

    // A menu pick, shortcut or popup pick by the command id of the description.
    void menu_command(int id);
    QAction* action(int id) const;
    QMenu* popup() const { return popup_; }

    // Opens (port 1..8), changes or closes (0) the COM link; the title follows.
    void set_link(int port, int baud);
    // The module switched its host rate: the COM port follows (the setting stays).
    void module_baud(int rate);
    // The COM link found its port gone: the link closes (no port, as after a failed opening),
    // the window says so, and choosing the port again opens it anew.
    void port_gone(int port);
    // The last message shown to the user (title and text), for tests.
    const QString& last_message() const { return last_message_; }
    // A file dropped at p (window coordinates): ignored while a feed is in progress, else
    // loaded at the display point under p. False when it was ignored or refused.
    bool drop_file(const QString& name, QPoint p);
    // The backlight's brightness the view shows (0..100).
    int shown_brightness() const { return shown_; }
    // Whether the tick timer runs (it sleeps while no countdown, feed or COM work is left).
    bool ticking() const;
    // The firmware settled (SimObserver::on_settled): ticks that passed, panels, backlight and
    // the plan of the next tick.
    void settled();
    // A pass of a polled COM link (the port became readable or the module answered).
    void com_pass();
    // The exit sequence without closing the window (tests call it through close()).
    void finish();

protected:
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void build_menus();
    void check_menus();
    void set_title();
    void apply_colours();
    void custom_lcd();
    void apply_size();
    void apply_outline();
    void toggle_panel(int kind);
    void add_panel(ShellPanelKind kind, SimPanel* panel, long* visible, long* x, long* y);
    void open_panels();
    // Runs the ticks that passed since the last one, and what follows them on the window.
    void run_ticks();
    void after_ticks();
    void plan_ticks();
    void fade_step();
    // The backlight of the custom dialog's buttons: the mix of the state chosen, and the
    // view following the module's backlight (or output bit 8) where the state says so.
    int button_mix() const;
    void follow_backlight();
    // Takes a pending backlight jump; returns the target to fade to.
    int backlight_aim();
    void touch_at(QPoint p, bool pressed);
    void message(const QString& title, const QString& text);
    void find_terminal();
    void show_help();
    int32_t on_link(const LinkMessage& m);

    const SimDescription& desc_;
    const ModelRow& row_;
    SimStartup start_;
    SimSettings settings_;
    std::unique_ptr<SimModule> module_;
    std::unique_ptr<ShellObserver> observer_;
    LcdView* view_ = nullptr;
    QTimer* timer_ = nullptr;  // single shot, at the next tick that changes something
    QTimer* fade_ = nullptr;
    QSocketNotifier* com_notifier_ = nullptr;  // a polled COM port became readable
    bool com_busy_ = false;                    // the polled COM link has work for the next tick
    QMenu* popup_ = nullptr;
    OutPortPanel* out_panel_ = nullptr;
    // Every panel with its settings: visible flag and position.
    struct PanelSlot {
        ShellPanelKind kind;
        SimPanel* panel;
        long* visible;
        long* x;
        long* y;
    };
    std::vector<PanelSlot> panels_;
    ComLinkPtr com_;
    std::map<int, QAction*> actions_;
    LinkQtWindow* link_window_ = nullptr;
    uint32_t endpoint_ = 0;
    QString title_;
    QString last_message_;
    int port_ = 0;            // COM port in use (0: none)
    int mix_ = 1;             // backlight mix: 0 off, 1 full, 2..99 between
    int shown_ = 100;         // brightness shown, fading towards the module's target
    int light_state_ = 1;     // dialog buttons: 0 off, 1 on, 2 half or following output bit 8
    uint64_t power_ons_ = 0;  // the module's power-on passes seen
    uint32_t alt_value_ = 0;  // Alt code typed on the keypad
    uint32_t alt_digits_ = 0;
    bool dragging_touch_ = false;
    bool panels_opened_ = false;
    bool finished_ = false;
    QPoint start_pos_;     // the stored frame position the window started at
    bool placed_ = false;  // the frame was put there once it was known
};
