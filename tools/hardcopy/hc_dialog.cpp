/*
 * Runs the hardcopy viewer's dialog: it fetches a screen picture from a serial port or a
 * simulator, composes it with a frame and colours, and shows, saves or copies the result. The
 * settings in s_ drive everything; controls write to them, and compose() builds composed_ from
 * hardcopy_ and the frame. A read-out runs on one worker thread, which hands rows, notes and the
 * result to the event loop by queued calls. While it runs, reading_ locks the controls and claim_
 * tells terminals which line is wanted. Ending the dialog stops and joins the worker before the
 * settings are written.
 */
#include "hc_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "applink/term_window.h"
#include "hc_preview.h"
#include "hardcopy/core/hc_place.h"
#include "hardcopy/core/hc_port_open.h"
#include "hardcopy/core/hc_save.h"
#include "hardcopy/core/hc_schemes.h"
#include "imaging/formats/imgfile.h"
#include "imaging/picture/palette.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/qt/screen_place.h"
#include "platform/window_place.h"
#include "proglink/qt/link_qt.h"
#include "seriallink/baud_rates.h"
#include "seriallink/com_link.h"

namespace {

// The port box fills itself anew each time its list opens.
class PortBox : public QComboBox {
public:
    // Runs before the list is shown, so entries added here already appear in the list that opens.
    std::function<void()> before_popup;
    void showPopup() override
    {
        if (before_popup)
            before_popup();
        QComboBox::showPopup();
    }
};

const int ANGLES[] = {0, 90, 180, 270};

// Gives the position of an angle in ANGLES, which is also its item number in both angle boxes: 270
// gives 3. An angle not in the table gives 0, the upright position.
int angle_index(int a)
{
    for (int i = 0; i < 4; ++i)
        if (ANGLES[i] == a)
            return i;
    return 0;
}

// An empty folder stays empty, because a lone slash would turn a relative name into one at the
// root. "pics" becomes "pics/", and "pics/" is left as it is.
std::string with_slash(std::string dir)
{
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

// A label whose mnemonic moves the focus to its control.
QLabel* buddy_label(const char* text, QWidget* buddy)
{
    auto* l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

HcDialog::HcDialog(HcDialogOptions options, QWidget* parent)
    : QDialog(parent), opt_(std::move(options)), frame_list_(std::make_unique<ImageList>())
{
    // The slash must be there before the next lines, since file names are appended to the folder
    // directly.
    opt_.program_dir = with_slash(opt_.program_dir);
    s_ = hc_settings_read(opt_.settings_path, opt_.program_dir);
    sims_ = hc_simulator_list(opt_.program_dir + "simulator.ini");
    pc_ = port_config_make(HC_PORT_SETUP);
    pc_.ports = opt_.ports;
    // A stop (Esc, Stop, closing) also ends a wait inside the link: a request the line holds
    // back, an answer that does not come, what the line still carries. The waits sleep until it
    // comes.
    pc_.cancel = [this] { return stop_.load(); };
    // Nonblocking, so that run_worker can drain it when it is empty. If it cannot be made it is
    // -1, and a stop is then seen through the stop_ flag alone.
    stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    pc_.cancel_fd = stop_fd_;
    setWindowTitle(HC_DIALOG_TITLE);
    setAcceptDrops(true);
    build_widgets();
    // The place is kept in a member because place_preview needs it before the dialog is shown.
    dialog_at_ = hc_window_place(*this, {s_.dialog_x, s_.dialog_y});

    preview_ = new HcPreview(HC_PREVIEW_TITLE, this);
    preview_->on_drop = [this](const QString& path) { load_frame(path); };
    // A click on the preview (to drag it) leaves the dialog in front once the button is up.
    front_timer_ = new QTimer(this);
    // While a mouse button is down each tick returns early, so a drag of the preview is not
    // interrupted; the first tick after its release raises the dialog and ends the timer.
    front_timer_->setInterval(100);
    connect(front_timer_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        front_timer_->stop();
        raise();
        activateWindow();
    });
    preview_->on_activated = [this] { front_timer_->start(); };
    // Without a link the dialog works on serial ports only: both endpoints stay unset, and the
    // simulator paths report that nothing is running.
    if (opt_.link) {
        Link& link = *opt_.link;
        dialog_ep_ = link_create(link, HC_DIALOG_CLASS, HC_DIALOG_TITLE,
                                 [this](const LinkMessage& m) { return on_dialog_message(m); });
        preview_ep_ = link_create(link, HC_PREVIEW_CLASS, HC_PREVIEW_TITLE,
                                  [this](const LinkMessage& m) { return on_preview_message(m); });
        if (dialog_ep_)
            dialog_link_ = new LinkQtWindow(link, dialog_ep_, this);
        if (preview_ep_)
            preview_link_ = new LinkQtWindow(link, preview_ep_, preview_);
        new LinkQtPump(link, this);
    }

    // Only the stored name goes into the box here. The search for ports waits until the user opens
    // the list.
    fill_ports(false);
    // This must come before compose(), which needs a hardcopy to work on even though nothing has
    // been read yet.
    blank_hardcopy();
    // load_frame composes only if the frame is in use and loads, so the call of compose() below is
    // still needed for the other cases.
    if (!s_.frame_name.empty())
        load_frame(QString::fromStdString(path_join(s_.frame_path, s_.frame_name)));
    compose();
    place_preview();
    preview_->show();
    // Shown last, so that this message stands over one about the frame picture. Several entries
    // are joined with "; ".
    std::string unusable;
    for (const std::string& u : s_.unusable)
        unusable += (unusable.empty() ? "" : "; ") + u;
    if (!unusable.empty())
        show_status(QString::fromStdString(std::string(HC_SETTINGS_FILE) + ": " + unusable));
}

void HcDialog::place_preview()
{
    // Once the preview has its picture's size and shape, beside the dialog where the dialog
    // went: where it was kept, brought onto the screen, unless it would lie under the dialog.
    const QSize dialog = size(), preview = screen_place_size(preview_);
    // Without a known screen area, a screen of 1024 by 768 at the origin is assumed, so the
    // placement still has bounds to work with.
    QRect area = screen_place_area(this);
    if (area.isEmpty())
        area = QRect(0, 0, 1024, 768);
    const WindowPoint at = window_beside_place(
        {dialog_at_.x(), dialog_at_.y(), dialog.width(), dialog.height()}, preview.width(),
        preview.height(), {area.x(), area.y(), area.width(), area.height()}, HC_WINDOW_GAP,
        WindowPoint{window_coord(s_.preview_x), window_coord(s_.preview_y)});
    hc_window_place(*preview_, {at.x, at.y});
}

// The order matters: the worker uses pc_ and the stop descriptor, so it is stopped and joined
// first, then the port is closed, then the descriptor. The endpoints are destroyed here because
// their handlers capture this dialog.
HcDialog::~HcDialog()
{
    stop_reading();
    if (worker_.joinable())
        worker_.join();
    com_close(pc_);
    if (stop_fd_ >= 0)
        ::close(stop_fd_);
    if (opt_.link) {
        if (preview_ep_)
            link_destroy(*opt_.link, preview_ep_);
        if (dialog_ep_)
            link_destroy(*opt_.link, dialog_ep_);
    }
}

// The controls are filled before their signals are connected. Otherwise setting a check box would
// call compose(), which uses preview_, and the constructor creates that only after this method.
void HcDialog::build_widgets()
{
    auto* grid = new QGridLayout(this);
    QGroupBox* port_group = build_port_group();
    QGroupBox* set_group = build_settings_group();
    build_buttons();
    place_widgets(grid, port_group, set_group);
    hide_missing_terminals();
    show_settings();
    connect_commands();
    connect_settings();
}

// "USB / COM": the port, the rate, the COM number and fast receive.
QGroupBox* HcDialog::build_port_group()
{
    auto* port_group = new QGroupBox("USB / COM");
    auto* pg = new QGridLayout(port_group);
    auto* port_box = new PortBox;
    port_box->before_popup = [this] { fill_ports(true); };
    cb_port_ = port_box;
    cb_port_->setObjectName("cb_port");
    cb_port_->setMinimumContentsLength(24);
    cb_baud_ = new QComboBox;
    cb_baud_->setObjectName("cb_baud");
    // The rate is stored as item data, so the code looks entries up by number and does not parse
    // their text.
    for (int rate : BAUD_RATES)
        cb_baud_->addItem(QString::number(rate), rate);
    ed_com_ = new QSpinBox;
    ed_com_->setObjectName("ed_com");
    // The same range is checked in apply_port_name before a number is put in the box; a spin box
    // would silently clamp one outside it.
    ed_com_->setRange(1, PORT_NUMBER_MAX);
    ck_fast_ = new QCheckBox("Fast receive (change baud to ma&ximum)");
    ck_fast_->setObjectName("ck_fast");
    pg->addWidget(buddy_label("&Port", cb_port_), 0, 0);
    pg->addWidget(cb_port_, 0, 1, 1, 3);
    pg->addWidget(buddy_label("&Baud", cb_baud_), 1, 0);
    pg->addWidget(cb_baud_, 1, 1);
    pg->addWidget(buddy_label("COM &Nr", ed_com_), 1, 2);
    pg->addWidget(ed_com_, 1, 3);
    pg->addWidget(ck_fast_, 2, 0, 1, 4);
    return port_group;
}

// "Settings": the frame picture, the two turns, halftone, the colour scheme, the video frame.
QGroupBox* HcDialog::build_settings_group()
{
    auto* set_group = new QGroupBox("Settings");
    auto* sg = new QGridLayout(set_group);
    bt_frame_ = new QPushButton("Frame &Image");
    bt_frame_->setObjectName("bt_frame");
    lb_frame_ =
        new QLabel(QString::fromStdString(s_.frame_name.empty() ? "Filename" : s_.frame_name));
    lb_frame_->setObjectName("lb_frame");
    ck_use_ = new QCheckBox("&use");
    ck_use_->setObjectName("ck_use");
    cb_frame_angle_ = new QComboBox;
    cb_frame_angle_->setObjectName("cb_frame_angle");
    cb_hc_angle_ = new QComboBox;
    cb_hc_angle_->setObjectName("cb_hc_angle");
    // The items must keep the order of ANGLES, since the handlers in connect_settings use the item
    // number as an index into it. The character 0xB0 is the degree sign.
    for (int a : ANGLES) {
        cb_frame_angle_->addItem(QString::number(a) + QChar(0xB0), a);
        cb_hc_angle_->addItem(QString::number(a) + QChar(0xB0), a);
    }
    ck_halftone_ = new QCheckBox("Half&tone");
    ck_halftone_->setObjectName("ck_halftone");
    cb_colour_ = new QComboBox;
    cb_colour_->setObjectName("cb_colour");
    // The item number itself is stored as the colour setting, so the order of the schemes is part
    // of the settings file's meaning. Entry 0 leaves the picture's colours alone.
    for (const HcScheme& sc : HC_SCHEMES)
        cb_colour_->addItem(sc.name);
    ck_video_ = new QCheckBox("Marvex&videoFrame");
    ck_video_->setObjectName("ck_video");
    sg->addWidget(bt_frame_, 0, 0);
    sg->addWidget(lb_frame_, 0, 1, 1, 2);
    sg->addWidget(ck_use_, 0, 3);
    sg->addWidget(new QLabel("Orientation"), 1, 0);
    sg->addWidget(buddy_label("&Frame", cb_frame_angle_), 1, 1);
    sg->addWidget(cb_frame_angle_, 1, 2);
    sg->addWidget(buddy_label("&Hardcopy", cb_hc_angle_), 2, 1);
    sg->addWidget(cb_hc_angle_, 2, 2);
    sg->addWidget(ck_halftone_, 2, 3);
    sg->addWidget(buddy_label("&monochrome Color", cb_colour_), 3, 0, 1, 2);
    sg->addWidget(cb_colour_, 3, 2);
    sg->addWidget(ck_video_, 3, 3);
    return set_group;
}

// The commands and the status line.
void HcDialog::build_buttons()
{
    bt_get_ = new QPushButton("&Get Hardcopy");
    bt_get_->setObjectName("bt_get");
    bt_save_ = new QPushButton("&Save");
    bt_save_->setObjectName("bt_save");
    bt_clip_ = new QPushButton("to &Clipboard");
    bt_clip_->setObjectName("bt_clip");
    bt_zolt_ = new QPushButton("Start &Zolt-Terminal");
    bt_zolt_->setObjectName("bt_zolt");
    bt_pixterm_ = new QPushButton("Start &REZ-Uvorirar");
    bt_pixterm_->setObjectName("bt_pixterm");
    bt_exit_ = new QPushButton("&Exit");
    bt_exit_->setObjectName("bt_exit");
    lb_status_ = new QLabel;
    lb_status_->setObjectName("lb_status");
    // A long message wraps within the dialog's width instead of widening it.
    lb_status_->setWordWrap(true);
    lb_status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

// The port box with the read-out's buttons beside it, the settings under them, the status
// line and the bottom row (the terminals, the version, Exit).
void HcDialog::place_widgets(QGridLayout* grid, QGroupBox* port_group, QGroupBox* set_group)
{
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {bt_get_, bt_save_, bt_clip_})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bt_zolt_);
    bottom->addWidget(bt_pixterm_);
    bottom->addStretch();
    bottom->addWidget(new QLabel("V1.7"));
    bottom->addWidget(bt_exit_);
    grid->addWidget(port_group, 0, 0);
    grid->addLayout(buttons, 0, 1);
    grid->addWidget(set_group, 1, 0, 1, 2);
    grid->addWidget(lb_status_, 2, 0, 1, 2);
    grid->addLayout(bottom, 3, 0, 1, 2);
}

// A missing terminal program hides its button.
void HcDialog::hide_missing_terminals()
{
    auto exists = [this](const char* name) {
        return std::filesystem::exists(opt_.program_dir + name);
    };
    bt_pixterm_->setVisible(exists("Pixterm"));
    bt_zolt_->setVisible(exists("Zoltterminal"));
}

// The controls show the settings as read.
void HcDialog::show_settings()
{
    ck_fast_->setChecked(s_.fast_receive);
    ck_use_->setChecked(s_.use_frame);
    ck_halftone_->setChecked(s_.halftone);
    ck_video_->setChecked(s_.video);
    cb_frame_angle_->setCurrentIndex(angle_index(s_.frame_angle));
    cb_hc_angle_->setCurrentIndex(angle_index(s_.hardcopy_angle));
    cb_colour_->setCurrentIndex(s_.hardcopy_colour);
    // findData gives -1 for a rate that the box lacks, and the entry for 115200 is selected then.
    const int bi = cb_baud_->findData(s_.baud);
    cb_baud_->setCurrentIndex(bi >= 0 ? bi : cb_baud_->findData(115200));
    ed_com_->setValue(s_.manual_com);
}

void HcDialog::connect_commands()
{
    connect(bt_get_, &QPushButton::clicked, this, [this] { get_hardcopy(); });
    connect(bt_save_, &QPushButton::clicked, this, [this] { save(); });
    connect(bt_clip_, &QPushButton::clicked, this, [this] { to_clipboard(); });
    connect(bt_pixterm_, &QPushButton::clicked, this, [this] { start_terminal(true); });
    connect(bt_zolt_, &QPushButton::clicked, this, [this] { start_terminal(false); });
    connect(bt_exit_, &QPushButton::clicked, this, [this] { close(); });
    connect(bt_frame_, &QPushButton::clicked, this, [this] {
        QString path = QFileDialog::getOpenFileName(
            this, "Load Bitmap...", QString::fromStdString(s_.frame_path),
            "Bitmaps (BMP,TGA,PNG,GIF,G16) (*.BMP *.TGA *.PNG *.GIF *.G16 *.BLH *.FXT *.bmp "
            "*.tga *.png *.gif *.g16);;Windows Bitmaps (*.BMP *.bmp);;Targa Picture (*.TGA "
            "*.tga);;Portable Network Graphics (*.PNG *.png);;GIF Picture (*.GIF *.gif);;"
            "ZoltTFT Bitmap (*.G16 *.g16)");
        // A cancelled file dialog gives an empty name, and the present frame stays.
        if (!path.isEmpty())
            load_frame(path);
    });
}

// Each settings control keeps its setting; those that change the picture compose it again.
void HcDialog::connect_settings()
{
    // The activated signal comes only from a choice by the user, so show_settings and fill_ports
    // can set the current item without running these handlers.
    connect(cb_port_, &QComboBox::activated, this, [this](int) {
        s_.port_name = cb_port_->currentText().toStdString();
        apply_port_name();
    });
    connect(cb_baud_, &QComboBox::activated, this,
            [this](int) { s_.baud = cb_baud_->currentData().toInt(); });
    connect(ed_com_, &QSpinBox::valueChanged, this, [this](int v) {
        // For a port chosen by name the box only displays its number; just a manual destination
        // takes the number as a setting.
        if (dest_.manual) {
            s_.manual_com = v;
            dest_.port = v;
        }
    });
    connect(ck_fast_, &QCheckBox::toggled, this, [this](bool on) { s_.fast_receive = on; });
    connect(ck_video_, &QCheckBox::toggled, this, [this](bool on) { s_.video = on; });
    connect(ck_use_, &QCheckBox::toggled, this, [this](bool on) {
        s_.use_frame = on;
        compose();
    });
    connect(ck_halftone_, &QCheckBox::toggled, this, [this](bool on) {
        s_.halftone = on;
        compose();
    });
    connect(cb_frame_angle_, &QComboBox::activated, this, [this](int i) {
        s_.frame_angle = ANGLES[i];
        compose();
    });
    connect(cb_hc_angle_, &QComboBox::activated, this, [this](int i) {
        s_.hardcopy_angle = ANGLES[i];
        compose();
    });
    connect(cb_colour_, &QComboBox::activated, this, [this](int i) {
        s_.hardcopy_colour = i;
        compose();
    });
}

// These names become entries of the port box. A chosen one is stored as the port name, which
// apply_port_name hands to hc_destination to find its class.
std::vector<std::string> HcDialog::running_simulators()
{
    std::vector<std::string> out;
    if (opt_.link)
        for (const std::string& cls : app_find_simulators(*opt_.link))
            out.push_back("QV " + cls + " simulator");
    return out;
}

// Fills the port box and selects the stored port. Without rebuild the box holds that one name and
// ports_ is left as it was; with rebuild the ports and the running simulators are searched anew.
void HcDialog::fill_ports(bool rebuild)
{
    cb_port_->clear();
    if (rebuild) {
        ports_ = PortList{};
        com_build_port_list(ports_, opt_.ports);
        // The test relies on the order of the port kinds: everything from PORT_KIND_SERIAL to
        // PORT_KIND_PROGRAMMER is offered, and other rows stay in ports_ without an entry.
        for (const PortEntry& e : ports_.rows)
            if (e.kind >= PORT_KIND_SERIAL && e.kind <= PORT_KIND_PROGRAMMER)
                cb_port_->addItem(QString::fromStdString(e.friendly_name));
        cb_port_->addItem(HC_MANUAL);
        for (const std::string& s : running_simulators())
            cb_port_->addItem(QString::fromStdString(s));
    }
    const QString current = QString::fromStdString(s_.port_name);
    // A stored port that is unplugged, or a simulator that is not running, is appended, so opening
    // the list does not change the user's choice.
    int i = cb_port_->findText(current);
    if (i < 0) {
        cb_port_->addItem(current);
        i = cb_port_->count() - 1;
    }
    cb_port_->setCurrentIndex(i);
    apply_port_name();
}

// Works out dest_ from the port name and brings the dependent controls in line. It has to run
// after each change of the port name or the port list, because the reading and terminal commands
// use dest_ and not the name.
void HcDialog::apply_port_name()
{
    dest_ = hc_destination(s_.port_name, sims_, ports_, s_.manual_com);
    s_.baud_enabled = dest_.baud_enabled;
    // During a read-out the controls stay locked; set_reading(false) later sets the same three
    // from dest_.
    if (!reading_) {
        ed_com_->setEnabled(dest_.manual);
        cb_baud_->setEnabled(dest_.baud_enabled);
        ck_fast_->setEnabled(dest_.baud_enabled);
    }
    // A simulator has a port below 1, and the box then keeps the number it shows.
    if (dest_.port > 0 && dest_.port <= PORT_NUMBER_MAX) {
        // Blocks valueChanged, so that a number put in by the program is not handled as one typed
        // by the user.
        const QSignalBlocker block(ed_com_);
        ed_com_->setValue(dest_.port);
    }
}

// Locks the controls for a read-out and frees them after it. The number, the rate and fast receive
// come back only if the destination uses them, so unlocking does not enable a rate for a
// destination that has none.
void HcDialog::set_reading(bool on)
{
    reading_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{
             cb_port_, bt_get_, bt_save_, bt_clip_, bt_frame_, ck_use_, cb_frame_angle_,
             cb_hc_angle_, ck_halftone_, cb_colour_, ck_video_, bt_zolt_, bt_pixterm_, bt_exit_})
        w->setEnabled(!on);
    ed_com_->setEnabled(!on && dest_.manual);
    cb_baud_->setEnabled(!on && dest_.baud_enabled);
    ck_fast_->setEnabled(!on && dest_.baud_enabled);
}

