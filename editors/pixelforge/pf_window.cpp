// PixelForge's main window: start, settings, menus, toolbar, status bar and the link.
#include "pf_window.h"

#include "pixelforge/core/bme_canvas.h"
#include "pixelforge/core/bme_colours.h"
#include "pixelforge/core/bme_files.h"
#include "pixelforge/core/bme_multi.h"
#include "pixelforge/core/bme_sim.h"
#include "pixelforge/core/bme_tools.h"
#include "common/qt/recent_menu.h"
#include "common/qt/status_parts.h"
#include "common/qt/tool_window.h"
#include "pf_canvas.h"
#include "pf_colours.h"
#include "pf_dialogs.h"
#include "pf_icons.h"
#include "pf_multi.h"
#include "platform/qt/keypad.h"
#include "platform/path.h"
#include "platform/qt/screen_place.h"
#include "proglink/qt/link_qt.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>

#include <cstdio>

namespace {

// Toolbar buttons: command and strip image; 0 is a separator.
constexpr std::pair<int, int> TOOLBAR[] = {
    {311, 0},  {312, 1},  {313, 2},  {0, 0},    {341, 4},  {342, 5},  {343, 6},  {344, 8},
    {345, 10}, {346, 12}, {347, 13}, {0, 0},    {426, 21}, {427, 22}, {428, 20}, {0, 0},
    {420, 14}, {421, 15}, {422, 16}, {423, 17}, {424, 18}, {425, 19},
};

// The status bar's first part ends this far before its right edge.
constexpr int STATUS_SIZE_PART = 110;

}  // namespace

// Construction and loading are two steps: the constructor builds the widgets, reads the settings
// and joins the link, and only then is a picture made or opened, because the core reports back
// through the finished window. The canvas timer starts after that, so it does not run before there
// has been an attempt to load something. The caller owns the window.
std::unique_ptr<PfMainWindow> PfMainWindow::start(PfOptions options)
{
    std::unique_ptr<PfMainWindow> w(new PfMainWindow(std::move(options)));
    // A start without files makes a white 32 x 32 monochrome picture.
    if (w->options_.args.empty()) {
        w->st_.width = w->st_.height = 32;
        w->st_.colours = 2;
        w->st_.bpp = 1;
        bme_new_picture(w->sh_, w->st_, *w);
    } else {
        bme_open_args(w->sh_, w->st_, *w, w->options_.args);
    }
    w->canvas_->timer().start();
    w->update_states();
    return w;
}

// The order of the steps matters: menus and toolbar come before the first selection and before the
// settings, which fill the recent file items, and the link comes last, so that no message arrives
// at a half-built window.
PfMainWindow::PfMainWindow(PfOptions options)
    : options_(std::move(options)),
      dialogs_(options_.dialogs ? options_.dialogs : &pf_real_dialogs())
{
    st_.view = this;
    // The settings lie beside the program, or in the user's settings folder where the
    // program's folder cannot be written.
    sh_.program_dir =
        options_.program_dir.empty() ? path_program_dir() + "/" : options_.program_dir;
    // The place found here is used for reading now and for writing when the window closes.
    const SettingsPlace place = path_settings_file(PF_SETTINGS_FILE, sh_.program_dir);
    sh_.settings_path = place.path;
    path_settings_say(place, PF_NAME);
    import_.face = "ARIAL";
    import_.charset = 1;
    import_.bold = 0;
    import_.size = 24;
    import_.range_count = 1;
    import_.ranges[0] = {32, 127, 32, 127};

    setWindowTitle(PF_NAME);
    setWindowIcon(pf_app_icon());
    setMinimumSize(220, 120);
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    canvas_ = new PfCanvas(this);
    setCentralWidget(canvas_);
    status_ = new StatusParts({STATUS_SIZE_PART}, this);
    setStatusBar(status_);
    strip_ = pf_toolbar_strip();
    build_menus();
    build_toolbar();
    // selection_changed sets check marks through actions_ without a null test, so the menus and
    // the toolbar must both exist before a colour or tool is selected.
    bme_select_colour(st_, COLOUR_INVERSE);
    bme_select_tool(st_, TOOL_DOTS);
    read_settings();
    place_window();

    if (!options_.no_link) {
        // A link given in the options wins over the program's own. Either way link_ may stay null,
        // and endpoint_ stays 0 when creation fails; the editor then runs without the link.
        link_ = options_.link ? options_.link : link_global();
        if (link_) {
            endpoint_ = link_create(*link_, PF_WINDOW_CLASS, PF_NAME,
                                    [this](const LinkMessage& m) { return on_link(m); });
            if (endpoint_) {
                link_window_ = new LinkQtWindow(*link_, endpoint_, this);
                new LinkQtPump(*link_, this);
            }
        }
    }
}

