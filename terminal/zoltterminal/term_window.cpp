#include "term_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMimeData>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <QVBoxLayout>

#include "applink/app_launch.h"
#include "applink/pipe_msg.h"
#include "glyph_pane.h"
#include "pick_list.h"
#include "progress_dialog.h"
#include "selfont_dialog.h"
#include "proglink/link_core.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/qt/screen_place.h"
#include "platform/qt/signal_end.h"
#include "seriallink/link_error.h"
#include "proglink/qt/link_qt.h"
#include "term_font.h"
#include "zoltterminal/core/form_rules.h"

const QColor Tf_main::COLOR_TX = QColor(0x00, 0x80, 0x00);  // green
const QColor Tf_main::COLOR_RX = QColor(0xFF, 0x00, 0x00);  // red

// A combo box that tells before its list opens (the port and rate lists are filled then).
class DropCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    std::function<void()> before_popup;
    void showPopup() override
    {
        if (before_popup)
            before_popup();
        QComboBox::showPopup();
    }
};

namespace {

// A box's drop-down list as wide as its longest entry (the box keeps the page's width), and
// an editable box showing the start of its text rather than its end.
void show_whole_entries(QComboBox* box)
{
    QAbstractItemView* view = box->view();
    int scroll = view->verticalScrollBar() ? view->verticalScrollBar()->sizeHint().width() : 0;
    view->setMinimumWidth(view->sizeHintForColumn(0) + 2 * view->frameWidth() + scroll);
    if (box->lineEdit())
        box->lineEdit()->setCursorPosition(0);
}

// Enter sends the line, Up walks the history.
class SendKeys : public QObject {
public:
    SendKeys(QObject* parent, std::function<void()> enter, std::function<void()> up)
        : QObject(parent), enter_(std::move(enter)), up_(std::move(up))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                enter_();
                return true;
            }
            if (key->key() == Qt::Key_Up) {
                up_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> enter_, up_;
};

QWidget* captioned(const QString& name, const QString& caption, QWidget* body,
                   QWidget* top = nullptr)
{
    auto* panel = new QWidget;
    panel->setObjectName(name);
    auto* v = new QVBoxLayout(panel);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(2);
    auto* label = new QLabel(caption);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::StyledPanel);
    v->addWidget(label);
    if (top)
        v->addWidget(top);
    v->addWidget(body, 1);
    return panel;
}

// A message box over the window, with an OK button, that goes when it is closed. The caller
// returns at once: the box is shown and painted by the loop the window runs in, never by a loop
// of its own run from inside a handler (one opened while a report or the progress dialog's wait
// is handled would hold them all until it is closed). A modal one takes the user's input as a
// box run in its own loop does.
void open_box(QWidget* over, QMessageBox::Icon icon, const QString& caption, const QString& text,
              Qt::WindowModality modality)
{
    auto* box = new QMessageBox(icon, caption, text, QMessageBox::Ok, over);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(modality);
    box->show();
}

// What a send the port's end cut short left unsent.
QString not_sent_text(size_t bytes)
{
    return QString("%1 byte%2 not sent").arg(bytes).arg(bytes == 1 ? "" : "s");
}

// Runs f on the thread of the window `to` (a report of the reader thread).
template <class F> void queued(QObject* to, F f)
{
    QMetaObject::invokeMethod(to, std::move(f), Qt::QueuedConnection);
}

// A widget of the form, named as the form names it.
template <class W> W* named(W* widget, const char* name)
{
    widget->setObjectName(name);
    return widget;
}

// A page of the pager: its parts from the top down, the rest of its height empty.
QWidget* pager_page(const char* name, std::initializer_list<QWidget*> parts)
{
    auto* page = named(new QWidget, name);
    auto* v = new QVBoxLayout(page);
    for (QWidget* part : parts)
        v->addWidget(part);
    v->addStretch(1);
    return page;
}

// Bytes of the line box's text: one byte per character (Latin-1; others become '?').
std::string line_bytes(const QString& text)
{
    QByteArray latin = text.toLatin1();
    return std::string(latin.constData(), size_t(latin.size()));
}

}  // namespace

Tf_main::Tf_main(Options options) : options_(std::move(options))
{
    port_ = std::make_unique<Port>(options_.port);
    connectPortReports();
    f_progress = new Tf_progress(this);
    f_progress->on_stop = [this] { StopOperation(); };
    f_selfont = new Tf_selfont(this);
    f_selfont->on_done = [this](const GlyphBases& glyphs) {
        std::lock_guard lock(logs_.output_mutex);
        logs_.glyphs.custom = glyphs;
        logs_.glyphs.current = glyphs;
    };
    setAcceptDrops(true);
    setWindowTitle("Zolt Terminal - disconnected");
    buildForm();
    keepMinimumSize();
    t_check = named(new QTimer(this), "t_check");
    t_check->setInterval(HANDOVER_TICK_MS);
    connect(t_check, &QTimer::timeout, this, &Tf_main::t_checkTimer);  // runs while connected
    joinProgramLink();
    readSettings();
    applyCommandLine();
}

// The reader thread's reports, each handled on the window's thread.
void Tf_main::connectPortReports()
{
    PortReports reports;
    reports.received = [this](int n) { queued(this, [this, n] { onReceived(n); }); };
    reports.sent = [this](const SendReport& r) { queued(this, [this, r] { onSent(r); }); };
    reports.progress = [this](const SendProgress& p) {
        queued(this, [this, p] { onProgress(p); });
    };
    reports.scan_progress = [this](const ScanProgress& p) {
        queued(this, [this, p] { onScanProgress(p); });
    };
    reports.scanned = [this](const std::vector<std::string>& entries) {
        queued(this, [this, entries] { onScanned(entries); });
    };
    reports.selected = [this](int, bool ok) { queued(this, [this, ok] { onSelected(ok); }); };
    reports.rate = [this](const RateReport& r) { queued(this, [this, r] { onRate(r); }); };
    reports.lent = [this] { queued(this, [this] { onLent(); }); };
    reports.lost = [this] { queued(this, [this] { onLost(); }); };
    reports.notice = [this](const std::string& text) {
        queued(this, [this, text] { showNotice(QString::fromStdString(text)); });
    };
    port_->SetReports(reports);
}