void HcDialog::show_status(const QString& text)
{
    status_text_ = text;
    lb_status_->setText(text);
    // A message of more lines makes the dialog taller, never wider.
    if (layout() && layout()->hasHeightForWidth()) {
        // The layout has to take in the new text first, or the height asked for next would still
        // be that of the old message.
        layout()->activate();
        const int needed = layout()->totalHeightForWidth(width());
        if (needed > height())
            resize(width(), needed);
    }
}

// Makes an empty white hardcopy with the size and depth of the last one read, so the preview keeps
// its shape. If it cannot be allocated, the present hardcopy stays.
void HcDialog::blank_hardcopy()
{
    const int bits = s_.last_bits;
    const uint32_t entries = bits == 1 ? 2 : bits == 4 ? 4 : bits == 8 ? 256 : 0;
    DibImage blank;
    if (!dib_alloc(blank, s_.last_width, s_.last_height, bits, entries))
        return;
    // Up to 8 bits the fresh pixels are taken to hold index 0, so a white entry 0 makes the
    // picture white. Deeper pictures have no palette here, and each byte is set to 0xFF, the row
    // padding included.
    if (bits <= 8) {
        dib_set_palette_entry(blank, 0, {255, 255, 255});
    } else {
        std::fill(blank.bits(), blank.bits() + size_t(blank.stride) * size_t(blank.height()),
                  uint8_t(0xFF));
    }
    hardcopy_ = std::move(blank);
}

