#include "sim_window.h"

#include <unistd.h>

#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "analog_panel.h"
#include "dotmatrix_panel.h"
#include "custom_lcd_dialog.h"
#include "lcd_view.h"
#include "io_port_panel.h"
#include "keyboard_panel.h"
#include "out_port_panel.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/qt/screen_place.h"
#include "proglink/qt/link_qt.h"
#include "shell_desktop.h"
#include "sim_keys.h"
#include "engine/devices/sim_devices.h"
#include "engine/fw_thread.h"
#include "engine/sim_device.h"
#include "engine/sim_link.h"
#include "engine/sim_module.h"
#include "engine/sim_observer.h"
#include "engine/sim_ports.h"
#include "engine/sim_tick.h"
#include "seriallink/baud_rates.h"
#include "seriallink/link_error.h"

// What the engine tells the window, passed on to the window thread.
struct ShellObserver : SimObserver {
    SimWindow* window = nullptr;
    LcdView* view = nullptr;
    std::atomic<bool> com_polled{false};  // the window serves a polled COM port
    // The window waits for the firmware's answer to its ticks and settles itself afterwards.
    std::atomic<bool> waiting{false};
    // One call on its way at a time: the window reads the state when it comes.
    std::atomic<bool> settle_posted{false}, output_posted{false};
    void on_settled() override
    {
        if (!waiting && !settle_posted.exchange(true))
            QMetaObject::invokeMethod(
                window,
                [this] {
                    settle_posted = false;
                    window->settled();
                },
                Qt::QueuedConnection);
    }
    void on_output() override
    {
        if (com_polled && !output_posted.exchange(true))
            QMetaObject::invokeMethod(
                window,
                [this] {
                    output_posted = false;
                    window->com_pass();
                },
                Qt::QueuedConnection);
    }
    void on_display_changed(int x1, int y1, int x2, int y2) override
    {
        view->post_refresh(x1, y1, x2, y2);
    }
    void on_colours_changed(int x1, int y1, int x2, int y2) override { view->post_recolour(); }
    void on_message(const std::string& title, const std::string& text) override
    {
        QString t = QString::fromStdString(title), x = QString::fromStdString(text);
        QMetaObject::invokeMethod(
            window,
            [w = window, t, x] {
                auto* box = new QMessageBox(QMessageBox::Warning, t, x, QMessageBox::Ok, w);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            },
            Qt::QueuedConnection);
    }
    void on_port_gone(int port) override
    {
        QMetaObject::invokeMethod(
            window, [w = window, port] { w->port_gone(port); }, Qt::QueuedConnection);
    }
    void on_baud(int rate) override
    {
        QMetaObject::invokeMethod(
            window, [w = window, rate] { w->module_baud(rate); }, Qt::QueuedConnection);
    }
    void on_beep(int ticks) override
    {
        QMetaObject::invokeMethod(
            window, [] { shell_beep(); }, Qt::QueuedConnection);
    }
};

namespace {

constexpr const char* TERMINAL_MARK = "REZ Uvorirar - ";
constexpr const char* TERMINAL_PROGRAM = "Pixterm";
constexpr int FADE_STEP_MS = 20;
constexpr int64_t TICK_NS = int64_t(SIM_TICK_MS) * 1000000;
constexpr int SETTLE_WAIT_MS = 5;
// The longest a close waits for the module to carry out what it took from the host (an
// upload's last records and its closing one, without their waits).
constexpr int CLOSE_CARRY_OUT_MS = 1000;

QString model_name(const ModelRow& row)
{
    return QString::fromLatin1(row.name);
}

// The mix value of a shown brightness: full at 100, off below 3.
int mix_of(int brightness)
{
    return brightness >= 100 ? 1 : brightness < 3 ? 0 : brightness;
}

}  // namespace