// The core's pointer to this view is cleared first. The endpoint's handler captures this window,
// so the endpoint must not outlive it.
PfMainWindow::~PfMainWindow()
{
    st_.view = nullptr;
    if (link_ && endpoint_)
        link_destroy(*link_, endpoint_);
}

// Link control messages are offered to link_window_ first, and those it takes are answered with 0.
// A resend request sends the picture again and answers 1; other messages get 0. link_window_ is
// still null while the endpoint is being created, hence the test.
int32_t PfMainWindow::on_link(const LinkMessage& m)
{
    if (link_window_ && link_window_->control(m))
        return 0;
    if (m.msg == SIM_MSG_RESEND) {
        sim_send(SIM_SEND_PREPARE | SIM_SEND_PICTURE);
        return 1;
    }
    return 0;
}

// ---- Settings ----

void PfMainWindow::read_settings()
{
    ini_load(ini_, sh_.settings_path);
    // This call also fills the recent list and the mirror flag, so the recent menu is updated
    // after it.
    sh_.settings = pf_settings_read(ini_, sh_.program_dir, sh_.recent, &sh_.mirror_flag);
    sh_.help_file = sh_.settings.help_path + "PixelForge.chm";
    // Not a truth value: 0 means the help file is there, -1 that it is missing.
    sh_.help_present = QFileInfo::exists(QString::fromStdString(sh_.help_file)) ? 0 : -1;
    app_recent_menu_update(sh_.recent, recent_items_);
}

// Restores the rectangle before the window state, so that leaving the maximized or minimized state
// has a normal size to return to. An invalid rectangle leaves the default placement.
void PfMainWindow::place_window()
{
    const auto& w = sh_.settings.window_pos;
    if (const PfWindowRect r = pf_window_rect(w); r.valid) {
        // At least as large as the menus and tools take, never larger than the screen, nor
        // off it.
        screen_place_window(this, {r.x, r.y, r.width, r.height}, StoredCorner::INSIDE,
                            QSize(PF_MIN_WIDTH, PF_MIN_HEIGHT));
    }
    // closeEvent stores 3 for maximized, 2 for minimized and 1 for normal. 6 and 7 are also read
    // as minimized, and other values leave the window normal.
    if (w[0] == 3)
        setWindowState(Qt::WindowMaximized);
    else if (w[0] == 2 || w[0] == 6 || w[0] == 7)
        setWindowState(Qt::WindowMinimized);
}

bool PfMainWindow::write_settings()
{
    pf_settings_write(ini_, sh_.settings, sh_.program_dir, sh_.recent);
    ini_.path = sh_.settings_path;
    // Set before the save, so a failed write counts as done too and closeEvent does not start
    // over.
    settings_written_ = true;
    return ini_save(ini_);
}

// ---- Menus and toolbar ----