// Builds the shown picture from hardcopy_ and the present settings. Each call starts from the
// hardcopy and not from composed_, so changes do not pile up: going from 90 to 180 degrees turns
// the hardcopy by 180, not by 270.
void HcDialog::compose()
{
    ComposeOptions o;
    o.picture_angle = s_.hardcopy_angle;
    o.frame_angle = s_.frame_angle;
    // The clamp keeps a bad setting from reading past the scheme table, of which entries 0 to 5
    // are used.
    o.colours = HC_SCHEMES[size_t(std::clamp(s_.hardcopy_colour, 0, 5))].colours;
    o.recolour = s_.hardcopy_colour != 0;
    o.halftone = s_.halftone;
    const ImageList& fl = *frame_list_;
    // The image list is a ring. With 8 slots, first 6 and current 3, for example, the picture is
    // in slot 9 % 8 = 1.
    const DibImage* frame =
        frame_loaded_ ? &fl.images[size_t(fl.first + fl.current) % IMGLIST_SLOTS] : nullptr;
    // The options only point into frame_list_, so the list must not be replaced before
    // compose_hardcopy has returned. Both happen on the event loop's thread, one after the other.
    if (s_.use_frame && frame && !frame->empty()) {
        o.frame = frame;
        if (fl.transparent)
            o.frame_key = fl.key;
    }
    Composed c;
    if (!compose_hardcopy(hardcopy_, o, c))
        return;  // the composed picture stays as it was
    composed_ = std::move(c);
    preview_->show_picture(composed_.picture);
    // Without a frame the first test fails and the colours are not counted, which keeps the null
    // pointer from being followed.
    const bool colourful = o.frame && dib_count_colours(*o.frame, nullptr, 1) > 2;
    preview_->set_shape(composed_.framed ? &composed_.frame_canvas : nullptr, o.frame_key,
                        composed_.framed && colourful);
}