SimWindow::SimWindow(const SimDescription& description, SimStartup startup)
    : desc_(description), row_(model_row(description.model)), start_(std::move(startup))
{
    if (start_.settings_path.empty()) {
        const SettingsPlace place = sim_settings_place();
        start_.settings_path = place.path;
        path_settings_say(place, row_.name);
    }
    if (start_.image_path.empty()) {
        const SimImagePlace place = sim_image_place(row_);
        start_.image_path = place.read;
        start_.image_write = place.write;
        if (!place.note.empty())
            std::fprintf(stderr, "%s: %s\n", row_.name, place.note.c_str());
    } else if (start_.image_write.empty()) {
        start_.image_write = start_.image_path;
    }
    if (start_.program_dir.empty())
        start_.program_dir = path_program_dir();
    title_ = QString("QV %1 simulator").arg(model_name(row_));

    // Settings, the module and its memory image (the demonstration programs an empty one).
    settings_ = sim_settings_read(row_, start_.settings_path);
    module_ = sim_create(desc_.model, sim_image_base_size(row_, settings_));
    SimModule& m = *module_;
    sim_settings_apply(m, settings_);
    m.beep_enabled = settings_.beep != 0;
    std::string error;
    switch (sim_image_load(row_, settings_, start_.image_path, m.flash, &error)) {
    case ImageLoad::LOADED: break;
    case ImageLoad::MISSING: sim_demo_start(m); break;
    case ImageLoad::FAILED: std::fprintf(stderr, "%s: %s\n", row_.name, error.c_str()); break;
    }

    // The view and the window.
    // The view in the middle of the window, which is at least as wide as its menu bar.
    auto* centre = new QWidget(this);
    // The pointer's moves reach the window, which sets the cursor by what lies under it.
    setMouseTracking(true);
    centre->setMouseTracking(true);
    auto* centred = new QHBoxLayout(centre);
    centred->setContentsMargins(0, 0, 0, 0);
    view_ = new LcdView(m, desc_.picture(), desc_.zoom_max, centre);
    centred->addWidget(view_, 0, Qt::AlignCenter);
    setCentralWidget(centre);
    observer_ = std::make_unique<ShellObserver>();
    observer_->window = this;
    observer_->view = view_;
    m.observer = observer_.get();
    view_->set_zoom(int(settings_.zoom));
    view_->set_turned(desc_.turnable && settings_.view90 != 0);
    apply_colours();
    build_menus();
    setWindowTitle(title_);
    setWindowIcon(QIcon(QPixmap::fromImage(view_->screen_image())));
    setAcceptDrops(true);
    apply_outline();
    // Placed once its size is known: the view's zoom and the menu bar (or the outline) set it.
    start_pos_ = screen_place_corner(this, settings_.xpos, settings_.ypos);

    // The message server.
    if (start_.link) {
        endpoint_ = link_create(*start_.link, row_.name, title_.toStdString(),
                                [this](const LinkMessage& msg) { return on_link(msg); });
        if (endpoint_) {
            link_window_ = new LinkQtWindow(*start_.link, endpoint_, this);
            new LinkQtPump(*start_.link, this);
        }
    }

    timer_ = new QTimer(this);
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { settled(); });
    fade_ = new QTimer(this);
    connect(fade_, &QTimer::timeout, this, [this] { fade_step(); });
    set_link(int(settings_.com), int(settings_.baud));
    m.tick_plan.used = true;
    sim_start(m);

    if (const ShellPanel* p = shell_panel(desc_, ShellPanelKind::OutPorts)) {
        out_panel_ = new OutPortPanel(m, *p, this);
        add_panel(p->kind, out_panel_, &settings_.iopvisible, &settings_.iopx, &settings_.iopy);
    }
    if (const ShellPanel* p = shell_panel(desc_, ShellPanelKind::IoPorts))
        add_panel(p->kind, new IoPortPanel(m, *p, this), &settings_.iopvisible, &settings_.iopx,
                  &settings_.iopy);
    if (const ShellPanel* p = shell_panel(desc_, ShellPanelKind::Keyboard))
        add_panel(p->kind, new KeyboardPanel(m, *p, this), &settings_.kbvisible, &settings_.kbx,
                  &settings_.kby);
    if (const ShellPanel* p = shell_panel(desc_, ShellPanelKind::AnalogIn))
        add_panel(p->kind, new AnalogPanel(m, p->caption, this), &settings_.ainvisible,
                  &settings_.ainx, &settings_.ainy);
    if (const ShellPanel* p = shell_panel(desc_, ShellPanelKind::Dotmatrix))
        add_panel(p->kind, new DotmatrixPanel(m, p->caption, this), &settings_.lcdvisible,
                  &settings_.lcdx, &settings_.lcdy);
    check_menus();

    if (!start_.command_line.empty()) {
        if (!sim_load_file(m, start_.command_line, 0, 0, &error))
            message("Error: " + title_, QString::fromStdString(error));
    }
    if (settings_.ontop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    plan_ticks();
}

