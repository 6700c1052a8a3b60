#include "sim_window.h"

#include <unistd.h>

#include <QActionGroup>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "custom_lcd_dialog.h"
#include "lcd_view.h"
#include "out_port_panel.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/qt/link_qt.h"
#include "shell_desktop.h"
#include "sim_keys.h"
#include "simengine/fw_thread.h"
#include "simengine/sim_link.h"
#include "simengine/sim_module.h"
#include "simengine/sim_observer.h"
#include "simengine/touch_area.h"

// What the engine tells the window, passed on to the window thread.
struct ShellObserver : SimObserver {
    SimWindow* window = nullptr;
    LcdView* view = nullptr;
    void on_display_changed(int x1, int y1, int x2, int y2) override
    {
        view->post_refresh(x1, y1, x2, y2);
    }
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

constexpr int BAUD_RATES[8] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr const char* TERMINAL_MARK = "REZ Uvorirar - ";

QString model_name(const ModelRow& row)
{
    return QString::fromLatin1(row.name);
}

}  // namespace

SimWindow::SimWindow(SimStartup startup) : start_(std::move(startup))
{
    const ModelRow& row = model_row(start_.model);
    if (start_.settings_path.empty())
        start_.settings_path = sim_settings_path();
    if (start_.image_path.empty())
        start_.image_path = sim_image_path(row);
    if (start_.program_dir.empty())
        start_.program_dir = path_program_dir();
    title_ = QString("QV %1 simulator").arg(model_name(row));

    // Settings, the module and its memory image (the demonstration programs an empty one).
    settings_ = sim_settings_read(row, start_.settings_path);
    module_ = sim_create(start_.model, sim_image_base_size(row, settings_));
    SimModule& m = *module_;
    sim_settings_apply(m, settings_);
    std::string error;
    switch (sim_image_load(row, settings_, start_.image_path, m.flash, &error)) {
    case ImageLoad::LOADED: break;
    case ImageLoad::MISSING: sim_demo_start(m); break;
    case ImageLoad::FAILED: std::fprintf(stderr, "%s: %s\n", row.name, error.c_str()); break;
    }

    // The view and the window.
    view_ = new LcdView(m.display, this);
    setCentralWidget(view_);
    observer_ = std::make_unique<ShellObserver>();
    observer_->window = this;
    observer_->view = view_;
    m.observer = observer_.get();
    view_->set_zoom(int(settings_.zoom));
    view_->set_turned(settings_.view90 != 0);
    apply_colours();
    build_menus();
    setWindowTitle(title_);
    setWindowIcon(QIcon(QPixmap::fromImage(view_->screen_image())));
    setAcceptDrops(true);
    move(int(settings_.xpos), int(settings_.ypos));
    apply_size();
    apply_outline();

    // The message server.
    if (start_.link) {
        endpoint_ = link_create(*start_.link, row.name, title_.toStdString(),
                                [this](const LinkMessage& msg) { return on_link(msg); });
        if (endpoint_) {
            link_window_ = new LinkQtWindow(*start_.link, endpoint_, this);
            new LinkQtPump(*start_.link, this);
        }
    }

    set_link(int(settings_.com), int(settings_.baud));
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
    timer_->start(100);
    sim_start(m);

    out_panel_ = new OutPortPanel(m.display, this);
    if (settings_.iopvisible)
        out_panel_->show();
    out_panel_->on_visibility = [this](bool on) {
        settings_.iopvisible = on ? 1 : 0;
        check_view_menu();
    };
    check_view_menu();
    check_com_menu();
    check_baud_menu();
    action(CMD_PROTOCOL)->setChecked(settings_.protocol != 0);
    action(CMD_BEEP)->setChecked(settings_.beep != 0);

    if (!start_.command_line.empty()) {
        if (!sim_load_file(m, start_.command_line, 0, 0, &error))
            message("Error: " + title_, QString::fromStdString(error));
    }
    if (settings_.ontop)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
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
    auto add = [this](QMenu* menu, int id, const QString& text, QKeySequence key = {},
                      bool checkable = false) {
        QAction* a = menu->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, id] { menu_command(id); });
        actions_[id] = a;
        return a;
    };
    QMenu* file = menuBar()->addMenu("&File");
    QMenu* reset = file->addMenu("&Reset");
    add(reset, CMD_RESET_POWER_ON, "&PowerOn", QKeySequence("Ctrl+R"));
    add(reset, CMD_RESET_HARDWARE, "&Hardware");
    add(reset, CMD_RESET_WATCHDOG, "&Watchdog");
    add(reset, CMD_RESET_BROWN_OUT, "&BrownOut");
    add(file, CMD_DEMO, "&Demo");
    add(file, CMD_OPEN, "&Open", QKeySequence("Ctrl+O"));
    add(file, CMD_CLIPBOARD, "&BMP->Clipboard", QKeySequence("Ctrl+C"));
    add(file, CMD_TERMINAL, "LCD &Terminal", QKeySequence("Ctrl+T"));
    file->addSeparator();
    add(file, CMD_EXIT, "E&xit", QKeySequence("Alt+F4"));

    QMenu* view = menuBar()->addMenu("&View");
    add(view, CMD_ZOOM1, "&Normal", QKeySequence("Ctrl+1"), true);
    add(view, CMD_ZOOM2, "Zoom &2x", QKeySequence("Ctrl+2"), true);
    add(view, CMD_ZOOM3, "Zoom &3x", QKeySequence("Ctrl+3"), true);
    view->addSeparator();
    add(view, CMD_VIEW90, "Vertical 90 &degree", QKeySequence("Ctrl+D"), true);
    add(view, CMD_SHOW_WINDOW, "Show &Window", QKeySequence("Ctrl+W"), true);
    add(view, CMD_ON_TOP, "Always &On Top", QKeySequence("Ctrl+A"), true);
    add(view, CMD_OUT_PORTS, "Out &Ports", QKeySequence("Ctrl+Y"), true);
    view->addSeparator();
    add(view, CMD_VARIANT0, "Zolt436B-DLW", QKeySequence("Ctrl+B"), true);
    add(view, CMD_VARIANT0 + 1, "Zolt436J-DLW", QKeySequence("Ctrl+J"), true);
    add(view, CMD_VARIANT0 + 2, "Zolt436J-DLA", QKeySequence("Ctrl+M"), true);
    add(view, CMD_VARIANT_CUSTOM, "Zolt436-D-Custom", QKeySequence("Ctrl+U"), true);

    QMenu* options = menuBar()->addMenu("&Options");
    QMenu* com = options->addMenu("&COM");
    add(com, CMD_COM_NONE, "&None", {}, true);
    for (int i = 1; i <= 8; ++i)
        add(com, CMD_COM_NONE + i, QString("COM&%1").arg(i), {}, true);
    QMenu* baud = options->addMenu("&Baudrate");
    const char* baud_texts[8] = {"  &1200", "  &2400", "  &4800", "  &9600",
                                 " 1920&0", " 3&8400", " 5&7600", "11&5200"};
    for (int i = 0; i < 8; ++i)
        add(baud, CMD_BAUD_FIRST + i, baud_texts[i], {}, true);
    add(options, CMD_PROTOCOL, "&Smallprotocol", {}, true);
    add(options, CMD_BEEP, "&Touch-Beep", {}, true);

    QMenu* help = menuBar()->addMenu("&Help");
    add(help, CMD_HELP, "&Overview", QKeySequence("Shift+F1"));
    add(help, CMD_ABOUT, "&About");

    // The right button's popup: the top-level menus again (their actions, so the check marks
    // are shared).
    popup_ = new QMenu(this);
    for (QAction* top : menuBar()->actions())
        popup_->addMenu(top->menu());
}