// Loads a frame picture from the file dialog, a drop or the stored settings. The file goes into a
// list of its own, which replaces frame_list_ only after it has loaded completely.
void HcDialog::load_frame(const QString& path)
{
    const std::string p = path.toStdString();
    ImgfileReadOptions ro;
    ro.alpha_threshold = s_.alpha_threshold;
    ro.gamma = s_.do_gamma ? 1 : 0;
    auto list = std::make_unique<ImageList>();
    const ImgStatus loaded = imgfile_load_frame(*list, p, ro);
    if (!loaded) {
        // The frame in use, its name and its folder stay as they were.
        show_status(
            QString::fromStdString("Cannot load the frame picture " + p + ": " + loaded.message()));
        return;
    }
    // The folder and the name are stored apart; the constructor joins them again at the next
    // start.
    s_.frame_path = with_slash(path_dir_part(p));
    s_.frame_name = path_file_part(p);
    lb_frame_->setText(QString::fromStdString(s_.frame_name));
    frame_list_ = std::move(list);
    frame_loaded_ = true;
    // With the frame switched off, the new picture waits until the user ticks the box, whose
    // handler composes.
    if (s_.use_frame)
        compose();
}

// Starts a read-out in one of three ways: a posted request to the newest simulator, a delayed read
// from another simulator's ring, or a read from a port. The last two lock the controls until
// read_finished; the first returns at once.
void HcDialog::get_hardcopy()
{
    if (reading_)
        return;
    // Works the destination out afresh, since the name or number may have changed since the last
    // time.
    apply_port_name();
    if (s_.port_name == HC_NEWEST_SIMULATOR) {
        // The newest series' simulator answers with a picture on the clipboard.
        const uint32_t w = opt_.link ? app_find_class(*opt_.link, dest_.sim_class) : 0;
        if (w)
            link_post(*opt_.link, w, HC_MSG_SIM_REQUEST, s_.video ? 1 : 0, dialog_ep_);
        else
            show_status("The Marvex simulator is not running");
        return;
    }
    set_reading(true);
    show_status("reading raw data...");
    // The number shown in the box at this moment counts for a manual port, and it becomes the
    // stored one.
    if (dest_.manual) {
        s_.manual_com = ed_com_->value();
        dest_.port = s_.manual_com;
    }
    if (dest_.port < 1) {
        // A simulator: the terminal on it lets go of its ring when it asks, then read.
        claim_ = {HcClaim::SIMULATOR, dest_.sim_index};
        QTimer::singleShot(500, this, [this] { begin_sim_read(); });
        return;
    }
    begin_port_read(false);
}