SimWindow::~SimWindow()
{
    finish();
    if (start_.link && endpoint_)
        link_destroy(*start_.link, endpoint_);
    if (module_)
        module_->observer = nullptr;
}

QAction* SimWindow::action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void SimWindow::build_menus()
{
    std::map<std::string, QMenu*> menus;
    // The menu of a path "Top/Sub", made on first use in the order the items name them.
    std::function<QMenu*(const std::string&)> menu_of = [&](const std::string& path) {
        if (auto it = menus.find(path); it != menus.end())
            return it->second;
        const size_t slash = path.rfind('/');
        QMenu* made = slash == std::string::npos
                          ? menuBar()->addMenu(QString::fromLatin1(path.c_str()))
                          : menu_of(path.substr(0, slash))
                                ->addMenu(QString::fromLatin1(path.c_str() + slash + 1));
        menus[path] = made;
        return made;
    };
    for (const ShellMenuItem& item : desc_.menu) {
        QMenu* menu = menu_of(item.popup);
        if (item.action == ShellAction::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(QString::fromLatin1(item.text));
        if (*item.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
        a->setCheckable(item.checkable);
        const int id = item.id;
        connect(a, &QAction::triggered, this, [this, id] { menu_command(id); });
        actions_[id] = a;
        // The window holds every action too, so the shortcuts work while the menu bar is
        // hidden (the window cut to the module's outline).
        addAction(a);
    }
    // The right button's popup: the top-level menus again (their actions, so the check marks
    // are shared).
    popup_ = new QMenu(this);
    for (QAction* top : menuBar()->actions())
        popup_->addMenu(top->menu());
}

void SimWindow::check_menus()
{
    for (const ShellMenuItem& item : desc_.menu) {
        QAction* a = action(item.id);
        if (!a || !item.checkable)
            continue;
        bool on = false;
        switch (item.action) {
        case ShellAction::Zoom: on = item.param == settings_.zoom; break;
        case ShellAction::Turn: on = settings_.view90 != 0; break;
        case ShellAction::ShowWindow: on = settings_.show_window != 0; break;
        case ShellAction::OnTop: on = settings_.ontop != 0; break;
        case ShellAction::Panel: {
            const SimPanel* p = panel(ShellPanelKind(item.param));
            on = p && p->isVisible();
            break;
        }
        case ShellAction::Variant: on = item.param == settings_.viewlom; break;
        case ShellAction::Com: on = item.param == port_; break;
        case ShellAction::Baud:
            on = item.param >= 0 && item.param < 8 && BAUD_RATES[item.param] == settings_.baud;
            break;
        case ShellAction::SmallProtocol: on = settings_.protocol != 0; break;
        case ShellAction::TouchBeep: on = settings_.beep != 0; break;
        default: break;
        }
        a->setChecked(on);
    }
}

void SimWindow::set_title()
{
    QString t = title_;
    if (port_ > 0) {
        t = QString("%1 COM%2:%3").arg(title_).arg(port_).arg(settings_.baud);
        if (row_.small_protocol && settings_.protocol)
            t += " [Smallprotocol]";
    }
    setWindowTitle(t);
}

void SimWindow::apply_colours()
{
    const LcdType current{.type = int(settings_.vlctyp),
                          .polariser = int(settings_.vlcpol),
                          .backlight = int(settings_.vlcbl)};
    const LcdType t = shell_variant_type(desc_, int(settings_.viewlom), current);
    settings_.vlctyp = t.type;
    settings_.vlcpol = t.polariser;
    settings_.vlcbl = t.backlight;
    view_->set_colours(lcd_mix(lcd_record_index(t), mix_, desc_.colour_overrides));
}

void SimWindow::custom_lcd()
{
    const SimSettings saved = settings_;
    const int saved_mix = mix_, saved_state = light_state_;
    const bool slider = desc_.backlight_control == ShellBacklightControl::Slider;
    settings_.viewlom = int(desc_.variants.size()) - 1;
    CustomLcdDialog dialog({.type = int(settings_.vlctyp),
                            .polariser = int(settings_.vlcpol),
                            .backlight = int(settings_.vlcbl)},
                           slider ? mix_ : light_state_, desc_.backlight_control, this);
    if (settings_.custx > 0 || settings_.custy > 0)
        screen_place_corner(&dialog, settings_.custx, settings_.custy);
    dialog.apply = [this, slider](const LcdType& t, int mix) {
        settings_.vlctyp = t.type;
        settings_.vlcpol = t.polariser;
        settings_.vlcbl = t.backlight;
        if (!slider)
            light_state_ = mix;
        mix_ = slider ? mix : button_mix();
        apply_colours();
    };
    const int result = dialog.exec();
    if (result == QDialog::Accepted) {
        // The chosen brightness becomes the shown one, the target and the module's own.
        if (slider) {
            shown_ = mix_ == 1 ? 100 : mix_;
            sim_backlight_set(*module_, shown_);
            module_->backlight.jump = -1;
        } else if (desc_.backlight_control == ShellBacklightControl::OnOff ||
                   desc_.backlight_control == ShellBacklightControl::OnOffHalf) {
            // The buttons switch the module's backlight, which the commands switch too.
            sim_backlight_set(*module_, light_state_ == 2 ? 50 : light_state_ ? 100 : 0);
        }
    } else if (result == QDialog::Rejected) {  // the values it started with return
        settings_ = saved;
        mix_ = saved_mix;
        light_state_ = saved_state;
        apply_colours();
    }
    settings_.custx = dialog.pos().x();
    settings_.custy = dialog.pos().y();
    check_menus();
    settled();
}

void SimWindow::apply_size()
{
    view_->setFixedSize(view_->sizeHint());
    // The view under the menu bar; a narrow module does not fold its menu into one button nor
    // cut its title: the window is at least as wide as its menu bar.
    QSize size = view_->size();
    if (menuBar()->isVisibleTo(this)) {
        const QSize bar = menuBar()->sizeHint();
        size = QSize(std::max(size.width(), bar.width()), size.height() + bar.height());
    }
    setFixedSize(size);
}

void SimWindow::apply_outline()
{
    const bool cut = desc_.outline && settings_.show_window == 0;
    // The module stays where it is on the screen while the caption and menu come or go.
    const bool shown = isVisible();
    const QPoint board = shown ? view_->mapToGlobal(QPoint(0, 0)) : QPoint();
    view_->set_outlined(cut);
    menuBar()->setVisible(!cut);
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    if (frameless != cut) {
        setWindowFlag(Qt::FramelessWindowHint, cut);
        if (shown)
            show();
    }
    apply_size();
    if (shown) {
        // The view's place in the window as it is without (or with) the menu: the layout
        // would only move it later, after the window was placed by the old place.
        layout()->activate();
        const QPoint client = board - view_->mapTo(this, QPoint(0, 0));
        setGeometry(QRect(client, size()));
    }
    if (cut)
        setMask(view_->outline());
    else
        clearMask();
}

void SimWindow::message(const QString& title, const QString& text)
{
    last_message_ = title + ": " + text;
    std::fprintf(stderr, "%s\n", last_message_.toLocal8Bit().constData());
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void SimWindow::set_link(int port, int baud)
{
    observer_->com_polled = false;
    delete com_notifier_;  // before its port closes
    com_notifier_ = nullptr;
    com_busy_ = false;
    com_.reset();  // the link thread stops before its port closes
    port_ = 0;
    settings_.baud = baud;
    if (port >= 1 && port <= 8) {
        std::string error;
        com_ = com_link_open(*module_, port, baud, row_.small_protocol && settings_.protocol != 0,
                             &error);
        if (com_)
            port_ = port;
        else
            message("Error: " + title_,
                    QString("cannot open COM%1 !").arg(port) +
                        (error.empty() ? QString() : "\n" + QString::fromStdString(error)));
    }
    settings_.com = port_;
    module_->com_open = port_ > 0;
    if (com_) {
        if (const int fd = com_link_poll_fd(*com_); fd >= 0) {
            com_notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(com_notifier_, &QSocketNotifier::activated, this, [this] { com_pass(); });
            observer_->com_polled = true;
        }
    }
    set_title();
    plan_ticks();
}

void SimWindow::com_pass()
{
    if (!com_ || finished_)
        return;
    if (!sim_feed_active(*module_))  // the port waits while a feed runs
        com_link_poll(*com_);
    if (com_link_lost(*com_)) {
        port_gone(port_);  // before its port, readable all the time, wakes the window again
        return;
    }
    plan_ticks();
}

void SimWindow::port_gone(int port)
{
    // A report that a change of port has overtaken changes nothing.
    if (!com_ || port != port_ || !com_link_lost(*com_) || finished_)
        return;
    set_link(0, int(settings_.baud));
    check_menus();
    message("Error: " + title_,
            QString("COM%1: %2")
                .arg(port)
                .arg(QString::fromUtf8(link_error_message(LinkError::REMOVED))));
}

void SimWindow::module_baud(int rate)
{
    if (com_)
        com_link_set_baud(*com_, rate);
}

void SimWindow::find_terminal()
{
    SimModule& m = *module_;
    m.client = 0;
    if (start_.link) {
        const std::string mark = std::string(TERMINAL_MARK) + title_.toStdString();
        if (uint32_t w = app_find_window_last(*start_.link, LinkMatch::CONTAINS, mark)) {
            m.client = w;
            app_bring_to_front(*start_.link, w);
            return;
        }
    }
    const std::string program = path_join(start_.program_dir, TERMINAL_PROGRAM);
    if (access(program.c_str(), X_OK) != 0) {
        message(
            "Error: " + title_,
            QString("The terminal program %1 is missing.").arg(QString::fromStdString(program)));
        return;
    }
    ProcStart s = proc_start_console({program, row_.name}, start_.program_dir);
    if (!s.ok())
        message("Error: " + title_,
                QString("The terminal cannot be started: %1")
                    .arg(QString::fromStdString(platform_failure_text(s.failure))));
}

void SimWindow::show_help()
{
    const std::string help = path_join(start_.program_dir, std::string(row_.name) + ".hlp");
    const QString name = QString::fromStdString(help);
    if (access(help.c_str(), R_OK) != 0) {
        message(title_, QString("No help is installed (%1 is missing).").arg(name));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(name)))
        message(title_, QString("The help file %1 cannot be opened.").arg(name));
}

void SimWindow::add_panel(ShellPanelKind kind, SimPanel* p, long* visible, long* x, long* y)
{
    p->on_visibility = [this, visible](bool on) {
        *visible = on ? 1 : 0;
        check_menus();
    };
    p->on_moved = [x, y](QPoint at) {
        *x = at.x();
        *y = at.y();
    };
    panels_.push_back({kind, p, visible, x, y});
}

SimPanel* SimWindow::panel(ShellPanelKind kind) const
{
    for (const PanelSlot& slot : panels_)
        if (slot.kind == kind)
            return slot.panel;
    return nullptr;
}

void SimWindow::toggle_panel(int kind)
{
    for (const PanelSlot& slot : panels_) {
        if (int(slot.kind) != kind)
            continue;
        if (slot.panel->isVisible()) {
            slot.panel->hide();
        } else {
            // Where it was last, whole on the screen at the panel's own size; the place it
            // takes is the one kept.
            const QPoint at = screen_place_corner(slot.panel, *slot.x, *slot.y);
            *slot.x = at.x();
            *slot.y = at.y();
            slot.panel->show();
            slot.panel->raise();
        }
        *slot.visible = slot.panel->isVisible() ? 1 : 0;
    }
    check_menus();
}

void SimWindow::open_panels()
{
    if (panels_opened_)
        return;
    panels_opened_ = true;
    // A panel that was open at the last exit opens again, in front of the main window.
    for (const PanelSlot& slot : panels_)
        if (*slot.visible && !slot.panel->isVisible())
            toggle_panel(int(slot.kind));
}

void SimWindow::menu_command(int id)
{
    const ShellMenuItem* item = shell_menu_item(desc_, id);
    if (!item)
        return;
    SimModule& m = *module_;
    const int param = item->param;
    switch (item->action) {
    case ShellAction::Reset: sim_request_reset(m, param); break;
    case ShellAction::Demo: sim_demo_start(m); break;
    case ShellAction::Open: {
        QString name = QFileDialog::getOpenFileName(this, "Open", QString(),
                                                    QString::fromLatin1(desc_.open_filter));
        std::string error;
        if (!name.isEmpty() && !sim_load_file(m, name.toStdString(), 0, 0, &error))
            message("Error: " + title_, QString::fromStdString(error));
        break;
    }
    case ShellAction::Clipboard: shell_copy_image(view_->screen_image()); break;
    case ShellAction::Terminal: find_terminal(); break;
    case ShellAction::Exit: close(); break;
    case ShellAction::Zoom:
        if (param != settings_.zoom) {
            settings_.zoom = param;
            view_->set_zoom(param);
            apply_outline();
        }
        break;
    case ShellAction::Turn:
        settings_.view90 = !settings_.view90;
        view_->set_turned(settings_.view90 != 0);
        apply_outline();
        break;
    case ShellAction::ShowWindow:
        settings_.show_window = !settings_.show_window;
        apply_outline();
        break;
    case ShellAction::OnTop: {
        settings_.ontop = !settings_.ontop;
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, settings_.ontop != 0);
        if (shown)
            show();
        break;
    }
    case ShellAction::Panel: toggle_panel(param); break;
    case ShellAction::Variant:
        if (shell_variant_custom(desc_, param)) {
            custom_lcd();
        } else {
            settings_.viewlom = param;
            apply_colours();
        }
        break;
    case ShellAction::Com:
        if (param != port_)
            set_link(param, int(settings_.baud));
        break;
    case ShellAction::Baud:
        if (param >= 0 && param < 8 && BAUD_RATES[param] != settings_.baud)
            set_link(port_, BAUD_RATES[param]);
        break;
    case ShellAction::SmallProtocol:
        settings_.protocol = !settings_.protocol;
        if (com_)
            com_link_set_protocol(*com_, settings_.protocol != 0);
        set_title();
        break;
    case ShellAction::TouchBeep:
        settings_.beep = !settings_.beep;
        m.beep_enabled = settings_.beep != 0;
        break;
    case ShellAction::Help: show_help(); break;
    case ShellAction::About: {
        auto* box = new QMessageBox(QMessageBox::Information, "About " + title_,
                                    title_ + "\n" + QString::fromLatin1(desc_.about),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        break;
    }
    case ShellAction::Separator: break;
    }
    check_menus();
    settled();  // a feed, a reset or a colour change may start ticks
}

bool SimWindow::ticking() const
{
    return timer_ && timer_->isActive();
}

void SimWindow::settled()
{
    if (finished_)
        return;
    run_ticks();
    after_ticks();
    plan_ticks();
}

void SimWindow::run_ticks()
{
    SimTickPlan& plan = module_->tick_plan;
    if (plan.next == SIM_TICK_NONE)
        return;  // nothing counted since the plan found nothing to do
    const int64_t n = (sim_tick_now() - plan.last) / TICK_NS;
    if (n < 1)
        return;
    plan.last = plan.last + n * TICK_NS;
    // What the woken firmware draws and tells comes in this wake-up when it is quick (a
    // cursor's blink, a macro step): the view and the window take it after the wait, without
    // queued calls. A long macro is not waited for; what it does later is posted as usual
    // (the window reads the module's state only after it stopped waiting).
    view_->hold();
    observer_->waiting = true;
    if (sim_timer_tick(*module_, com_.get(), int(std::min<int64_t>(n, INT_MAX))))
        sim_wait_settled(*module_, SETTLE_WAIT_MS);
    observer_->waiting = false;
    view_->release();
}

void SimWindow::after_ticks()
{
    for (const PanelSlot& slot : panels_)
        if (slot.panel->isVisible())
            slot.panel->refresh();
    if (desc_.backlight_control != ShellBacklightControl::Slider) {
        follow_backlight();
        return;
    }
    // The backlight fades towards the module's target in steps of 2 every 20 ms; a jump
    // (full or off at once, or the custom dialog's brightness) is taken as it is, together
    // with the target it came with.
    const int target = backlight_aim();
    if (target != shown_ && !fade_->isActive())
        fade_->start(FADE_STEP_MS);
}

void SimWindow::plan_ticks()
{
    if (finished_)
        return;
    SimModule& m = *module_;
    SimTickPlan& plan = m.tick_plan;
    if (plan.next == SIM_TICK_NONE)
        plan.last = sim_tick_now();  // the ticks start afresh
    sim_tick_plan_begin(m);
    // While the polled link has work left (more bytes than a pass takes, a full input ring, a
    // held port, a peer that hung up and keeps the port readable), the ticks poll it; else the
    // port wakes the window when the host sends.
    com_busy_ = com_notifier_ && com_link_busy(*com_);
    if (com_notifier_)
        com_notifier_->setEnabled(!com_busy_);
    int due = sim_tick_due(m);
    if (sim_feed_active(m) || com_busy_)
        due = 1;
    if (due == 0) {
        timer_->stop();
        sim_tick_plan_set(m, SIM_TICK_NONE);
        return;
    }
    const int64_t next = plan.last + int64_t(due) * TICK_NS;
    sim_tick_plan_set(m, next);
    const int64_t wait_ms = (next - sim_tick_now() + 999999) / 1000000;
    timer_->start(int(std::clamp<int64_t>(wait_ms, 0, INT_MAX)));
}

int SimWindow::backlight_aim()
{
    int target = 0, jump = -1;
    sim_backlight_take(*module_, target, jump);
    if (jump >= 0) {
        shown_ = jump;
        mix_ = mix_of(shown_);
        apply_colours();
    }
    return target;
}

int SimWindow::button_mix() const
{
    if (light_state_ == 0 || light_state_ == 1)
        return light_state_;
    if (desc_.backlight_control == ShellBacklightControl::OnOffHalf)
        return 50;
    return module_->backlight.target > 0 ? 1 : 0;
}

void SimWindow::follow_backlight()
{
    SimModule& m = *module_;
    bool recolour = false;
    // Every power-on returns the LOM422-C's view to following output bit 8.
    const uint64_t ons = sim_power_on_count(m);
    if (ons != power_ons_ && desc_.backlight_control == ShellBacklightControl::OnOffOut8) {
        light_state_ = 2;
        recolour = true;
    }
    power_ons_ = ons;
    if (const int jump = m.backlight.jump.exchange(-1); jump >= 0) {
        if (desc_.backlight_control == ShellBacklightControl::OnOff)
            light_state_ = jump > 0 ? 1 : 0;
        else if (desc_.backlight_control == ShellBacklightControl::OnOffHalf)
            light_state_ = jump == 0 ? 0 : jump >= 100 ? 1 : 2;
        recolour = true;
    }
    if (recolour && button_mix() != mix_) {
        mix_ = button_mix();
        apply_colours();
    }
}

void SimWindow::fade_step()
{
    const int target = backlight_aim();
    if (shown_ == target) {
        fade_->stop();
        return;
    }
    shown_ = shown_ < target ? std::min(shown_ + 2, target) : std::max(shown_ - 2, target);
    mix_ = mix_of(shown_);
    apply_colours();
}

int32_t SimWindow::on_link(const LinkMessage& msg)
{
    if (link_window_ && link_window_->control(msg))
        return 0;
    if ((msg.msg < PIPE_MSG_BYTES || msg.msg > PIPE_MSG_REGISTER) && msg.msg != SIM_MSG_SIZE)
        return 0;
    const int32_t r = sim_link_message(*module_, msg.msg, msg.wparam, msg.lparam);
    if (msg.msg == PIPE_MSG_REGISTER && start_.link)
        app_bring_to_front(*start_.link, msg.lparam);
    if (msg.msg == PIPE_MSG_TEXT)
        settled();  // a file to feed
    return r;
}

// ---- keys ----

void SimWindow::keyPressEvent(QKeyEvent* e)
{
    SimModule& m = *module_;
    const int key = e->key();
    const bool keypad = e->modifiers().testFlag(Qt::KeypadModifier);
    if (e->modifiers().testFlag(Qt::AltModifier) && keypad) {
        const int d = sim_keypad_digit(key);
        if (d >= 0) {
            alt_value_ = alt_value_ * 10 + uint32_t(d);
            ++alt_digits_;
            return;
        }
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F10) {
        sim_key_put(m, uint8_t(key == Qt::Key_F10 ? 0 : key - Qt::Key_F1 + 1));
        return;
    }
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
        QMainWindow::keyPressEvent(e);
        return;
    }
    for (QChar c : e->text())
        if (c.unicode() < 256)
            sim_key_put(m, sim_key_to_module(uint8_t(c.unicode())));
}

void SimWindow::keyReleaseEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Alt && alt_digits_ > 0) {
        sim_key_put(*module_, uint8_t(alt_value_ & 0xFF));
        alt_value_ = 0;
        alt_digits_ = 0;
    }
    QMainWindow::keyReleaseEvent(e);
}

