// The terminal's main window: the pager with the Settings, View, File and Zolt pages, and the
// transmit, receive and both panes. It drives the Qt-free core: the port (its reader thread
// reports through queued calls onto this window's thread), the logs, and the display thread
// whose pane updates are inserted here one at a time.
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "zoltterminal/core/display.h"
#include "proglink/link_core.h"
#include "zoltterminal/core/handover.h"
#include "zoltterminal/core/line_send.h"
#include "zoltterminal/core/port.h"
#include "zoltterminal/core/term_logs.h"
#include "zoltterminal/core/term_settings.h"

class QCheckBox;
class QComboBox;
class QFileSystemWatcher;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QWidget;
class GlyphPane;
class PickList;
class QTimer;
class LinkQtWindow;
class Tf_progress;
class Tf_selfont;
struct Link;
class DropCombo;

class Tf_main : public QMainWindow {
public:
    struct Options {
        std::vector<std::string> args;  // the command line after the program name
        std::string settings_path;      // the INI file
        PortOptions port;
        // Shows an error box (text, caption); tests replace it.
        std::function<void(const QString&, const QString&)> error_box;
        Link* link = nullptr;     // the program link (null: the program's own)
        std::string program_dir;  // where the sibling programs lie ("": this program's)
        std::function<QString()> choose_file;  // the open dialog (tests replace it)
        // The save dialog: the path ("" when cancelled) and the filter chosen (1 receive,
        // 2 transmit, 3 both).
        std::function<std::pair<QString, int>()> choose_save;
        int scan_last = SCAN_LAST_ADDRESS;  // the last address Auto Scan probes
    };

    explicit Tf_main(Options options);
    ~Tf_main() override;

    // ---- what the user does (also driven by tests)
    void btn_connectClick_open();
    void btn_connectClick_close();
    void btn_sendClick();
    void FillPortList();
    void FillBaudList();
    void SelectPortFromList();
    void cb_portSelect();
    void cb_baudSelect();
    void chkb_smallprotClick();
    void rbtn_Font();
    void rbtn_CUSTOMClick();
    Tf_selfont* glyphDialog() const { return f_selfont; }
    void chkb_windows();
    void cb_fontsizeSelect();
    void btn_winclrxClick();
    void btn_wincltxClick();
    void btn_winclrbothClick();
    void historyUp();
    void t_checkTimer();
    void btn_hardcopyClick();
    void btn_fileClick();
    void btn_saveClick();
    void btn_scanClick();
    void btn_selectClick();
    void cb_rs485Select();
    void cb_rs485Exit();
    void cb_ZolttermSelect();
    void cb_ZoltgenSelect();
    void edt_paraEnter();  // Enter in the parameter field
    void btn_filesendClick();
    void StopOperation();
    void dropFile(const QString& path);  // a file dropped onto the window
    void setFileName(const QString& path);
    Tf_progress* progressDialog() const { return f_progress; }

    bool connected() const { return connected_; }
    Port& port() { return *port_; }
    TermLogs& logs() { return logs_; }
    const SendHistory& history() const { return history_; }
    GlyphPane* paneRx() const { return mem_rec_; }
    GlyphPane* paneTx() const { return mem_trans_; }
    GlyphPane* paneBoth() const { return mem_both_; }

    // Writes the settings as closing does (also called by closeEvent).
    bool saveSettings();

    static const QColor COLOR_TX;
    static const QColor COLOR_RX;
    static constexpr int MIN_WIDTH = 400;  // the window is never smaller, whatever fits
    static constexpr int MIN_HEIGHT = 400;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The form, a builder for each page, group box and pane (named by the controls they make).
    void buildForm();
    QWidget* buildSettingsPage();         // p_settings: gb_port, btn_connect, gb_rs485
    QGroupBox* buildPortGroup();          // gb_port: cb_port, cb_baud, chkb_smallprot
    QGroupBox* buildRs485Group();         // gb_rs485: cb_rs485, btn_scan, btn_select
    QWidget* buildViewPage();             // p_view: gb_fontsel, gb_window, gb_font
    QGroupBox* buildGlyphModeGroup();     // gb_fontsel: rbtn_ASCII, rbtn_DEC, rbtn_HEX, rbtn_CUSTOM
    QGroupBox* buildPaneGroup();          // gb_window: chkb_win*, the Clear buttons
    QGroupBox* buildFontSizeGroup();      // gb_font: cb_fontsize
    QWidget* buildFilePage();             // p_file: gb_fileout, gb_filein
    QGroupBox* buildFileSendGroup();      // gb_fileout: lb_fileout, btn_file, btn_filesend
    QGroupBox* buildLogSaveGroup();       // gb_filein: lb_filein, btn_save
    QWidget* buildZoltPage();             // p_Zolt: gb_Zoltterm, gb_Zoltgen, gp_hardcopy
    QGroupBox* buildTerminalPickGroup();  // gb_Zoltterm: cb_Zoltterm
    QGroupBox* buildGeneralPickGroup();   // gb_Zoltgen: cb_Zoltgen, edt_para
    QGroupBox* buildHardcopyGroup();      // gp_hardcopy: btn_hardcopy
    QWidget* buildPanes();                // pnl_main: pnl_tx, pnl_rx, pnl_both and the splitters
    QWidget* buildSendRow();              // pnl_trans2: cb_send, btn_send
    void keepMinimumSize();  // the least size at which the pages and the shown panes fit
    void readSettings();
    // The window at its stored place and size, once the settings have set its least size.
    void placeWindow();
    void applyCommandLine();
    void setConnectedControls(bool on);
    void applyRatios();
    void showError(const QString& text);
    void showNotice(const QString& text);  // what the port says of its line
    GlyphMode checkedMode() const;
    void applyUpdate(const PaneUpdate& update);
    void onReceived(int n);
    void onSent(const SendReport& report);
    // Shows the progress dialog until the report of the send or scan it shows, Stop or the
    // window's close closes it.
    void runProgress();
    void onProgress(const SendProgress& progress);
    void onScanProgress(const ScanProgress& progress);
    void onScanned(const std::vector<std::string>& entries);
    void onSelected(bool ok);          // the answer to Select
    void onRate(const RateReport& r);  // a rate change ended: the box shows the port's rate
    void onLent();                     // the port has closed for a peer
    // The port went (at any time): the notices of a busy line's wait close, what runs ends, the
    // window disconnects and says why (and what a send it cut short left unsent).
    void onLost();
    void showBaud(int baud);
    void connectPortReports();
    void joinProgramLink();