// On the program link, so the editor and the viewer find this window by its title.
void Tf_main::joinProgramLink()
{
    link_ = options_.link ? options_.link : link_global();
    if (!link_)
        return;
    endpoint_ =
        link_create(*link_, "Tf_main", windowTitle().toStdString(), [this](const LinkMessage& m) {
            if (link_window_)
                link_window_->control(m);
            return int32_t(0);
        });
    if (endpoint_) {
        link_window_ = new LinkQtWindow(*link_, endpoint_, this);
        new LinkQtPump(*link_, this);
    }
    // While no peer is on the link the hand-over tick sleeps; a change of the link's windows
    // (a peer coming, a title changing) wakes it.
    auto* watch = new QFileSystemWatcher(this);
    if (!watch->addPath(QString::fromStdString(link_dir(*link_)))) {
        delete watch;
        return;
    }
    registry_watch_ = watch;
    connect(watch, &QFileSystemWatcher::directoryChanged, this, [this] {
        peers_ = LinkListCache{};  // read the windows afresh
        if (connected_ && !t_check->isActive()) {
            t_check->start();
            t_checkTimer();
        }
    });
}

Tf_main::~Tf_main()
{
    if (link_ && endpoint_)
        link_destroy(*link_, endpoint_);
    // The reader thread must not post to a window that is going away.
    port_->SetReports({});
    if (display_)
        display_->Stop();
    port_->Close();
}

void Tf_main::buildForm()
{
    auto* central = new QWidget;
    auto* h = new QHBoxLayout(central);
    h->setContentsMargins(2, 2, 2, 2);
    setCentralWidget(central);

    Pager = named(new QTabWidget, "Pager");
    Pager->setTabPosition(QTabWidget::West);
    Pager->setFixedWidth(230);
    h->addWidget(Pager);
    Pager->addTab(buildSettingsPage(), "Settings");
    Pager->addTab(buildViewPage(), "View");
    Pager->addTab(buildFilePage(), "File");
    Pager->addTab(buildZoltPage(), "Zolt");
    Pager->setTabEnabled(3, false);
    Pager->setCurrentIndex(0);
    // Wide enough for the widest page, so no caption is cut.
    Pager->setFixedWidth(std::max(230, Pager->sizeHint().width()));

    h->addWidget(buildPanes(), 1);
}

// ---- Settings page

QWidget* Tf_main::buildSettingsPage()
{
    QGroupBox* gb_port = buildPortGroup();
    btn_connect = named(new QPushButton("&Connect"), "btn_connect");
    connect(btn_connect, &QPushButton::clicked, this, [this] {
        if (connected_)
            btn_connectClick_close();
        else
            btn_connectClick_open();
    });
    return pager_page("p_settings", {gb_port, btn_connect, buildRs485Group()});
}

QGroupBox* Tf_main::buildPortGroup()
{
    auto* gb_port = named(new QGroupBox, "gb_port");
    auto* gp = new QVBoxLayout(gb_port);
    gp->addWidget(new QLabel("Select port:"));
    cb_port = named(new DropCombo, "cb_port");
    cb_port->setEditable(true);
    cb_port->setInsertPolicy(QComboBox::NoInsert);
    cb_port->addItem("---");
    gp->addWidget(cb_port);
    gp->addWidget(new QLabel("Select baud:"));
    cb_baud = named(new DropCombo, "cb_baud");
    cb_baud->addItem("---");
    gp->addWidget(cb_baud);
    chkb_smallprot = named(new QCheckBox("SmallProtocol"), "chkb_smallprot");
    chkb_smallprot->setChecked(true);
    gp->addWidget(chkb_smallprot);
    cb_port->before_popup = [this] { FillPortList(); };
    cb_baud->before_popup = [this] { FillBaudList(); };
    connect(cb_port, &QComboBox::activated, this, &Tf_main::cb_portSelect);
    connect(cb_baud, &QComboBox::activated, this, &Tf_main::cb_baudSelect);
    connect(chkb_smallprot, &QCheckBox::toggled, this, &Tf_main::chkb_smallprotClick);
    return gb_port;
}

QGroupBox* Tf_main::buildRs485Group()
{
    auto* gb_rs485 = named(new QGroupBox, "gb_rs485");
    auto* gr = new QGridLayout(gb_rs485);
    gr->addWidget(new QLabel("Set RS485"), 0, 0);
    gr->addWidget(new QLabel("address:"), 1, 0);
    cb_rs485 = named(new QComboBox, "cb_rs485");
    cb_rs485->setEditable(true);
    cb_rs485->addItem("007");
    gr->addWidget(cb_rs485, 1, 1);
    btn_scan = named(new QPushButton("&Auto Scan"), "btn_scan");
    btn_select = named(new QPushButton("Se&lect"), "btn_select");
    gr->addWidget(btn_scan, 2, 0);
    gr->addWidget(btn_select, 2, 1);
    btn_scan->setEnabled(false);
    btn_select->setEnabled(false);
    cb_rs485->setInsertPolicy(QComboBox::NoInsert);
    connect(btn_scan, &QPushButton::clicked, this, &Tf_main::btn_scanClick);
    connect(btn_select, &QPushButton::clicked, this, &Tf_main::btn_selectClick);
    connect(cb_rs485, &QComboBox::activated, this, &Tf_main::cb_rs485Select);
    cb_rs485->lineEdit()->installEventFilter(this);
    return gb_rs485;
}

// ---- View page

QWidget* Tf_main::buildViewPage()
{
    return pager_page("p_view", {buildGlyphModeGroup(), buildPaneGroup(), buildFontSizeGroup()});
}

QGroupBox* Tf_main::buildGlyphModeGroup()
{
    auto* gb_fontsel = named(new QGroupBox, "gb_fontsel");
    auto* gf = new QVBoxLayout(gb_fontsel);
    rbtn_ASCII = new QRadioButton("ASCII");
    rbtn_DEC = new QRadioButton("DEC");
    rbtn_HEX = new QRadioButton("HEX");
    rbtn_CUSTOM = new QRadioButton("Custom");
    for (auto [b, n] : {std::pair{rbtn_ASCII, "rbtn_ASCII"},
                        {rbtn_DEC, "rbtn_DEC"},
                        {rbtn_HEX, "rbtn_HEX"},
                        {rbtn_CUSTOM, "rbtn_CUSTOM"}}) {
        b->setObjectName(n);
        gf->addWidget(b);
    }
    rbtn_ASCII->setChecked(true);
    return gb_fontsel;  // the handlers come with the settings (readSettings)
}