// ---- mouse: touch, dragging, popup ----

void SimWindow::touch_at(QPoint p, bool pressed)
{
    int x = 0, y = 0;
    const bool inside = view_->to_display(view_->mapFrom(this, p), x, y);
    if (module_->device.pointer)
        module_->device.pointer(*module_, pressed && inside, x, y);
}

void SimWindow::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    int x = 0, y = 0;
    const bool inside = view_->to_display(view_->mapFrom(this, p), x, y);
    if (e->button() == Qt::LeftButton) {
        if (inside) {
            dragging_touch_ = true;
            touch_at(p, true);
        } else if (QWindow* w = windowHandle(); w && desc_.front_moves_window) {
            w->startSystemMove();  // the module picture is the handle to move the window
        }
    } else if (e->button() == Qt::RightButton) {
        if (desc_.right_button_feeds_command_line)
            sim_input_write(*module_, QCoreApplication::arguments().join(' ').toStdString());
        else
            popup_->popup(e->globalPosition().toPoint());
    }
}

void SimWindow::mouseMoveEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    int x = 0, y = 0;
    const bool inside = view_->to_display(view_->mapFrom(this, p), x, y);
    if (e->buttons() & Qt::LeftButton) {
        if (dragging_touch_)
            touch_at(p, inside);
        return;
    }
    const bool hand =
        inside && module_->device.pointer_hand && module_->device.pointer_hand(*module_, x, y);
    const bool move = !inside && desc_.move_cursor;
    setCursor(move ? Qt::SizeAllCursor : hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SimWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && dragging_touch_) {
        dragging_touch_ = false;
        int x = 0, y = 0;
        if (view_->to_display(view_->mapFrom(this, e->position().toPoint()), x, y))
            touch_at(e->position().toPoint(), false);
    }
}