// Tries to open the port without blocking the dialog: a failed try returns to the event loop and a
// timer calls again. During that pause a terminal's question can be answered, which is what may
// free the port.
void HcDialog::begin_port_read(bool retry)
{
    claim_ = {HcClaim::PORT, dest_.port};  // claimed for the whole read-out
    // Only a fresh read-out resets the count and the asked flag. A retry needs both to decide
    // whether another try is worth it.
    if (!retry) {
        port_tries_ = 0;
        port_asked_ = false;
    }
    hc_port_settings(ports_, dest_.port, pc_);
    if (!hc_port_open_held(pc_, dest_.port, s_.baud)) {
        // The count includes the try that has just failed. port_asked_ says whether a terminal has
        // asked about this port and been told of the claim.
        if (hc_port_open_failed(++port_tries_, port_asked_) == HcOpenFailed::RETRY_LATER) {
            // A terminal may hold the port: it lets go when it asks us next.
            QTimer::singleShot(HC_PORT_RETRY_MS, this, [this] { begin_port_read(true); });
            return;
        }
        // read_finished with an empty result releases the claim and the controls, but it also
        // writes its own status. The specific message must therefore come after it.
        HcReceived none;
        read_finished(std::move(none));
        show_status(QString("COM%1 cannot be opened").arg(dest_.port));
        return;
    }
    // The options and the port data are copied for the worker, so it does not read s_ or dest_
    // while the event loop may change them.
    HcReceiveOptions ro;
    ro.baud = s_.baud;
    ro.fast_receive = s_.fast_receive;
    ro.fast_rate = s_.fast_rate;
    ro.video = s_.video;
    const int port = dest_.port, baud = s_.baud;
    const bool cdc = dest_.kind == PORT_KIND_CDC;
    run_worker([this, ro, port, baud, cdc](const HcRowsArrived& rows) mutable {
        ModuleLink l{.pc = &pc_, .cdc = cdc, .stop = &stop_};
        // What the line's note says goes to the status line.
        l.notice = [this](const std::string& text) {
            // This runs on the worker, so the text is copied and queued to the dialog's thread,
            // the only one that may touch widgets.
            QMetaObject::invokeMethod(this,
                                      [this, text] { show_status(QString::fromStdString(text)); });
        };
        // The line is given what an earlier program left on it before the first request.
        const HcPortOpened opened = hc_port_open_readout(l, port, baud);
        // Known only once the line is open, which is why the options are completed here; the
        // lambda is mutable for this.
        ro.high_rate = opened.high_rate;
        HcReceived r;
        // If the line did not open, the result has no picture, and its outcome tells a stop by the
        // user from a device that was removed.
        if (opened.stopped) {
            r.outcome = HcOutcome::STOPPED;
        } else if (opened.lost) {
            r.outcome = HcOutcome::GONE;
            r.lost = link_error_message(LinkError::REMOVED);
        }
        if (opened.open) {
            r = hc_receive(l, ro, rows);
            // Written by the worker and read in read_finished after the join, so it needs no lock.
            found_ = hc_protocol_seen(r, pc_.protocol);
            // A read-out the user stopped drops the request it may still have queued.
            if (stop_)
                com_discard_output(pc_);
        }
        // The port is closed before the result is queued, so it is free again by the time the user
        // can start a terminal on it.
        com_close(pc_);
        return r;
    });
}