QGroupBox* Tf_main::buildPaneGroup()
{
    auto* gb_window = named(new QGroupBox, "gb_window");
    auto* gw = new QGridLayout(gb_window);
    chkb_winrx = new QCheckBox("Show Rx data");
    chkb_wintx = new QCheckBox("Show Tx data");
    chkb_winboth = new QCheckBox("Show both");
    QCheckBox* boxes[] = {chkb_winrx, chkb_wintx, chkb_winboth};
    const char* box_names[] = {"chkb_winrx", "chkb_wintx", "chkb_winboth"};
    const char* clear_names[] = {"btn_winclrx", "btn_wincltx", "btn_winclrboth"};
    void (Tf_main::*clears[])() = {&Tf_main::btn_winclrxClick, &Tf_main::btn_wincltxClick,
                                   &Tf_main::btn_winclrbothClick};
    for (int i = 0; i < 3; ++i) {
        boxes[i]->setObjectName(box_names[i]);
        boxes[i]->setChecked(true);
        auto* clear = named(new QPushButton("Clear"), clear_names[i]);
        gw->addWidget(boxes[i], i, 0);
        gw->addWidget(clear, i, 1);
        connect(clear, &QPushButton::clicked, this, clears[i]);
        connect(boxes[i], &QCheckBox::toggled, this, &Tf_main::chkb_windows);
    }
    return gb_window;
}

QGroupBox* Tf_main::buildFontSizeGroup()
{
    auto* gb_font = named(new QGroupBox, "gb_font");
    auto* gfs = new QVBoxLayout(gb_font);
    gfs->addWidget(new QLabel("Select font size:"));
    cb_fontsize = named(new QComboBox, "cb_fontsize");
    for (const char* s : {"8", "10", "12", "14", "16", "18", "20", "22", "24"})
        cb_fontsize->addItem(s);
    cb_fontsize->setCurrentIndex(3);
    gfs->addWidget(cb_fontsize);
    connect(cb_fontsize, &QComboBox::activated, this, &Tf_main::cb_fontsizeSelect);
    return gb_font;
}

// ---- File page

QWidget* Tf_main::buildFilePage()
{
    return pager_page("p_file", {buildFileSendGroup(), buildLogSaveGroup()});
}

QGroupBox* Tf_main::buildFileSendGroup()
{
    auto* gb_fileout = named(new QGroupBox, "gb_fileout");
    auto* go = new QVBoxLayout(gb_fileout);
    lb_fileout = named(new QLabel("file.txt"), "lb_fileout");
    lb_fileout->setAlignment(Qt::AlignRight);
    go->addWidget(lb_fileout);
    auto* btn_file = named(new QPushButton("&Open File"), "btn_file");
    go->addWidget(btn_file);
    connect(btn_file, &QPushButton::clicked, this, &Tf_main::btn_fileClick);
    btn_filesend = named(new QPushButton("&File send"), "btn_filesend");
    btn_filesend->setEnabled(false);
    go->addWidget(btn_filesend);
    connect(btn_filesend, &QPushButton::clicked, this, &Tf_main::btn_filesendClick);
    return gb_fileout;
}

QGroupBox* Tf_main::buildLogSaveGroup()
{
    auto* gb_filein = named(new QGroupBox, "gb_filein");
    auto* gi = new QVBoxLayout(gb_filein);
    lb_filein = named(new QLabel("file.txt"), "lb_filein");
    lb_filein->setAlignment(Qt::AlignRight);
    gi->addWidget(lb_filein);
    auto* btn_save = named(new QPushButton("&Save as"), "btn_save");
    gi->addWidget(btn_save);
    connect(btn_save, &QPushButton::clicked, this, &Tf_main::btn_saveClick);
    return gb_filein;
}

// ---- Zolt page

QWidget* Tf_main::buildZoltPage()
{
    return pager_page("p_Zolt",
                      {buildTerminalPickGroup(), buildGeneralPickGroup(), buildHardcopyGroup()});
}

QGroupBox* Tf_main::buildTerminalPickGroup()
{
    auto* gb_Zoltterm = named(new QGroupBox, "gb_Zoltterm");
    auto* gt = new QVBoxLayout(gb_Zoltterm);
    gt->addWidget(new QLabel("Terminal:"));
    cb_Zoltterm = named(new PickList, "cb_Zoltterm");
    cb_Zoltterm->setMaxVisibleItems(10);
    for (const char* item : PICK_TERMINAL_ITEMS)
        cb_Zoltterm->addItem(item);
    gt->addWidget(cb_Zoltterm);
    connect(cb_Zoltterm, &QComboBox::activated, this, &Tf_main::cb_ZolttermSelect);
    return gb_Zoltterm;
}

QGroupBox* Tf_main::buildGeneralPickGroup()
{
    auto* gb_Zoltgen = named(new QGroupBox, "gb_Zoltgen");
    auto* gg = new QGridLayout(gb_Zoltgen);
    gg->addWidget(new QLabel("General:"), 0, 0, 1, 2);
    cb_Zoltgen = named(new PickList, "cb_Zoltgen");
    cb_Zoltgen->setMaxVisibleItems(10);
    for (const char* item : PICK_GENERAL_ITEMS)
        cb_Zoltgen->addItem(item);
    gg->addWidget(cb_Zoltgen, 1, 0, 1, 2);
    gg->addWidget(new QLabel("x ="), 2, 0);
    edt_para = named(new QLineEdit("000"), "edt_para");
    edt_para->setMaxLength(3);
    edt_para->setAlignment(Qt::AlignRight);
    edt_para->setValidator(
        new QRegularExpressionValidator(QRegularExpression("[0-9]{0,3}"), edt_para));
    gg->addWidget(edt_para, 2, 1);
    connect(cb_Zoltgen, &QComboBox::activated, this, &Tf_main::cb_ZoltgenSelect);
    connect(edt_para, &QLineEdit::returnPressed, this, &Tf_main::edt_paraEnter);
    return gb_Zoltgen;
}

QGroupBox* Tf_main::buildHardcopyGroup()
{
    auto* gp_hardcopy = named(new QGroupBox, "gp_hardcopy");
    auto* gh = new QVBoxLayout(gp_hardcopy);
    auto* btn_hardcopy = named(new QPushButton("&Hardcopy"), "btn_hardcopy");
    gh->addWidget(btn_hardcopy);
    connect(btn_hardcopy, &QPushButton::clicked, this, &Tf_main::btn_hardcopyClick);
    return gp_hardcopy;
}

// ---- Panes