void SimWindow::check_view_menu()
{
    for (int id = CMD_ZOOM1; id <= CMD_ZOOM3; ++id)
        action(id)->setChecked(id - CMD_ZOOM1 + 1 == settings_.zoom);
    action(CMD_VIEW90)->setChecked(settings_.view90 != 0);
    action(CMD_SHOW_WINDOW)->setChecked(settings_.show_window != 0);
    action(CMD_ON_TOP)->setChecked(settings_.ontop != 0);
    action(CMD_OUT_PORTS)->setChecked(out_panel_ && out_panel_->isVisible());
    for (int v = 0; v <= 3; ++v)
        action(CMD_VARIANT0 + v)->setChecked(v == settings_.viewlom);
}

void SimWindow::check_com_menu()
{
    for (int i = 0; i <= 8; ++i)
        action(CMD_COM_NONE + i)->setChecked(i == port_);
}

void SimWindow::check_baud_menu()
{
    for (int i = 0; i < 8; ++i)
        action(CMD_BAUD_FIRST + i)->setChecked(BAUD_RATES[i] == settings_.baud);
}

void SimWindow::set_title()
{
    QString t = title_;
    if (port_ > 0) {
        t = QString("%1 COM%2:%3").arg(title_).arg(port_).arg(settings_.baud);
        if (settings_.protocol)
            t += " [Smallprotocol]";
    }
    setWindowTitle(t);
}