// Asks the worker to end but does not wait for it. The flag is set before the descriptor is
// written, so a wait that wakes up finds stop_ already true.
void HcDialog::stop_reading()
{
    stop_ = true;
    if (stop_fd_ < 0)
        return;
    // An event descriptor takes writes of exactly eight bytes and adds the value to its counter.
    const uint64_t one = 1;
    const ssize_t put = ::write(stop_fd_, &one, sizeof one);
    (void)put;  // a full counter wakes the waits all the same
}

// Starts a job on the worker thread and opens the window that shows rows as they arrive. The
// previous worker must have been joined, because assigning to a joinable std::thread ends the
// program.
void HcDialog::run_worker(std::function<HcReceived(const HcRowsArrived&)> job)
{
    // No worker runs now: a stop of an earlier read-out is taken from the descriptor.
    if (stop_fd_ >= 0) {
        // One read takes the whole counter: after three stops it gives 3 and leaves 0. Without it,
        // the next read-out's waits would end at once.
        uint64_t count = 0;
        const ssize_t got = ::read(stop_fd_, &count, sizeof count);
        (void)got;  // empty already: nothing to take
    }
    stop_ = false;
    found_.reset();
    receive_window_ = new HcPreview("reading raw data...", this);
    receive_window_->move(pos() + QPoint(20, 20));
    receive_window_->show();
    worker_ = std::thread([this, job = std::move(job)] {
        HcReceived r = job([this](const DibImage& pic, size_t first, int count) {
            // The worker goes on filling its picture while the event loop draws, so the queued
            // call carries a copy.
            DibImage copy = pic;
            QMetaObject::invokeMethod(this, [this, copy, first, count] {
                // A queued row can arrive after the window has been taken away, so the pointer is
                // tested when the call runs.
                if (receive_window_)
                    receive_window_->show_rows(copy, int(first), count);
            });
        });
        // The dialog is the context of the call, so Qt drops a result still queued when the dialog
        // is destroyed.
        QMetaObject::invokeMethod(
            this, [this, r = std::move(r)]() mutable { read_finished(std::move(r)); });
    });
}

// Runs after the wait begun in get_hardcopy. The simulator is looked up only now, since it may
// have ended in the meantime.
void HcDialog::begin_sim_read()
{
    const uint32_t sim = opt_.link ? app_find_class(*opt_.link, dest_.sim_class) : 0;
    if (!sim) {
        // As for a port that cannot be opened, the controls are released first, and then the
        // message replaces the general status text.
        read_finished(HcReceived{});
        show_status(QString::fromStdString("The " + s_.port_name + " is not running"));
        return;
    }
    // The folder is read here, on the event loop's thread, so the worker needs nothing from the
    // dialog's own link.
    const std::string dir = link_dir(*opt_.link);
    HcReceiveOptions ro;
    ro.video = s_.video;
    // The read is made in the name of the preview's endpoint, the one that also answers the
    // terminals' claims.
    const uint32_t asking = preview_ep_;
    run_worker([this, dir, sim, ro, asking](const HcRowsArrived& rows) {
        // The worker's own connection: the dialog's link stays with the event loop.
        LinkPtr own = link_open(dir);
        // If the second connection cannot be opened, this empty result goes back and the dialog
        // shows a blank hardcopy.
        HcReceived r;
        if (own) {
            ModuleLink l{.link = own.get(), .sim = sim, .asking = asking, .stop = &stop_};
            r = hc_receive(l, ro, rows);
        }
        return r;
    });
}