QWidget* Tf_main::buildPanes()
{
    QFont pane_font(term_font_family(), 14);
    mem_trans_ = named(new GlyphPane, "mem_trans");
    mem_rec_ = named(new GlyphPane, "mem_rec");
    mem_both_ = named(new GlyphPane, "mem_both");
    for (GlyphPane* p : {mem_trans_, mem_rec_, mem_both_})
        p->setPaneFont(pane_font);
    mem_trans_->setEditable(true, COLOR_TX);  // the transmit pane is not read-only

    // The splitters leave each pane at least 150 wide and 100 high.
    pnl_tx = captioned("pnl_tx", "Transmit data", mem_trans_, buildSendRow());
    pnl_tx->setMinimumWidth(150);
    pnl_rx = captioned("pnl_rx", "Receive data", mem_rec_);
    pnl_rx->setMinimumWidth(150);
    pnl_both = captioned("pnl_both", "Receive and transmit data", mem_both_);
    pnl_both->setMinimumHeight(100);
    AdvSplitter1 = named(new QSplitter(Qt::Horizontal), "AdvSplitter1");
    AdvSplitter1->addWidget(pnl_tx);
    AdvSplitter1->addWidget(pnl_rx);
    AdvSplitter1->setChildrenCollapsible(false);
    AdvSplitter1->setMinimumHeight(100);
    AdvSplitter2 = named(new QSplitter(Qt::Vertical), "AdvSplitter2");
    AdvSplitter2->addWidget(AdvSplitter1);
    AdvSplitter2->addWidget(pnl_both);
    AdvSplitter2->setChildrenCollapsible(false);
    pnl_main = AdvSplitter2;
    pnl_main->setObjectName("pnl_main");

    // A splitter moved by the user keeps its share when the window is resized.
    connect(AdvSplitter1, &QSplitter::splitterMoved, this, [this] {
        if (pnl_main->width() > 0)
            ratio_width_ = float(pnl_tx->width()) / float(pnl_main->width());
    });
    connect(AdvSplitter2, &QSplitter::splitterMoved, this, [this] {
        if (pnl_main->height() > 0)
            ratio_height_ = float(pnl_both->height()) / float(pnl_main->height());
    });
    return pnl_main;
}

QWidget* Tf_main::buildSendRow()
{
    auto* pnl_trans2 = named(new QWidget, "pnl_trans2");
    auto* t2 = new QHBoxLayout(pnl_trans2);
    t2->setContentsMargins(0, 0, 0, 0);
    cb_send = named(new QComboBox, "cb_send");
    cb_send->setEditable(true);
    cb_send->setInsertPolicy(QComboBox::NoInsert);
    cb_send->setToolTip("Send Hex: \\x1B \n Send Dec: \\27");
    cb_send->setEnabled(false);
    btn_send = named(new QPushButton("&Send"), "btn_send");
    btn_send->setToolTip(cb_send->toolTip());
    btn_send->setEnabled(false);
    t2->addWidget(cb_send, 1);
    t2->addWidget(btn_send);
    connect(btn_send, &QPushButton::clicked, this, &Tf_main::btn_sendClick);
    connect(cb_send->lineEdit(), &QLineEdit::textEdited, this, [this] { history_.selected = -1; });
    // Typed keys reach the box itself (its line edit hands the focus to it and gets the keys
    // passed on directly), so the box is where Enter and Up are caught.
    auto* send_keys = new SendKeys(
        this, [this] { btn_sendClick(); }, [this] { historyUp(); });
    cb_send->installEventFilter(send_keys);
    cb_send->lineEdit()->installEventFilter(send_keys);
    return pnl_trans2;
}

void Tf_main::readSettings()
{
    ini_load(ini_, options_.settings_path);
    settings_read(settings_, ini_);
    port_number_ = settings_.port;
    if (settings_.port > 0)
        cb_port->setEditText("COM" + QString::number(settings_.port));
    last_good_baud_ = settings_.baud > 0 ? settings_.baud : 115200;
    cb_baud->clear();
    cb_baud->addItem(QString::number(settings_.baud));
    chkb_smallprot->setChecked(settings_.small_protocol);
    port_->SetSmallProtocol(settings_.small_protocol);
    chkb_winrx->setChecked(settings_.win & TERM_WIN_RX);
    chkb_wintx->setChecked(settings_.win & TERM_WIN_TX);
    chkb_winboth->setChecked(settings_.win & TERM_WIN_BOTH);
    chkb_windows();
    ratio_width_ = settings_.ratio_width;
    ratio_height_ = settings_.ratio_height;
    int fs = cb_fontsize->findText(QString::number(settings_.font_size));
    if (fs < 0) {
        cb_fontsize->addItem(QString::number(settings_.font_size));
        fs = cb_fontsize->count() - 1;
    }
    cb_fontsize->setCurrentIndex(fs);
    cb_fontsizeSelect();
    rbtn_ASCII->setChecked(settings_.character & TERM_CHAR_ASCII);
    rbtn_DEC->setChecked(settings_.character & TERM_CHAR_DEC);
    rbtn_HEX->setChecked(settings_.character & TERM_CHAR_HEX);
    rbtn_CUSTOM->setChecked(settings_.character & TERM_CHAR_CUSTOM);
    logs_.glyphs.custom = settings_.custom;
    glyph_set_mode(logs_.glyphs, checkedMode());
    for (QRadioButton* b : {rbtn_ASCII, rbtn_DEC, rbtn_HEX})
        connect(b, &QRadioButton::clicked, this, &Tf_main::rbtn_Font);
    connect(rbtn_CUSTOM, &QRadioButton::clicked, this, &Tf_main::rbtn_CUSTOMClick);
    placeWindow();
}

void Tf_main::placeWindow()
{
    // Once the panes the settings show have set the least size: at least that, never larger
    // than the screen, nor off it; without a stored place in the middle of the screen.
    const int width = std::max(minimumWidth(), settings_.width);
    const int height = std::max(minimumHeight(), settings_.height);
    QRect area = screen_place_area(this);
    if (area.isEmpty())
        area = QRect(0, 0, 1024, 768);
    const int left = settings_.left.value_or(area.x() + (area.width() - width) / 2);
    const int top = settings_.top.value_or(area.y() + (area.height() - height) / 2);
    screen_place_window(this, {left, top, width, height}, StoredCorner::FRAME);
    if (settings_.state == 2)
        setWindowState(Qt::WindowMaximized);
}

