// The viewer's main dialog "QV Hardcopy": the destination (port, rate, COM number, fast
// receive), the read-out, saving and copying the composed picture, the composition's
// settings, and starting the terminals. The preview window beside it shows the composed
// picture and answers the terminals' claims and start requests on the program link.
#pragma once

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "hardcopy/core/hc_ports.h"
#include "hardcopy/core/hc_receive.h"
#include "hardcopy/core/hc_settings.h"
#include "proglink/link_core.h"
#include "imaging/hardcopy/hc_compose.h"
#include "seriallink/com_config.h"

class HcPreview;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class LinkQtWindow;

constexpr const char* HC_DIALOG_TITLE = "QV Hardcopy";
constexpr const char* HC_DIALOG_CLASS = "QV Hardcopy";

struct HcDialogOptions {
    std::string program_dir;    // where the settings, simulator.ini and the terminals are
    std::string settings_path;  // Hardcopy.ini (beside the program, else the user's folder)
    Link* link = nullptr;       // null: no program link (no claims, no simulators)
    PortSystem ports = port_system_default();
    // Starts a program by argument vector (tests put a stub here); true when it started.
    std::function<bool(const std::vector<std::string>&)> launch;
    // Save dialog stand-in for tests: the chosen path, empty for cancel.
    std::function<std::string()> choose_save;
};

class HcDialog : public QDialog {
public:
    explicit HcDialog(HcDialogOptions options, QWidget* parent = nullptr);
    ~HcDialog() override;

    HcPreview* preview() const { return preview_; }
    const HardcopySettings& settings() const { return s_; }
    const DibImage& hardcopy() const { return hardcopy_; }
    const Composed& composed() const { return composed_; }
    bool reading() const { return reading_; }
    const QString& status() const { return status_text_; }

    // The button handlers, as the user presses them.
    void get_hardcopy();
    void save();
    void to_clipboard();
    void start_terminal(bool console);
    // A frame picture chosen or dropped.
    void load_frame(const QString& path);
    // HC_MSG_START: read out the given port at the given rate.
    void start_from_terminal(int port, int baud);

    // The dialog's end (Exit, closing it, Esc): ends a read-out, keeps the places and the
    // settings and closes the preview; finished() follows, which ends the program.
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    // A file dropped on the dialog is taken for the frame picture, as on the preview.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    void build_widgets();
    QGroupBox* build_port_group();
    QGroupBox* build_settings_group();
    void build_buttons();
    void place_widgets(QGridLayout* grid, QGroupBox* port_group, QGroupBox* set_group);
    void hide_missing_terminals();
    void show_settings();
    void connect_commands();
    void connect_settings();
    void place_preview();
    void fill_ports(bool rebuild);
    void apply_port_name();
    void set_reading(bool on);
    void compose();
    void blank_hardcopy();
    void begin_port_read(bool retry);
    void begin_sim_read();
    // Runs a read-out on the worker thread; its rows go to the receive window.
    void run_worker(std::function<HcReceived(const HcRowsArrived&)> job);
    void read_finished(HcReceived r);
    void show_status(const QString& text);
    void end_dialog();
    int32_t on_preview_message(const LinkMessage& m);
    int32_t on_dialog_message(const LinkMessage& m);
    std::vector<std::string> running_simulators();

    HcDialogOptions opt_;
    HardcopySettings s_;
    std::vector<std::string> sims_;
    PortList ports_;
    HcDestination dest_;
    HcClaim claim_;
    int port_tries_ = 0;       // opens of the read-out's port that failed
    bool port_asked_ = false;  // a terminal asked for it meanwhile
    DibImage hardcopy_;
    Composed composed_;
    std::unique_ptr<ImageList> frame_list_;
    bool frame_loaded_ = false;

    PortConfig pc_;
    // What the last identification on each port found of the module's packet protocol; what
    // the read-out running now found (written by its worker, read once it has ended; unset
    // while no module was asked).
    std::map<int, HcProtocolSeen> seen_;
    std::optional<HcProtocolSeen> found_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    // Readable once stop_ is set: the waits of the port (pc_.cancel_fd) sleep on it.
    int stop_fd_ = -1;
    void stop_reading();  // sets stop_ and wakes the worker's waits
    bool reading_ = false;
    bool ended_ = false;
    HcPreview* receive_window_ = nullptr;
    QTimer* front_timer_ = nullptr;  // brings the dialog back once the preview was clicked

    uint32_t dialog_ep_ = 0, preview_ep_ = 0;
    LinkQtWindow* dialog_link_ = nullptr;
    LinkQtWindow* preview_link_ = nullptr;

    HcPreview* preview_ = nullptr;
    QPoint dialog_at_;  // where the dialog was placed at the start
    QComboBox* cb_port_ = nullptr;
    QComboBox* cb_baud_ = nullptr;
    QSpinBox* ed_com_ = nullptr;
    QCheckBox* ck_fast_ = nullptr;
    QPushButton* bt_get_ = nullptr;
    QPushButton* bt_save_ = nullptr;
    QPushButton* bt_clip_ = nullptr;
    QPushButton* bt_frame_ = nullptr;
    QLabel* lb_frame_ = nullptr;
    QCheckBox* ck_use_ = nullptr;
    QComboBox* cb_frame_angle_ = nullptr;
    QComboBox* cb_hc_angle_ = nullptr;
    QCheckBox* ck_halftone_ = nullptr;
    QComboBox* cb_colour_ = nullptr;
    QCheckBox* ck_video_ = nullptr;
    QPushButton* bt_zolt_ = nullptr;
    QPushButton* bt_pixterm_ = nullptr;
    QPushButton* bt_exit_ = nullptr;
    QLabel* lb_status_ = nullptr;
    QString status_text_;
};