// Ends a read-out on the event loop's thread, whether the worker ran or the read could not start;
// in the latter case there is no thread to join. It keeps what was learnt about the port, takes
// over the picture and frees the controls last.
void HcDialog::read_finished(HcReceived r)
{
    if (worker_.joinable())
        worker_.join();
    // The claim still names the port here, so it may be cleared only afterwards. An unknown
    // protocol removes what an earlier read-out had noted, so start_terminal does not act on old
    // knowledge.
    if (found_ && claim_.kind == HcClaim::PORT) {
        if (*found_ == HcProtocolSeen::UNKNOWN)
            seen_.erase(claim_.number);
        else
            seen_[claim_.number] = *found_;
    }
    found_.reset();
    if (receive_window_) {
        // Closing has to be allowed first; deleteLater then leaves the deletion to the event loop.
        receive_window_->allow_close(true);
        receive_window_->close();
        receive_window_->deleteLater();
        receive_window_ = nullptr;
    }
    claim_ = {};
    // An empty result leaves the stored size alone, so the blank picture has the size of the last
    // good read-out.
    if (r.picture.empty()) {
        blank_hardcopy();
    } else {
        hardcopy_ = std::move(r.picture);
        s_.last_width = hardcopy_.width();
        s_.last_height = hardcopy_.height();
        s_.last_bits = hardcopy_.bpp();
    }
    show_status(QString::fromStdString(hc_outcome_text(r)));
    compose();
    set_reading(false);
}

// Asks for a name, remembers it and writes the composed picture. The extension of the name chooses
// the format.
void HcDialog::save()
{
    std::string path;
    // A callback in the options takes the place of the file dialog, and its path is used exactly
    // as given.
    if (opt_.choose_save) {
        path = opt_.choose_save();
    } else {
        QString filter;
        const std::string ext = path_extension(s_.save_name);
        const QString filters =
            "Windows Bitmap (*.BMP);;Portable Network Graphics (*.PNG);;Jpeg Picture (*.JPG)";
        // The filter follows the format last used; anything other than BMP or JPG selects PNG.
        filter = path_iequal(ext, ".bmp")   ? "Windows Bitmap (*.BMP)"
                 : path_iequal(ext, ".jpg") ? "Jpeg Picture (*.JPG)"
                                            : "Portable Network Graphics (*.PNG)";
        // The name is offered without its extension, so that changing the filter can change the
        // format.
        const std::string start = path_join(s_.save_path, path_change_extension(s_.save_name, ""));
        path = QFileDialog::getSaveFileName(this, "Save Harcopy...", QString::fromStdString(start),
                                            filters, &filter)
                   .toStdString();
        // A name typed without an extension takes the one of the chosen filter: "shot" under the
        // Jpeg filter becomes "shot.JPG".
        if (!path.empty() && path_extension(path).empty())
            path += filter.startsWith("Windows") ? ".BMP"
                    : filter.startsWith("Jpeg")  ? ".JPG"
                                                 : ".PNG";
    }
    if (path.empty())
        return;
    // The folder and name are kept before writing, so the next attempt starts from them even if
    // this one fails.
    s_.save_path = with_slash(path_dir_part(path));
    s_.save_name = path_file_part(path);
    std::optional<BgrTriple> key;
    if (s_.use_frame && frame_list_->transparent)
        key = frame_list_->key;
    std::string why;
    switch (hc_save(composed_, key, path, s_.jpg_quality, &why)) {
    case HcSaveResult::SAVED: show_status(QString::fromStdString("Saved " + path)); break;
    case HcSaveResult::UNKNOWN_EXTENSION:
        show_status("Nothing saved: the name ends neither in .BMP, .PNG nor .JPG");
        break;
    case HcSaveResult::FAILED:
        show_status(QString::fromStdString("Cannot write " + path + ": " + why));
        break;
    }
}

void HcDialog::to_clipboard()
{
    QApplication::clipboard()->setImage(hc_qimage(composed_.picture));
}

// Starts the console terminal or the other one on the present destination, or brings forward one
// already running there. The hc_terminal functions make the decision, and this method carries it
// out.
void HcDialog::start_terminal(bool console)
{
    apply_port_name();
    if (!console && dest_.port < 1) {
        show_status("The Zolt-Terminal runs on a COM port only: choose a port for it");
        return;
    }
    const std::string program = opt_.program_dir + (console ? "Pixterm" : "Zoltterminal");
    std::optional<std::string> title;
    uint32_t window = 0;
    if (opt_.link) {
        // Searches the open windows for a terminal on the same destination; if several match, the
        // last one listed is used.
        for (const LinkEndpoint& e : link_list(*opt_.link)) {
            const bool pixterm = e.cls == TERM_WINDOW_CLASS;
            // For port 12 the console terminal's title must contain "REZ Uvorirar - COM12:". The
            // colon matters, since without it a search for COM1 would also find COM12.
            const std::string want =
                dest_.port < 1 ? s_.port_name
                               : (console ? "REZ Uvorirar - COM" : "Zolt Terminal - COM") +
                                     std::to_string(dest_.port) + ":";
            if ((console ? pixterm : !pixterm) &&
                link_title_matches(e.title, LinkMatch::CONTAINS, want)) {
                title = e.title;
                window = e.handle;
            }
        }
    }
    // What the last read-out from this port showed of its protocol goes into the start; a port
    // without an entry counts as unknown.
    const auto seen = seen_.find(dest_.port);
    HcTerminalStart plan =
        dest_.port < 1
            ? hc_terminal_on_simulator(program, title, dest_.sim_class)
            : hc_terminal_start(program, console, title, dest_.port, s_.baud,
                                seen == seen_.end() ? HcProtocolSeen::UNKNOWN : seen->second);
    if (plan.bring_to_front && window) {
        app_bring_to_front(*opt_.link, window);
        return;
    }
    if (plan.close_running && window)
        app_close_window(*opt_.link, window);  // a console terminal only (class checked)
    // An empty command means that the plan starts nothing.
    if (plan.argv.empty())
        return;
    // Pixterm is a console program: it shows in a terminal emulator, or not at all (unseen,
    // it would hold its port after the viewer ends).
    std::vector<std::string> argv = plan.argv;
    PlatformFailure why;
    if (console && !proc_console_argv(argv, &why)) {
        show_status(QString::fromStdString(platform_failure_text(why)));
        return;
    }
    const bool started = opt_.launch
                             ? opt_.launch(argv)
                             : proc_start(argv, path_dir_part(program), ProcMode::Detached).ok();
    if (!started)
        show_status(QString::fromStdString(plan.argv.front() + " cannot be started"));
}