void Tf_main::applyCommandLine()
{
    TermCommandLine cl = cmdline_parse(options_.args);
    if (cl.port_text)
        cb_port->setEditText(QString::fromStdString(*cl.port_text));
    if (cl.baud_text) {
        cb_baud->clear();
        cb_baud->addItem(QString::fromStdString(*cl.baud_text));
    }
    if (cl.small_protocol)
        chkb_smallprot->setChecked(*cl.small_protocol);
    if (cl.connect) {
        btn_connectClick_open();
    } else if (port_number_ == 0) {
        // First start: the first port of the list and 115200.
        FillPortList();
        if (cb_port->count() > 0) {
            cb_port->setCurrentIndex(0);
            SelectPortFromList();
        }
        FillBaudList();
    }
}

GlyphMode Tf_main::checkedMode() const
{
    if (rbtn_ASCII->isChecked())
        return GlyphMode::ASCII;
    if (rbtn_DEC->isChecked())
        return GlyphMode::DEC;
    if (rbtn_HEX->isChecked())
        return GlyphMode::HEX;
    if (rbtn_CUSTOM->isChecked())
        return GlyphMode::CUSTOM;
    return GlyphMode::NONE;
}

void Tf_main::showError(const QString& text)
{
    if (options_.error_box)
        options_.error_box(text, "Error");
    else
        open_box(this, QMessageBox::Critical, "Error", text, Qt::ApplicationModal);
}

void Tf_main::showNotice(const QString& text)
{
    if (options_.error_box) {
        options_.error_box(text, "");
        return;
    }
    // Beside the window, which goes on meanwhile: the window's close takes it along.
    open_box(this, QMessageBox::Information, "", text, Qt::NonModal);
}

void Tf_main::FillPortList()
{
    std::vector<std::string> names;
    port_->ListPorts(names);
    QString text = cb_port->currentText();
    cb_port->clear();
    for (const std::string& n : names)
        cb_port->addItem(QString::fromStdString(n));
    cb_port->setEditText(text);
    show_whole_entries(cb_port);
}

void Tf_main::FillBaudList()
{
    // The rate in use stays selected (the list is refilled each time it opens).
    QString current = cb_baud->currentText();
    std::vector<std::string> bauds;
    Port::ListBauds(bauds);
    cb_baud->clear();
    for (const std::string& b : bauds)
        cb_baud->addItem(QString::fromStdString(b));
    int at = cb_baud->findText(current);
    if (at < 0 && baud_from_text(current.toStdString()) > 0) {
        cb_baud->addItem(current);
        at = cb_baud->count() - 1;
    }
    cb_baud->setCurrentIndex(at >= 0 ? at : cb_baud->findText("115200"));
}

void Tf_main::SelectPortFromList()
{
    cb_port->setEditText(
        QString::fromStdU16String(form_port_entry_text(cb_port->currentText().toStdU16String())));
}

void Tf_main::cb_portSelect()
{
    SelectPortFromList();
    if (connected_) {
        btn_connectClick_close();
        btn_connectClick_open();
    }
}

void Tf_main::cb_baudSelect()
{
    int baud = baud_from_text(cb_baud->currentText().toStdString());
    if (baud <= 0)
        return;
    if (connected_ && port_->IsOpen())
        port_->SetBaud(baud);  // kept once the port has taken it (onRate)
    else
        last_good_baud_ = baud;
}

void Tf_main::showBaud(int baud)
{
    const QString text = QString::number(baud);
    int at = cb_baud->findText(text);
    if (at < 0) {
        cb_baud->addItem(text);
        at = cb_baud->count() - 1;
    }
    cb_baud->setCurrentIndex(at);
}

void Tf_main::onRate(const RateReport& r)
{
    last_good_baud_ = r.rate;
    if (baud_from_text(cb_baud->currentText().toStdString()) != r.rate)
        showBaud(r.rate);
    if (connected_ && port_->IsOpen())
        setConnectTitle();
    if (!r.taken)
        showError(QString::fromStdString(r.message));
}

void Tf_main::chkb_smallprotClick()
{
    port_->SetSmallProtocol(chkb_smallprot->isChecked());
    btn_scan->setEnabled(connected_ && chkb_smallprot->isChecked());
    btn_select->setEnabled(connected_ && chkb_smallprot->isChecked());
}

void Tf_main::setConnectedControls(bool on)
{
    cb_send->setEnabled(on);
    btn_send->setEnabled(on);
    btn_connect->setText(on ? "&Close" : "&Connect");
    btn_filesend->setEnabled(on);
    btn_scan->setEnabled(on && chkb_smallprot->isChecked());
    btn_select->setEnabled(on && chkb_smallprot->isChecked());
    Pager->setTabEnabled(3, on);
    // The hand-over tick has nothing to do without a connection.
    if (on)
        t_check->start();
    else
        t_check->stop();
}

void Tf_main::btn_connectClick_open()
{
    port_number_ = port_number_from_text(cb_port->currentText().toStdString());
    if (port_number_ == 0)
        return;
    int baud = baud_from_text(cb_baud->currentText().toStdString());
    if (baud <= 0) {
        showError(
            QString("COM%1: %2 is not a baud rate").arg(port_number_).arg(cb_baud->currentText()));
        return;
    }
    if (!port_->Open(port_number_, baud)) {
        // A port another program holds in the words the terminal always had; any other failure
        // names the port, its device and the reason.
        showError(port_->InUse()                  ? QString("Port is already opened!")
                  : !port_->RateFailure().empty() ? QString::fromStdString(port_->RateFailure())
                                                  : QString::fromStdString(port_->LastError()));
        return;
    }
    last_good_baud_ = baud;
    connected_ = true;
    unsent_ = 0;
    setConnectedControls(true);
    handover_ = HandOverState::NONE;
    setConnectTitle();
    display_ = std::make_unique<DisplayThread>(logs_, [this](PaneUpdate u) {
        QMetaObject::invokeMethod(
            this, [this, u = std::move(u)] { applyUpdate(u); }, Qt::QueuedConnection);
    });
}

void Tf_main::setConnectTitle()
{
    setWindowTitle(QString::fromStdString(
        form_title_connected(port_number_, cb_baud->currentText().toStdString())));
}

void Tf_main::btn_connectClick_close()
{
    // A send still running stops (the window does not wait for it); bytes already handed to
    // the line go out.
    port_->Close();
    connected_ = false;
    handover_ = HandOverState::NONE;
    setWindowTitle("Zolt Terminal - disconnected");
    setConnectedControls(false);
    if (display_)
        display_->Stop();
    display_.reset();
}