void SimWindow::apply_colours()
{
    LcdType current{.type = int(settings_.vlctyp),
                    .polariser = int(settings_.vlcpol),
                    .backlight = int(settings_.vlcbl)};
    LcdType t = lcd_variant_type(int(settings_.viewlom), current);
    settings_.vlctyp = t.type;
    settings_.vlcpol = t.polariser;
    settings_.vlcbl = t.backlight;
    view_->set_colours(lcd_record_index(t), mix_);
}

void SimWindow::custom_lcd()
{
    const SimSettings saved = settings_;
    const int saved_mix = mix_;
    settings_.viewlom = LCD_VARIANT_CUSTOM;
    CustomLcdDialog dialog({.type = int(settings_.vlctyp),
                            .polariser = int(settings_.vlcpol),
                            .backlight = int(settings_.vlcbl)},
                           mix_, this);
    if (settings_.custx > 0 || settings_.custy > 0)
        dialog.move(int(settings_.custx), int(settings_.custy));
    dialog.apply = [this](const LcdType& t, int mix) {
        settings_.vlctyp = t.type;
        settings_.vlcpol = t.polariser;
        settings_.vlcbl = t.backlight;
        mix_ = mix;
        apply_colours();
    };
    const bool ok = dialog.exec() == QDialog::Accepted;
    if (!ok) {  // the values it started with return
        settings_ = saved;
        mix_ = saved_mix;
        apply_colours();
    }
    settings_.custx = dialog.pos().x();
    settings_.custy = dialog.pos().y();
    check_view_menu();
}

void SimWindow::apply_size()
{
    view_->setFixedSize(view_->sizeHint());
    adjustSize();
    setFixedSize(sizeHint());
}

void SimWindow::apply_outline()
{
    const bool cut = settings_.show_window == 0;
    view_->set_outlined(cut);
    menuBar()->setVisible(!cut);
    const bool frameless = windowFlags().testFlag(Qt::FramelessWindowHint);
    if (frameless != cut) {
        const bool shown = isVisible();
        const QPoint pos = this->pos();
        setWindowFlag(Qt::FramelessWindowHint, cut);
        move(pos);
        if (shown)
            show();
    }
    apply_size();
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
    com_.reset();  // the link thread stops before its port closes
    port_ = 0;
    settings_.baud = baud;
    if (port >= 1 && port <= 8) {
        std::string error;
        com_ = com_server_open(*module_, port, baud, settings_.protocol != 0, &error);
        if (com_)
            port_ = port;
        else
            message("Error: " + title_,
                    QString("cannot open COM%1 !").arg(port) +
                        (error.empty() ? QString() : "\n" + QString::fromStdString(error)));
    }
    settings_.com = port_;
    module_->com_open = port_ > 0;
    set_title();
}

void SimWindow::module_baud(int rate)
{
    if (com_)
        com_server_set_baud(*com_, rate);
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
    const std::string program = start_.program_dir + "Pixterm";
    if (access(program.c_str(), X_OK) != 0) {
        message(
            "Error: " + title_,
            QString("The terminal program %1 is missing.").arg(QString::fromStdString(program)));
        return;
    }
    ProcStart s = proc_start_console({program, model_row(start_.model).name}, start_.program_dir);
    if (!s.ok())
        message("Error: " + title_,
                QString("The terminal cannot be started: %1").arg(QString::fromStdString(s.error)));
}