QAction* PfMainWindow::make_action(int id, const char* label_override)
{
    // The Tool menu's entries have ids 10 above the toolbar commands they repeat, and borrow their
    // label and shortcut: 352 looks up 342. The action itself keeps its own id for its name, for
    // command() and in actions_.
    const int base = (id >= 321 && id <= 323) || (id >= 351 && id <= 357) ? id - 10 : id;
    const BmeCommand* c = bme_command_find(base);
    // An override wins over the command table; an id that is in neither gets an empty label.
    QString label = label_override ? label_override : c ? c->label : "";
    auto* a = new QAction(label, this);
    if (c && *c->shortcut) {
        if (base == 180)
            a->setText(label + "\t" + c->shortcut);  // the system's close
        else
            a->setShortcut(QKeySequence(QString::fromLatin1(c->shortcut)));
    }
    a->setObjectName(QString::number(id));
    connect(a, &QAction::triggered, this, [this, id] { command(id); });
    connect(a, &QAction::hovered, this, [this, id] {
        // Marks that part 0 of the status bar holds menu help; the menu's aboutToHide handler
        // clears the flag again.
        sh_.menu_help_shown = true;
        status_text(0, QString::fromStdString(bme_menu_help(sh_, id)));
    });
    actions_[id] = a;
    return a;
}

// Builds the menus from lists of command ids, where 0 stands for a separator. make_action records
// each action in actions_, which is why the later loop over the Tool ids can find them.
void PfMainWindow::build_menus()
{
    auto add = [&](QMenu* m, std::initializer_list<int> ids) {
        for (int id : ids) {
            if (id == 0)
                m->addSeparator();
            else
                m->addAction(make_action(id));
        }
    };
    auto menu = [&](const char* title) {
        QMenu* m = menuBar()->addMenu(title);
        // Enabled states are worked out just before a menu opens, so they match the picture at
        // that moment.
        connect(m, &QMenu::aboutToShow, this, [this] { update_states(); });
        connect(m, &QMenu::aboutToHide, this, [this] { sh_.menu_help_shown = false; });
        return m;
    };
    QMenu* file = menu("&File");
    add(file, {110, 120, 130, 140, 150, 160, 0});
    for (int k = 0; k < PF_RECENT; ++k) {
        // The labels are placeholders, "&1 Last File" for k = 0, until app_recent_menu_update
        // fills them in. make_action copies the text into a QString, so the temporary string may
        // end with this statement.
        QAction* a = make_action(PF_RECENT_FIRST_ID + k,
                                 ("&" + std::to_string(k + 1) + " Last File").c_str());
        file->addAction(a);
        recent_items_.push_back(a);
    }
    add(file, {0, 180});
    add(menu("&Edit"), {210, 215, 0, 220, 230, 0, 235, 236, 0, 242, 244, 241, 243});
    // "Tool" and "Bitmap" have no mnemonic: Alt+T and Alt+B are accelerators.
    QMenu* tool = menu("Tool");
    add(tool, {321, 322, 323, 0, 351, 352, 353, 354, 355, 356, 357});
    // setChecked has no effect on an action that is not checkable, so selection_changed relies on
    // this.
    for (int id : {321, 322, 323, 351, 352, 353, 354, 355, 356, 357})
        actions_[id]->setCheckable(true);
    QMenu* bitmap = menu("Bitmap");
    add(bitmap, {420, 421, 422, 423, 424, 425, 0, 426, 427, 428, 0});
    QMenu* depth = bitmap->addMenu("Change Color&depth");
    // A submenu sends its own aboutToShow and therefore needs its own connection.
    connect(depth, &QMenu::aboutToShow, this, [this] { update_states(); });
    add(depth, {431, 437, 438, 439, 440, 442, 441, 443, 433, 432, 435, 434, 436, 444});
    add(bitmap, {0, 450, 451, 452, 453});
    add(menu("&Help"), {510, 0, 520});
}