void Tf_main::btn_sendClick()
{
    std::string typed = line_bytes(cb_send->currentText());
    if (typed.empty())
        return;
    // Without a port (its end found, not yet shown) the line stays in the box.
    if (!connected_ || port_->LineLost()) {
        showError("Not connected: the line was not sent");
        return;
    }
    if (cb_send->currentIndex() >= 0 &&
        cb_send->itemText(cb_send->currentIndex()) == cb_send->currentText())
        history_.selected = cb_send->currentIndex();  // picked from the list
    history_add(history_, typed);
    cb_send->clear();
    for (const std::string& l : history_.lines)
        cb_send->addItem(QString::fromLatin1(l.data(), qsizetype(l.size())));
    cb_send->setCurrentIndex(-1);
    cb_send->setEditText("");
    std::vector<uint8_t> bytes = line_resolve_escapes(typed);
    if (!bytes.empty())
        logs_queue_send(logs_, *port_, bytes.data(), bytes.size());
}

void Tf_main::historyUp()
{
    int i = history_up(history_);
    if (i >= 0) {
        const std::string& l = history_.lines[size_t(i)];
        cb_send->setEditText(QString::fromLatin1(l.data(), qsizetype(l.size())));
    }
}

void Tf_main::onReceived(int n)
{
    if (logs_take_received(logs_, *port_, n) == LogResult::NO_MEMORY)
        showError("Not enough memory to store receive data, please delete former content!");
    if (display_)
        display_->Notify();
}

void Tf_main::onSent(const SendReport& report)
{
    // Only the report of the job the dialog shows closes it; a paused job goes on later.
    if (file_ticket_ && report.finished && report.covers(file_ticket_)) {
        file_ticket_ = 0;
        if (f_progress->isVisible())
            f_progress->accept();
    }
    // What the port's end kept from going is said with it (or at once, when that was said).
    if (report.lost && report.consumed > report.sent) {
        const size_t unsent = report.consumed - report.sent;
        if (connected_)
            unsent_ += unsent;
        else
            showError(QString("COM%1: ").arg(port_number_) + not_sent_text(unsent));
    }
    logs_apply_sent(logs_, report);
    if (display_)
        display_->Notify();
}

void Tf_main::applyUpdate(const PaneUpdate& u)
{
    if (u.clear) {
        mem_rec_->clear();
        mem_trans_->clear();
        mem_both_->clear();
    }
    mem_rec_->append(u.rx, COLOR_RX);
    mem_trans_->append(u.tx, COLOR_TX);
    mem_both_->append(u.both, u.both_received ? COLOR_RX : COLOR_TX);
    if (display_)
        display_->Applied();
}

void Tf_main::rbtn_Font()
{
    {
        std::lock_guard lock(logs_.output_mutex);
        glyph_set_mode(logs_.glyphs, checkedMode());
    }
    if (display_)
        display_->Redraw();
}

void Tf_main::rbtn_CUSTOMClick()
{
    {
        std::lock_guard lock(logs_.output_mutex);
        f_selfont->load(logs_.glyphs.custom);
    }
    f_selfont->exec();  // "&Done" stores the choice; the panes are rebuilt either way
    if (display_)
        display_->Redraw();
}

void Tf_main::chkb_windows()
{
    pnl_both->setVisible(chkb_winboth->isChecked());
    pnl_tx->setVisible(chkb_wintx->isChecked());
    pnl_rx->setVisible(chkb_winrx->isChecked());
    AdvSplitter1->setVisible(chkb_wintx->isChecked() || chkb_winrx->isChecked());
    keepMinimumSize();
}

void Tf_main::keepMinimumSize()
{
    // An explicit minimum takes the place of the layout's, so it is the larger of the two:
    // the pages beside the panes at their least, and never below 400 x 400. The splitters
    // hand on a pane's showing or hiding only by a later event: ask them now.
    pnl_main->updateGeometry();
    setMinimumSize(centralWidget()->minimumSizeHint().expandedTo(QSize(MIN_WIDTH, MIN_HEIGHT)));
}

void Tf_main::cb_fontsizeSelect()
{
    bool ok = false;
    int size = cb_fontsize->currentText().toInt(&ok);
    if (!ok || size <= 0)
        size = 14;
    QFont f(term_font_family(), size);
    for (GlyphPane* p : {mem_trans_, mem_rec_, mem_both_})
        p->setPaneFont(f);
    std::lock_guard lock(logs_.output_mutex);
    logs_.shown_both = 0;
    mem_both_->clear();
    if (display_)
        display_->Notify();
}

void Tf_main::btn_winclrxClick()
{
    std::lock_guard lock(logs_.output_mutex);
    logs_.data_rx.clear();
    logs_.shown_rx = 0;
    mem_rec_->clear();
}

void Tf_main::btn_wincltxClick()
{
    std::lock_guard lock(logs_.output_mutex);
    logs_.data_tx.clear();
    logs_.shown_tx = 0;
    mem_trans_->clear();
}

void Tf_main::btn_winclrbothClick()
{
    std::lock_guard lock(logs_.output_mutex);
    btn_winclrxClick();
    btn_wincltxClick();
    logs_.data_both.clear();
    logs_.shown_both = 0;
    mem_both_->clear();
}

void Tf_main::applyRatios()
{
    if (chkb_winboth->isChecked()) {
        int total = pnl_main->height();
        int both = int(float(total) * ratio_height_);
        AdvSplitter2->setSizes({total - both, both});
    }
    if (chkb_wintx->isChecked() && chkb_winrx->isChecked()) {
        int total = pnl_main->width();
        int tx = int(float(total) * ratio_width_);
        AdvSplitter1->setSizes({tx, total - tx});
    }
}

void Tf_main::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    applyRatios();
}