// Serves a terminal that asks for a hardcopy on its port: it selects that port and rate as a user
// would and then starts the read-out. A request during a running read-out is dropped.
void HcDialog::start_from_terminal(int port, int baud)
{
    if (reading_)
        return;
    if (port != dest_.port || dest_.port < 1) {
        // The port list has to be current before the number is looked up, since it may never have
        // been built or the device may be new.
        fill_ports(true);
        std::string name = HC_MANUAL;
        for (const PortEntry& e : ports_.rows)
            if (e.number == port)
                name = e.friendly_name;
        // No listed port has this number, so it becomes the manual number and the manual entry is
        // chosen.
        if (name == HC_MANUAL)
            s_.manual_com = port;
        s_.port_name = name;
        // The second call selects the new name and, through apply_port_name, sets dest_ to it.
        fill_ports(true);
    }
    // A rate of 0 or less means that none was given, and the present one stays.
    if (baud > 0 && baud != s_.baud) {
        s_.baud = baud;
        const int i = cb_baud_->findData(baud);
        if (i >= 0)
            cb_baud_->setCurrentIndex(i);
    }
    get_hardcopy();
}

// Answers messages sent to the preview's window. A return of 1 tells a terminal that its line is
// claimed or that its request was taken.
int32_t HcDialog::on_preview_message(const LinkMessage& m)
{
    if (preview_link_ && preview_link_->control(m))
        return 0;
    switch (m.msg) {
    case PORT_MSG_CLAIM:
        if (!hc_claim_matches(claim_, false, int(m.wparam)))
            return 0;
        // Noted for begin_port_read, which passes it to hc_port_open_failed when a try to open the
        // port fails.
        port_asked_ = true;  // that terminal lets go of the port
        return 1;
    case PORT_MSG_CLAIM_SIM: return hc_claim_matches(claim_, true, int(m.wparam)) ? 1 : 0;
    case HC_MSG_START: {
        const int port = int(m.wparam), baud = int(m.lparam);
        // The start is put off to the event loop, so the sending terminal has its answer before
        // the port is searched and opened.
        QTimer::singleShot(0, this, [this, port, baud] { start_from_terminal(port, baud); });
        return 1;
    }
    default: return 0;
    }
}

int32_t HcDialog::on_dialog_message(const LinkMessage& m)
{
    if (dialog_link_ && dialog_link_->control(m))
        return 0;
    if (m.msg == HC_MSG_SIM_DELIVERED) {
        // The message carries no picture; it only says that one is on the clipboard. If the
        // clipboard holds no image, the present hardcopy stays.
        DibImage pic = hc_dib_of(QApplication::clipboard()->image());
        if (!pic.empty()) {
            hardcopy_ = std::move(pic);
            s_.last_width = hardcopy_.width();
            s_.last_height = hardcopy_.height();
            s_.last_bits = hardcopy_.bpp();
            compose();
        }
    }
    return 0;
}

// Accepts a drag with URLs of whatever kind. Whether the first one is a local file is decided at
// the drop.
void HcDialog::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void HcDialog::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    if (!urls.isEmpty() && urls.first().isLocalFile())
        load_frame(urls.first().toLocalFile());
}

// Once the dialog is active the timer has done its work. The pointer is tested because such events
// can come before the constructor has made the timer.
void HcDialog::changeEvent(QEvent* e)
{
    if (front_timer_ && e->type() == QEvent::ActivationChange && isActiveWindow())
        front_timer_->stop();
    QDialog::changeEvent(e);
}

void HcDialog::closeEvent(QCloseEvent* e)
{
    // Closing a shown dialog rejects it, which ends it (done); a hidden one ends here.
    end_dialog();
    QDialog::closeEvent(e);
}

// Esc and a rejected dialog come through here without a close event, so the ending work is done
// here too.
void HcDialog::done(int r)
{
    end_dialog();
    QDialog::done(r);
}

void HcDialog::end_dialog()
{
    // Closing a shown dialog passes through closeEvent and done, so a second call must do nothing.
    if (ended_)
        return;
    ended_ = true;
    stop_reading();
    // The join cannot block against the event loop, because the worker only queues its calls to
    // the dialog and does not wait for them to run.
    if (worker_.joinable())
        worker_.join();
    // The places are read while both windows still exist on the screen; the stored ones serve as
    // the fallback.
    const QPoint dialog = hc_window_place_of(*this, {s_.dialog_x, s_.dialog_y});
    const QPoint preview = hc_window_place_of(*preview_, {s_.preview_x, s_.preview_y});
    s_.dialog_x = dialog.x();
    s_.dialog_y = dialog.y();
    s_.preview_x = preview.x();
    s_.preview_y = preview.y();
    // The viewer is ending: the line goes where a session's messages go, without a box that
    // would hold the end up.
    if (PlatformFailure why; !hc_settings_write(s_, opt_.settings_path, opt_.program_dir, &why))
        std::fprintf(stderr, "Hardcopy: %s\n", platform_failure_text(why).c_str());
    // The preview is told to allow the close, which here is the program's own.
    preview_->allow_close(true);
    preview_->close();
}