// ---- dropped files ----

void SimWindow::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void SimWindow::dropEvent(QDropEvent* e)
{
    const QList<QUrl> urls = e->mimeData()->urls();
    e->acceptProposedAction();
    if (!urls.isEmpty())
        drop_file(urls.first().toLocalFile(), e->position().toPoint());
}

bool SimWindow::drop_file(const QString& name, QPoint p)
{
    if (sim_feed_active(*module_))
        return false;  // a file is still being fed: the drop is ignored
    int x = 0, y = 0;
    if (view_->to_display(view_->mapFrom(this, p), x, y))
        ++x, ++y;
    else
        x = y = 0;
    std::string error;
    if (!sim_load_file(*module_, name.left(255).toStdString(), x, y, &error)) {
        message("Error: " + title_, QString::fromStdString(error));
        return false;
    }
    settled();
    return true;
}

// ---- position, showing and exit ----

void SimWindow::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    const QPoint p = frameGeometry().topLeft();
    if (p.x() < 0 || p.y() < 0) {
        settings_.xpos = settings_.ypos = 0;
    } else {
        settings_.xpos = p.x();
        settings_.ypos = p.y();
    }
}

void SimWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The stored position is the frame's. Before the window first showed, its frame was not
    // known, so the move placed the inner area there: once known, the frame goes there (else
    // the window would creep by the frame at every start).
    if (!placed_) {
        placed_ = true;
        if (frameGeometry().topLeft() != start_pos_)
            move(start_pos_);
    }
    // The panels open once the main window is up, so that they come in front of it.
    if (!panels_opened_)
        QTimer::singleShot(0, this, [this] { open_panels(); });
}

void SimWindow::closeEvent(QCloseEvent* e)
{
    finish();
    QMainWindow::closeEvent(e);
}

void SimWindow::finish()
{
    if (finished_)
        return;
    finished_ = true;
    if (timer_)
        timer_->stop();
    if (fade_)
        fade_->stop();
    SimModule& m = *module_;
    m.tick_plan.used = false;
    // The port closes first: what the host sent up to then is all the module takes. It then
    // carries out what it took, an upload's closing record (which marks the image changed)
    // included, before the image is written.
    observer_->com_polled = false;
    delete com_notifier_;
    com_notifier_ = nullptr;
    com_.reset();
    if (!sim_close(m, CLOSE_CARRY_OUT_MS))
        std::fprintf(stderr, "%s: closed before the module had carried out all it took\n",
                     row_.name);
    std::string error;
    if (!sim_image_save(start_.image_write, m.flash, &error))
        std::fprintf(stderr, "%s: %s\n", row_.name, error.c_str());
    if (!sim_settings_write(row_, settings_, start_.settings_path, &error))
        std::fprintf(stderr, "%s: %s\n", row_.name, error.c_str());
}