bool Tf_main::saveSettings()
{
    QRect r = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings_.width = r.width();
    settings_.height = r.height();
    // The position is the frame's, as move() takes it at the next start (the inner area's
    // would let the window creep by the frame at every start).
    QPoint frame = r.topLeft() - (geometry().topLeft() - frameGeometry().topLeft());
    settings_.top = frame.y();
    settings_.left = frame.x();
    settings_.state = isMaximized() ? 2 : 0;
    settings_.port = port_number_;
    int baud = baud_from_text(cb_baud->currentText().toStdString());
    settings_.baud = baud > 0 ? baud : last_good_baud_;
    settings_.small_protocol = chkb_smallprot->isChecked();
    settings_.win = (chkb_winrx->isChecked() ? TERM_WIN_RX : 0) |
                    (chkb_wintx->isChecked() ? TERM_WIN_TX : 0) |
                    (chkb_winboth->isChecked() ? TERM_WIN_BOTH : 0);
    settings_.ratio_width = ratio_width_;
    settings_.ratio_height = ratio_height_;
    bool ok = false;
    int fs = cb_fontsize->currentText().toInt(&ok);
    settings_.font_size = ok ? fs : 14;
    settings_.character = (rbtn_ASCII->isChecked() ? TERM_CHAR_ASCII : 0) |
                          (rbtn_DEC->isChecked() ? TERM_CHAR_DEC : 0) |
                          (rbtn_HEX->isChecked() ? TERM_CHAR_HEX : 0) |
                          (rbtn_CUSTOM->isChecked() ? TERM_CHAR_CUSTOM : 0);
    {
        std::lock_guard lock(logs_.output_mutex);
        settings_.custom = logs_.glyphs.custom;
    }
    settings_write(settings_, ini_);
    ini_.path = options_.settings_path;
    return ini_save(ini_);
}

void Tf_main::closeEvent(QCloseEvent* event)
{
    // The notices shown beside the window go with it.
    for (QMessageBox* notice : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
        notice->close();
    // A send or scan the progress dialog shows ends as Stop ends it, and the dialog goes.
    if (f_progress->isVisible())
        StopOperation();
    if (connected_)
        btn_connectClick_close();
    // The terminal is ending: the line goes where a session's messages go, without a box that
    // would hold the end up.
    if (!saveSettings())
        std::fprintf(stderr, "Zoltterminal: %s\n", platform_failure_text(ini_.failure).c_str());
    QMainWindow::closeEvent(event);
}

void Tf_main::t_checkTimer()
{
    if (!link_ || !connected_)
        return;
    Peer seen;
    HandOverAction action = handover_tick(
        handover_, port_->IsOpen(),
        [this, &seen] { return seen = handover_find_peer(*link_, peers_); },
        [this](const Peer& p) { return handover_claim(*link_, p, port_number_); });
    if (action == HandOverAction::CLOSE) {
        // The port closes between two exchanges (a send pauses after its packet in flight)
        // and says so (onLent); the window goes on meanwhile.
        port_->Lend();
    } else if (action == HandOverAction::REOPEN) {
        int baud = baud_from_text(cb_baud->currentText().toStdString());
        if (baud > 0 && port_->OpenAgain(port_number_, baud)) {
            handover_ = HandOverState::NONE;
            setConnectTitle();
        }
    }
    // Nobody to ask and nothing handed over: sleep until the link's windows change.
    if (registry_watch_ && seen.kind == PeerKind::NONE && handover_ == HandOverState::NONE)
        t_check->stop();
}

void Tf_main::onLent()
{
    // A report that a disconnect or a reconnect has overtaken changes nothing.
    if (port_->IsOpen() || !handover_port_closed(handover_))
        return;
    setWindowTitle(
        QString::fromStdString(form_title_handed_over(handover_ == HandOverState::FOR_COMPILER)));
}

void Tf_main::onLost()
{
    // A report that a close or a new opening has overtaken changes nothing.
    if (!connected_ || !port_->LineLost())
        return;
    // The notices shown beside the window go (an error box the user has not closed stays).
    for (QMessageBox* notice : findChildren<QMessageBox*>(Qt::FindDirectChildrenOnly))
        if (notice->windowModality() == Qt::NonModal)
            notice->close();
    // Whatever was started meanwhile ends as on Close, and the window says why.
    if (f_progress->isVisible())
        StopOperation();
    const int port = port_number_;
    btn_connectClick_close();
    QString text = QString("COM%1: %2").arg(port).arg(link_error_message(LinkError::REMOVED));
    if (unsent_ > 0)
        text += "\n" + not_sent_text(std::exchange(unsent_, 0));
    showError(text);
}

void Tf_main::btn_hardcopyClick()
{
    // The viewer beside this program, never one from the working directory.
    std::string dir = options_.program_dir.empty() ? app_program_dir() : options_.program_dir;
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    const std::string command = dir + "Hardcopy";
    // Watched, so that the wait for its preview ends with the viewer.
    auto viewer = std::make_shared<ProcWatch>();
    if (std::filesystem::exists(command))
        proc_start_watched({command}, path_dir_part(command), *viewer);
    if (viewer->pid <= 0) {
        showError(QString::fromStdString(command) + " not found");
        return;
    }
    if (!link_)
        return;
    // Once the viewer's preview window is up (however long it takes), it is told port and rate;
    // the looking ends with the viewer's end (a second one hands over to the first, whose
    // window is there) or, against a hang, after the longest wait for a program to come up.
    const int port = port_number_;
    const int baud =
        port_->IsOpen() ? port_->Baud() : baud_from_text(cb_baud->currentText().toStdString());
    const auto given_up =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(APP_UP_WAIT_MS);
    auto* timer = new QTimer(this);
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, [this, timer, viewer, given_up, port, baud] {
        Peer p = handover_find_peer(*link_);
        if (p.kind == PeerKind::HARDCOPY)
            link_post(*link_, p.window, HC_MSG_START, uint32_t(port), uint32_t(baud));
        else if (proc_watch_wait(*viewer, 0) == PROC_STILL_RUNNING &&
                 std::chrono::steady_clock::now() < given_up)
            return;
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

void Tf_main::onProgress(const SendProgress& p)
{
    if (file_ticket_ && p.covers(file_ticket_))
        f_progress->setPosition(qint64(p.done));
}

void Tf_main::onScanProgress(const ScanProgress& p)
{
    f_progress->setPosition(p.address);
    if (!p.entry.empty())
        f_progress->addLine(QString::fromLatin1(p.entry.data(), qsizetype(p.entry.size())));
}

void Tf_main::onScanned(const std::vector<std::string>& entries)
{
    scanning_ = false;
    cb_rs485->clear();
    for (const std::string& e : entries)
        cb_rs485->addItem(QString::fromLatin1(e.data(), qsizetype(e.size())));
    if (cb_rs485->count() > 0)
        cb_rs485->setCurrentIndex(0);
    show_whole_entries(cb_rs485);
    if (f_progress->isVisible())
        f_progress->accept();
}

void Tf_main::onSelected(bool ok)
{
    QString text = "Address: " + select_digits_ + (ok ? " selected" : " not selected");
    if (options_.error_box)
        options_.error_box(text, ok ? "" : "ERROR");
    else
        open_box(this, ok ? QMessageBox::Information : QMessageBox::Critical, ok ? "" : "ERROR",
                 text, Qt::ApplicationModal);
}

void Tf_main::setFileName(const QString& path)
{
    file_name_ = path;
    lb_fileout->setText(path);
}

void Tf_main::btn_fileClick()
{
    QString path =
        options_.choose_file ? options_.choose_file() : QFileDialog::getOpenFileName(this);
    if (path.isEmpty())
        return;
    file_name_ = path;
    lb_fileout->setText(QFileInfo(path).fileName());
}

void Tf_main::btn_filesendClick()
{
    QFile file(file_name_);
    if (file_name_.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        showError("File not found or already opened!");
        return;
    }
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;  // unreadable: nothing is queued
    file.close();
    operation_ = 1;
    f_progress->clearLines();
    f_progress->setRange(data.size());
    file_ticket_ = logs_queue_send(
        logs_, *port_, reinterpret_cast<const uint8_t*>(data.constData()), size_t(data.size()));
    // The job's report closes the dialog (an empty file's at once).
    runProgress();
}

void Tf_main::runProgress()
{
    // The window's controls wait, as under a modal dialog; its close box does not (a modal
    // dialog would swallow the close): the close ends what the dialog shows (closeEvent).
    QWidget* controls = centralWidget();
    controls->setEnabled(false);
    QEventLoop loop;
    const QMetaObject::Connection done =
        connect(f_progress, &QDialog::finished, &loop, &QEventLoop::quit);
    f_progress->show();
    if (f_progress->isVisible())
        loop.exec();
    disconnect(done);
    controls->setEnabled(true);
}

void Tf_main::StopOperation()
{
    if (operation_ == 2) {
        port_->CancelScan();
        return;
    }
    port_->CancelSend();
    // The Stop is answered at once. The job's report follows and settles the logs: a packet
    // in flight counts once the module has acknowledged it within its wait.
    file_ticket_ = 0;
    if (f_progress->isVisible())
        f_progress->accept();
}

void Tf_main::dropFile(const QString& path)
{
    if (f_progress->isVisible())
        return;  // one send or scan at a time
    setFileName(path);
    if (!connected_) {
        showError("Please connect to send a file!");
        return;
    }
    Pager->setCurrentIndex(2);
    btn_filesendClick();
}

void Tf_main::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void Tf_main::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            // Handled after the drop has finished, so the sender is not kept waiting.
            QString path = url.toLocalFile();
            QMetaObject::invokeMethod(
                this, [this, path] { dropFile(path); }, Qt::QueuedConnection);
            return;  // only the first file counts
        }
    }
}