// Makes a button for each entry of TOOLBAR, with its picture cut from strip_, which must be loaded
// before. Command ids are shared with the core's table, which supplies the tool tips.
void PfMainWindow::build_toolbar()
{
    toolbar_ = addToolBar("Tools");
    toolbar_->setObjectName("9500");
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(16, 16));
    for (auto [id, image] : TOOLBAR) {
        if (id == 0) {
            toolbar_->addSeparator();
            continue;
        }
        auto* a = new QAction(pf_toolbar_icon(strip_, image), "", this);
        a->setObjectName(QString::number(id));
        const BmeCommand* c = bme_command_find(id);
        if (c && c->status)
            a->setToolTip(c->status);
        // The table's ids up to 347 are colour modes and tools, which show the current choice;
        // those from 420 up act once and keep no state.
        if (id <= 347)
            a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, id] { command(id); });
        toolbar_->addAction(a);
        actions_[id] = a;
        tool_images_[id] = image;
    }
}

PfColourWindow* PfMainWindow::colour_window() const
{
    return colour_.data();
}

// Null while no dialog is open, and again as soon as multi_close has run.
PfMultiDialog* PfMainWindow::multi() const
{
    return multi_.data();
}

// Uses find because operator[] would insert a null action for an unknown id, and update_states
// would then dereference it.
QAction* PfMainWindow::action(int id) const
{
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Gives -1 for an id without a toolbar button, since 0 is a valid image.
int PfMainWindow::toolbar_image(int id) const
{
    const auto it = tool_images_.find(id);
    return it == tool_images_.end() ? -1 : it->second;
}

// Asks the core about each recorded action. It runs often, after canvas events, drops and title
// changes, and before menus open, so bme_command_enabled is on a frequent path.
void PfMainWindow::update_states()
{
    for (auto& [id, a] : actions_)
        a->setEnabled(bme_command_enabled(sh_, st_, id));
}

// Sets the check marks of the toolbar buttons and of their menu twins 10 ids higher. With tool 343
// selected, 343 and 353 are checked and the other tools are cleared. The marks follow the state,
// not the click.
void PfMainWindow::selection_changed()
{
    for (int id = 311; id <= 313; ++id) {
        actions_[id]->setChecked(id == st_.colour_mode);
        actions_[id + 10]->setChecked(id == st_.colour_mode);
    }
    for (int id = 341; id <= 347; ++id) {
        actions_[id]->setChecked(id == st_.tool);
        actions_[id + 10]->setChecked(id == st_.tool);
    }
}

// ---- Views of the state ----

void PfMainWindow::repaint_canvas()
{
    // repaint draws at once, where update would wait for the event loop.
    canvas_->repaint();
}

void PfMainWindow::title_changed()
{
    setWindowTitle(QString::fromStdString(bme_title(sh_, st_)));
    update_states();
}

void PfMainWindow::size_changed()
{
    status_text(1, QString::fromStdString(bme_status_size(st_)));
}

// Does nothing without a link, so the core can call it freely.
void PfMainWindow::sim_send(int flags)
{
    if (link_)
        bme_sim_send(st_, *link_, flags);
}

void PfMainWindow::palette_changed()
{
    if (colour_)
        colour_->repaint();
}

// The colour window may be absent or a palette; the cast gives null in both cases and the colour
// is dropped.
void PfMainWindow::picker_colour(ColorRef colour)
{
    if (auto* picker = dynamic_cast<PfPickerWindow*>(colour_.data()))
        picker->take(colour);
}

void PfMainWindow::status_tool()
{
    status_text(0, QString::fromStdString(bme_status_tool(st_)));
}

void PfMainWindow::status_text(int part, const QString& text)
{
    status_->app_status_text(part, text);
}

// The core may report a step while no dialog is open, so the call is then ignored.
void PfMainWindow::multi_fields(int slot, int delay)
{
    if (multi_)
        multi_->set_fields(slot, delay);
}

void PfMainWindow::after_canvas_event()
{
    update_states();
}

// ---- The editor's questions and windows ----

void PfMainWindow::message(const std::string& caption, const std::string& text)
{
    // Nobody is there to answer a dialog during an unasked close, and a modal one would hold up
    // the program's end.
    if (unasked_)
        std::fprintf(stderr, "%s: %s: %s\n", PF_NAME, caption.c_str(), text.c_str());
    else
        dialogs_->message(this, caption, text);
}

// An unasked close counts as No, without showing anything.
bool PfMainWindow::ask_yes_no(const std::string& caption, const std::string& text)
{
    return !unasked_ && dialogs_->ask_yes_no(this, caption, text);
}

// The flag must be set before close(), which runs closeEvent directly, and closeEvent reads it to
// choose between asking and keeping.
void PfMainWindow::close_unasked()
{
    unasked_ = true;
    close();
}

std::vector<std::string> PfMainWindow::open_files(const std::string& title,
                                                  const std::vector<FileFilter>& filters,
                                                  int& entry, const std::string& dir)
{
    return dialogs_->open_files(this, title, filters, entry, dir);
}

std::string PfMainWindow::save_file(const std::string& title,
                                    const std::vector<FileFilter>& filters, int& entry,
                                    const std::string& dir, const std::string& default_suffix,
                                    const std::string& name)
{
    return dialogs_->save_file(this, title, filters, entry, dir, default_suffix, name);
}

bool PfMainWindow::choose_import_font(WinFontImport& import)
{
    return dialogs_->import_font(this, import);
}

// Refreshes what depends on the shell: title, recent files, size and enabled states.
void PfMainWindow::shell_changed()
{
    setWindowTitle(QString::fromStdString(bme_title(sh_, st_)));
    app_recent_menu_update(sh_.recent, recent_items_);
    size_changed();
    update_states();
}

// Replaces the colour window by the kind that the state now calls for. The old one is deleted at
// once, which also empties the QPointer, so if the core names neither kind, colour_ is null and
// nothing is shown.
void PfMainWindow::colour_window_follow()
{
    if (colour_) {
        colour_->close_for_good();
        delete colour_.data();
    }
    // The core's side is closed before the open call, so that the new kind is chosen from a closed
    // state.
    bme_colour_window_close(st_);
    const ColourWindow kind = bme_colour_window_open(st_);
    if (kind == ColourWindow::PALETTE)
        colour_ = new PfPaletteWindow(this);
    else if (kind == ColourWindow::PICKER)
        colour_ = new PfPickerWindow(this);
    if (colour_)
        tool_window_show(colour_);
}

// Always builds a new dialog, because title and first values are set only in its constructor.
void PfMainWindow::multi_show()
{
    multi_close();
    // Set after multi_close, which clears the flag.
    sh_.multi.open = true;
    multi_ = new PfMultiDialog(this);
    // In front of the main window, also when a list is opened at start.
    tool_window_show(multi_);
}

// Can be called with no dialog open, and also from the dialog's own closeEvent. That is why the
// object is removed with deleteLater, while the pointer is cleared at once so that later updates
// do not reach a dialog waiting for deletion.
void PfMainWindow::multi_close()
{
    sh_.multi.open = false;
    if (multi_)
        multi_->deleteLater();
    multi_ = nullptr;
}

// ---- Keys, drops and closing ----

void PfMainWindow::key_step(bool right)
{
    // The core gets the shell's play state along with the picture state, so the button text is
    // copied afresh afterwards.
    bme_key_step(st_, sh_.multi, right);
    if (multi_)
        multi_->sync_play();
}

void PfMainWindow::key_play()
{
    bme_key_play(st_, sh_.multi);
    if (multi_)
        multi_->sync_play();
}

// Selects the picture with the character code c, typed directly or entered as an Alt number, and
// returns the core's answer on whether one was selected.
bool PfMainWindow::key_char(int c)
{
    const bool selected = bme_key_char(st_, sh_.multi, c);
    if (multi_)
        multi_->sync_play();
    return selected;
}

namespace {

// The digit of a keypad key, or -1.
int keypad_digit(const QKeyEvent* e)
{
    // Digits of the main row lack the keypad modifier and give -1, so Alt with them stays an
    // ordinary key.
    return e->modifiers().testFlag(Qt::KeypadModifier) ? qt_keypad_digit(e->key()) : -1;
}

}  // namespace

// Tries the meanings of a key in order: Alt numbers, then the picture list's arrows, then a typed
// character. What none of them takes goes to QMainWindow.
void PfMainWindow::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods.testFlag(Qt::AltModifier)) {
        const int digit = keypad_digit(event);
        if (digit >= 0) {
            // The digits are gathered in sh_.alt, and keyReleaseEvent picks up the finished
            // number. The base class is not called, so the digit has no second effect.
            bme_alt_digit(sh_.alt, digit);
            return;
        }
        QMainWindow::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // The keypad modifier is ignored because the keypad's arrows carry it; with Shift or Ctrl
        // the arrow is not a step.
        if (!(mods & ~Qt::KeypadModifier)) {
            key_step(event->key() == Qt::Key_Right);
            return;
        }
        break;
    case Qt::Key_Up:
        if (!(mods & ~Qt::KeypadModifier)) {
            key_play();
            return;
        }
        break;
    default: break;
    }
    // A typed character selects the picture of its code.
    const QString text = event->text();
    // Only codes 32 to 255 count: "A" selects 65, while Return, with text code 13, goes on to the
    // base class. Ctrl combinations are left out so that they do not select a picture.
    if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() < 256 &&
        !mods.testFlag(Qt::ControlModifier)) {
        key_char(text[0].unicode());
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void PfMainWindow::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat also sends releases while a key is held down, and these must not end the number.
    // The test is for the presence of a result, not its value, so code 0 is passed on too.
    if (!event->isAutoRepeat())
        if (const auto n = bme_alt_release(sh_.alt))
            key_char(*n);
    QMainWindow::keyReleaseEvent(event);
}