void SimWindow::menu_command(int id)
{
    SimModule& m = *module_;
    if (id >= CMD_RESET_POWER_ON && id <= CMD_RESET_BROWN_OUT) {
        sim_request_reset(m, id - CMD_RESET_POWER_ON);
    } else if (id == CMD_DEMO) {
        sim_demo_start(m);
    } else if (id == CMD_OPEN) {
        QString name = QFileDialog::getOpenFileName(
            this, "Open", QString(),
            "Eeprom Files (*.eep);;Picture Files (*.bmp *.blh);;All files (*)");
        std::string error;
        if (!name.isEmpty() && !sim_load_file(m, name.toStdString(), 0, 0, &error))
            message("Error: " + title_, QString::fromStdString(error));
    } else if (id == CMD_CLIPBOARD) {
        shell_copy_image(view_->screen_image());
    } else if (id == CMD_TERMINAL) {
        find_terminal();
    } else if (id == CMD_EXIT) {
        close();
    } else if (id >= CMD_ZOOM1 && id <= CMD_ZOOM3) {
        if (id - CMD_ZOOM1 + 1 != settings_.zoom) {
            settings_.zoom = id - CMD_ZOOM1 + 1;
            view_->set_zoom(int(settings_.zoom));
            apply_outline();
        }
        check_view_menu();
    } else if (id == CMD_VIEW90) {
        settings_.view90 = !settings_.view90;
        view_->set_turned(settings_.view90 != 0);
        apply_outline();
        check_view_menu();
    } else if (id == CMD_SHOW_WINDOW) {
        settings_.show_window = !settings_.show_window;
        apply_outline();
        check_view_menu();
    } else if (id == CMD_ON_TOP) {
        settings_.ontop = !settings_.ontop;
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, settings_.ontop != 0);
        if (shown)
            show();
        check_view_menu();
    } else if (id == CMD_OUT_PORTS) {
        out_panel_->setVisible(!out_panel_->isVisible());
        settings_.iopvisible = out_panel_->isVisible() ? 1 : 0;
        check_view_menu();
    } else if (id == CMD_VARIANT_CUSTOM) {
        custom_lcd();
    } else if (id >= CMD_VARIANT0 && id <= CMD_VARIANT_CUSTOM) {
        settings_.viewlom = id - CMD_VARIANT0;
        apply_colours();
        check_view_menu();
    } else if (id >= CMD_COM_NONE && id <= CMD_COM8) {
        if (id - CMD_COM_NONE != port_)
            set_link(id - CMD_COM_NONE, int(settings_.baud));
        check_com_menu();
    } else if (id >= CMD_BAUD_FIRST && id <= CMD_BAUD_LAST) {
        const int rate = BAUD_RATES[id - CMD_BAUD_FIRST];
        if (rate != settings_.baud)
            set_link(port_, rate);
        check_com_menu();
        check_baud_menu();
    } else if (id == CMD_PROTOCOL) {
        settings_.protocol = !settings_.protocol;
        action(CMD_PROTOCOL)->setChecked(settings_.protocol != 0);
        if (com_)
            com_server_set_protocol(*com_, settings_.protocol != 0);
        set_title();
    } else if (id == CMD_BEEP) {
        settings_.beep = !settings_.beep;
        action(CMD_BEEP)->setChecked(settings_.beep != 0);
    } else if (id == CMD_HELP) {
        const std::string help = start_.program_dir + model_row(start_.model).name + ".hlp";
        message(title_,
                QString("No help is installed (%1 is missing).").arg(QString::fromStdString(help)));
    } else if (id == CMD_ABOUT) {
        auto* box =
            new QMessageBox(QMessageBox::Information, "About " + title_,
                            title_ + "\nEmulates the " + model_name(model_row(start_.model)) +
                                " display module: 240 x 128 pixels, stored macros, touch areas.",
                            QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
}

void SimWindow::tick()
{
    SimModule& m = *module_;
    if (sim_feed_active(m))
        sim_feed_chunk(m);
    sim_tick(m);
    if (out_panel_->isVisible())
        out_panel_->refresh();
}

int32_t SimWindow::on_link(const LinkMessage& msg)
{
    if (link_window_ && link_window_->control(msg))
        return 0;
    if (msg.msg < PIPE_MSG_BYTES || msg.msg > PIPE_MSG_REGISTER)
        return 0;
    const int32_t r = sim_link_message(*module_, msg.msg, msg.wparam, msg.lparam);
    if (msg.msg == PIPE_MSG_REGISTER && start_.link)
        app_bring_to_front(*start_.link, msg.lparam);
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
    touch_publish_sample(module_->display.touch, pressed && inside, x, y);
    if (settings_.beep && pressed && inside)
        shell_beep();
    sim_wake(*module_);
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
        } else if (QWindow* w = windowHandle()) {
            w->startSystemMove();  // the module picture is the handle to move the window
        }
    } else if (e->button() == Qt::RightButton) {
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
    bool hand = false;
    if (inside) {
        std::lock_guard lock(module_->display.mem_lock);
        hand = touch_point_in_area(module_->display, x, y) != 0;
    }
    setCursor(!inside ? Qt::SizeAllCursor : hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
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
    return true;
}

// ---- position and exit ----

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
    SimModule& m = *module_;
    sim_stop(m);
    com_.reset();
    std::string error;
    if (!sim_image_save(start_.image_path, m.flash, &error))
        std::fprintf(stderr, "%s: %s\n", model_row(start_.model).name, error.c_str());
    if (!sim_settings_write(model_row(start_.model), settings_, start_.settings_path, &error))
        std::fprintf(stderr, "%s: %s\n", model_row(start_.model).name, error.c_str());
}