void Tf_main::btn_saveClick()
{
    std::pair<QString, int> choice;
    if (options_.choose_save) {
        choice = options_.choose_save();
    } else {
        const QStringList filters = {"Binary receive (*)", "Binary transmit (*)",
                                     "Binary both (*)"};
        QString selected;
        choice.first = QFileDialog::getSaveFileName(this, "Save under", QString(),
                                                    filters.join(";;"), &selected);
        choice.second = int(filters.indexOf(selected)) + 1;
    }
    if (choice.first.isEmpty())
        return;
    const LogChoice which = form_log_choice(choice.second);
    // A file that could not be written whole is reported, and the label keeps its text.
    if (!logs_save(logs_, which, choice.first.toStdString())) {
        showError("File not created!");
        return;
    }
    lb_filein->setText(QFileInfo(choice.first).absoluteFilePath());
}

void Tf_main::cb_ZolttermSelect()
{
    const QString command =
        QString::fromStdString(pick_command_part(cb_Zoltterm->shownText().toStdString()));
    cb_Zoltterm->setShownText(command);
    cb_send->setEditText(command);
    btn_sendClick();
}

void Tf_main::cb_ZoltgenSelect()
{
    std::string command = pick_command_part(cb_Zoltgen->shownText().toStdString());
    cb_Zoltgen->setShownText(QString::fromStdString(command));
    if (command.find('x') != std::string::npos) {
        edt_paraEnter();
        return;
    }
    cb_send->setEditText(QString::fromStdString(command));
    btn_sendClick();
}

void Tf_main::edt_paraEnter()
{
    const std::string command = pick_command_part(cb_Zoltgen->shownText().toStdString());
    cb_Zoltgen->setShownText(QString::fromStdString(command));
    std::string line = pick_with_parameter(command, edt_para->text().toStdString());
    if (line.empty())
        return;  // a command without a parameter is not sent from here
    cb_send->setEditText(QString::fromStdString(line));
    btn_sendClick();
}

void Tf_main::btn_scanClick()
{
    operation_ = 2;
    f_progress->clearLines();
    f_progress->setRange(options_.scan_last + 1);
    if (!port_->StartScan(0, options_.scan_last))
        return;
    scanning_ = true;
    // The scan's report closes the dialog.
    runProgress();
}

void Tf_main::cb_rs485Select()
{
    const QString text = cb_rs485->currentText();
    if (cb_rs485->findText(text) < 0)
        return;
    cb_rs485->setEditText(QString::fromStdU16String(form_rs485_shown(text.toStdU16String())));
    show_whole_entries(cb_rs485);
}

void Tf_main::cb_rs485Exit()
{
    QString text = cb_rs485->currentText();
    if (cb_rs485->findText(text) >= 0)
        return;
    cb_rs485->insertItem(0, text);
    cb_rs485->setCurrentIndex(0);
    show_whole_entries(cb_rs485);
}

void Tf_main::btn_selectClick()
{
    if (cb_rs485->currentIndex() < 0)
        return;
    QString item = cb_rs485->itemText(cb_rs485->currentIndex());
    const Rs485Pick pick = form_rs485_pick(item.toStdU16String());
    if (!pick.ok) {
        showError("Address: " + item + " is no number");
        return;
    }
    select_digits_ = QString::fromStdU16String(pick.digits);
    port_->SelectAddress(pick.address);
}

bool Tf_main::eventFilter(QObject* watched, QEvent* event)
{
    if (cb_rs485 && watched == cb_rs485->lineEdit() && event->type() == QEvent::FocusOut)
        cb_rs485Exit();
    return QMainWindow::eventFilter(watched, event);
}

void tf_end_on_signals(QtSignalEnd& ending, QObject* owner, Tf_main* const& window)
{
    ending.attach(
        owner,
        [&window] {
            if (!window)
                return false;  // still starting
            window->close();
            return true;
        },
        QtNestedEnd::CLOSE_ENDS_IT);
}