    void setConnectTitle();

    Options options_;
    Link* link_ = nullptr;
    uint32_t endpoint_ = 0;
    LinkQtWindow* link_window_ = nullptr;
    QTimer* t_check = nullptr;
    HandOverState handover_ = HandOverState::NONE;
    LinkListCache peers_;  // the link's windows as the hand-over tick last read them
    QFileSystemWatcher* registry_watch_ = nullptr;  // wakes the tick when they change
    Tf_progress* f_progress = nullptr;
    Tf_selfont* f_selfont = nullptr;
    QString file_name_;
    uint64_t file_ticket_ = 0;  // the send the progress dialog shows (0: none)
    TermLogs logs_;
    std::unique_ptr<Port> port_;
    std::unique_ptr<DisplayThread> display_;
    SendHistory history_;
    TermSettings settings_;
    IniFile ini_;
    bool connected_ = false;
    size_t unsent_ = 0;  // bytes a send left unsent as the port went, said with its end
    int port_number_ = 0;
    int last_good_baud_ = 115200;
    float ratio_width_ = 0.5f, ratio_height_ = 0.5f;

    // Controls, named as the form names them.
    QTabWidget* Pager = nullptr;
    DropCombo* cb_port = nullptr;
    DropCombo* cb_baud = nullptr;
    QCheckBox* chkb_smallprot = nullptr;
    QPushButton* btn_connect = nullptr;
    QPushButton* btn_scan = nullptr;
    QPushButton* btn_select = nullptr;
    QComboBox* cb_rs485 = nullptr;
    int operation_ = 1;  // what Stop cancels: 1 a send, 2 a scan
    bool scanning_ = false;
    QString select_digits_;  // the address as the user typed it, for the report
    QRadioButton* rbtn_ASCII = nullptr;
    QRadioButton* rbtn_DEC = nullptr;
    QRadioButton* rbtn_HEX = nullptr;
    QRadioButton* rbtn_CUSTOM = nullptr;
    QCheckBox* chkb_winrx = nullptr;
    QCheckBox* chkb_wintx = nullptr;
    QCheckBox* chkb_winboth = nullptr;
    QComboBox* cb_fontsize = nullptr;
    QPushButton* btn_filesend = nullptr;
    QLabel* lb_fileout = nullptr;
    QLabel* lb_filein = nullptr;
    PickList* cb_Zoltterm = nullptr;
    PickList* cb_Zoltgen = nullptr;
    QLineEdit* edt_para = nullptr;
    QComboBox* cb_send = nullptr;
    QPushButton* btn_send = nullptr;
    QWidget* pnl_main = nullptr;
    QWidget* pnl_tx = nullptr;
    QWidget* pnl_rx = nullptr;
    QWidget* pnl_both = nullptr;
    QSplitter* AdvSplitter1 = nullptr;
    QSplitter* AdvSplitter2 = nullptr;
    GlyphPane* mem_trans_ = nullptr;
    GlyphPane* mem_rec_ = nullptr;
    GlyphPane* mem_both_ = nullptr;
};

class QtSignalEnd;

// SIGTERM, SIGHUP and SIGINT end the terminal as its close box does, also while a send's
// progress shows (the close ends the send as Stop does). window: the terminal once it is made,
// null while it is still starting.
void tf_end_on_signals(QtSignalEnd& ending, QObject* owner, Tf_main* const& window);