// Without acceptance here Qt delivers no drop. Any URL is enough at this point; dropEvent picks
// out the local files.
void PfMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PfMainWindow::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    // URLs that are not local files are skipped, so the list handed to the core may be empty.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    // Ctrl counts if it is held now or was held according to the event; either one makes the files
    // append.
    const bool append = QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier) ||
                        event->modifiers().testFlag(Qt::ControlModifier);
    raise();
    activateWindow();
    bme_drop_files(sh_, st_, *this, paths, append);
    update_states();
}

// Settles the changed picture first, since the user may still cancel, and only then stores the
// placement, closes the side windows and writes the settings. An ignored event leaves all of these
// as they were.
void PfMainWindow::closeEvent(QCloseEvent* event)
{
    // A further close event after the settings are written neither asks nor writes again.
    if (!settings_written_) {
        if (unasked_) {
            bme_keep_unasked(sh_, st_, *this);
        } else if (!bme_ask_save(sh_, st_, *this)) {
            // A Yes whose save was cancelled or failed keeps the window open.
            event->ignore();
            return;
        }
        // The normal geometry is the size to restore, even while the window is maximized or
        // minimized.
        const QRect r = normalGeometry();
        const int show = isMaximized() ? 3 : isMinimized() ? 2 : 1;
        // QRect::right() is left + width - 1, so 1 is added to store the edge just outside: left
        // 100 and width 400 give 499, stored as 500. The same holds for the bottom.
        sh_.settings.window_pos = {show, r.left(), r.top(), r.right() + 1, r.bottom() + 1};
        if (colour_)
            colour_->close_for_good();
        multi_close();
        // A failed write is reported but does not keep the window open.
        if (!write_settings())
            message("Error", platform_failure_text(ini_.failure));
    }
    canvas_->timer().stop();
    event->accept();
}
