/*
 * Builds the macro editor's main window and routes what reaches it: menu actions, dropped files,
 * messages from other programs and the request to close. Startup reads the settings and the family
 * table first, because a frame is made only when families exist. Menu actions carry a numeric id
 * into one dispatcher, which tries each menu's handler in turn and then refreshes the enabled
 * states. Those states are worked out afresh from the open documents, the compile target, the
 * clipboard flag and the recent lists. Closing stores the frame's place, writes the workspace,
 * closes the documents and saves the settings last.
 */
#include "lom_frame.h"

#include "applink/app_path.h"
#include "applink/app_window.h"
#include "lomeditor/core/ui_state.h"
#include "seriallink/port_discovery.h"
#include "common/qt/recent_menu.h"
#include "common/qt/status_parts.h"
#include "lomeditor/core/commands.h"
#include "lomeditor/core/doc_files.h"
#include "platform/path.h"
#include "platform/qt/screen_place.h"
#include "platform/process.h"
#include "proglink/qt/link_qt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTextCursor>

#include <filesystem>

std::unique_ptr<LomFrame> LomFrame::start(LomOptions options)
{
    // The program folder must be settled before the settings are read, since ide_settings_read
    // takes it as an argument. The slash is added here because the rest of the class expects
    // program_dir to end with one.
    if (options.program_dir.empty())
        options.program_dir = path_program_dir() + "/";
    if (options.settings_path.empty()) {
        const SettingsPlace place = path_settings_file("LomEditor.ini");
        options.settings_path = place.path;
        path_settings_say(place, "LomEditor");
    }
    IniFile ini;
    ini_load(ini, options.settings_path);
    EditorSettings settings = ide_settings_read(ini, options.program_dir);
    // The family table lies in the help folder, which is known only once the settings are read.
    std::vector<CompilerFamily> families = ide_read_families(settings.help_path + "commands.ini");
    // A table of one entry counts as naming no family, so at least two entries are needed to go
    // on. No frame exists yet, so the prompts are picked from the options here and the message has
    // no parent window.
    if (families.size() <= 1) {
        EditorPrompts& p = options.prompts ? *options.prompts : ide_dialog_prompts();
        p.message(nullptr, "Error", IDE_FATAL_NO_COMMANDS, IdeIcon::ERROR);
        return nullptr;
    }
    // The constructor is protected, which std::make_unique could not reach, so the frame is made
    // with new and handed over to the unique_ptr at once.
    return std::unique_ptr<LomFrame>(
        new LomFrame(std::move(options), std::move(settings), std::move(ini), std::move(families)));
}

// The members after options_ read from options_ and not from the parameter, which has been moved
// from by then. This relies on options_ being declared before prompts_, program_dir_ and
// settings_path_ in the class.
LomFrame::LomFrame(LomOptions options, EditorSettings settings, IniFile ini,
                   std::vector<CompilerFamily> families)
    : options_(std::move(options)),
      prompts_(options_.prompts ? options_.prompts : &ide_dialog_prompts()),
      program_dir_(options_.program_dir), settings_path_(options_.settings_path),
      ini_(std::move(ini)), settings_(std::move(settings)), families_(std::move(families))
{
    setObjectName("LomEditorWndClass");
    setWindowTitle(IDE_TITLE);
    // The order of these steps matters. The tools found here decide which menu items build_menus
    // makes, build_menus sets a least width on the area made by build_mdi, and place_frame needs
    // that width to be set. The final ide_update_ui needs the status bar, the actions and the
    // clipboard flag.
    take_settings();
    build_mdi();
    build_status_bar();
    build_menus();
    build_toolbar();
    build_popup();
    watch_clipboard();
    setAcceptDrops(true);
    place_frame();
    join_link();
    open_start_files();
    ide_update_ui();
}

// What the frame keeps of its settings and options: the help file, the colours, the search
// options, the tools that lie in the tool folder, the port look-up.
void LomFrame::take_settings()
{
    help_exists_ = std::filesystem::is_regular_file(settings_.help_path + "LomEditor.chm");
    lom_syntax_from_settings(syntax_, settings_);
    // The colouring refers to the frame's own table instead of a copy, so families_ must stay in
    // place as long as syntax_ is used.
    syntax_.families = &families_;
    find_ = ide_parse_find_option(settings_.find_option);
    for (const IdeTool& t : IDE_TOOLS) {
        std::string p = ide_tool_path(t, settings_.exe_path);
        // Tools without a path are left out of the map; build_menus and listed_command both take
        // presence in it as the sign that a tool can be started.
        if (!p.empty())
            tools_[t.command] = p;
    }
    port_lookup_ = options_.port_lookup;
    if (!port_lookup_)
        port_lookup_ = [](const std::string& name) {
            std::string text = name;
            return com_find_port_by_name(port_system_default(), text, PortNameCase::EXACT);
        };
}

// The documents' area; the active document's caret and help show in the status bar.
void LomFrame::build_mdi()
{
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("mdiclient");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    // Qt also sends this signal when no subwindow is active any more. The commands are then still
    // refreshed, while the caret and help display is skipped because active_document gives null.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] {
        ide_update_ui();
        if (LomDocument* d = active_document()) {
            show_caret_position(true);
            ide_show_command_help(d);
        }
    });
}

// Status bar: the command help, insert or overwrite, the caret's column and line.
void LomFrame::build_status_bar()
{
    status_ = new StatusParts({130, 70}, this);
    status_->setObjectName("status");
    setStatusBar(status_);
    status_->app_status_text(0, "Ready");
    // Matches overwrite_, which starts as false.
    status_->app_status_text(1, "Insert");
    // The caret position of long files and lines is shown whole.
    status_->fit_text(2, "99999 / 9999999");
}

// Whether the clipboard holds text is noted when it changes, not asked on every caret move.
void LomFrame::watch_clipboard()
{
    QClipboard* clip = QGuiApplication::clipboard();
    if (!clip)
        return;
    // The clipboard may offer no data at all, and empty text counts as none, so Paste is not
    // enabled for either.
    auto note = [this] {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        clipboard_text_ = data && data->hasText() && !data->text().isEmpty();
    };
    // The signal reports later changes only, so the present content is noted once by hand. The
    // connected lambda holds its own copy of note, as the local one ends with this function.
    note();
    connect(clip, &QClipboard::dataChanged, this, [this, note] {
        note();
        ide_update_ui();
    });
}

// Frame position and show state as stored.
void LomFrame::place_frame()
{
    // At least as large as the menus, tools and status bar take, never larger than the
    // screen, nor off it.
    if (const IdeGeometry g = ide_window_geometry(settings_.window_rect); g.valid) {
        screen_place_window(this, {g.x, g.y, g.width, g.height}, StoredCorner::INSIDE);
    } else {
        // Without a usable stored rectangle the frame starts at 900 by 650.
        resize(900, 650);
        screen_place_keep(this);
    }
    // The codes are those closeEvent stores: 3 maximized, 2 minimized, 1 normal. The state is set
    // after the size, so that the placed rectangle remains the one the frame returns to when
    // restored.
    if (settings_.window_show == 3)
        setWindowState(Qt::WindowMaximized);
    else if (settings_.window_show == 2)
        setWindowState(Qt::WindowMinimized);
}

// The program link: other programs find the editor by its class and title.
void LomFrame::join_link()
{
    link_ = options_.link ? options_.link : link_global();
    if (!link_)
        return;
    // The handler captures this, so the endpoint must not outlive the frame; the destructor
    // removes it. Without a link or an endpoint the editor runs on, with endpoint_ left at 0.
    endpoint_ = link_create(*link_, IDE_WINDOW_CLASS, IDE_TITLE,
                            [this](const LinkMessage& m) { return on_link(m); });
    if (endpoint_) {
        // Both objects have the frame as parent, so Qt deletes them with it and no further
        // ownership is kept.
        link_window_ = new LinkQtWindow(*link_, endpoint_, this);
        new LinkQtPump(*link_, this);
    }
}

// The documents and workspaces named on the command line.
void LomFrame::open_start_files()
{
    for (const std::string& a : options_.args) {
        // Relative names are resolved against the directory the editor was started in, not against
        // the program folder as the recent lists are.
        std::string full = ide_canonical_path(a, std::filesystem::current_path().string());
        if (ide_is_workspace(full))
            ide_workspace_read(full);
        else
            ide_doc_open(full, nullptr, settings_.child_show, 0);
    }
}

LomFrame::~LomFrame()
{
    // The windows below go with the frame: nothing of theirs may call back into it.
    QObject::disconnect(mdi_, nullptr, this, nullptr);
    // Qt deletes the child windows in the base class destructor, after the members of LomFrame are
    // gone. A callback fired from there would reach destroyed members, so the callbacks are
    // emptied while the frame is still whole.
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* d = dynamic_cast<LomDocument*>(w)) {
            d->close_query = nullptr;
            d->changed = nullptr;
        }
    if (link_ && endpoint_)
        link_destroy(*link_, endpoint_);
}

// Null for an id without a menu item, such as a tool that was not found, so callers must test the
// result.
QAction* LomFrame::action(int id) const
{
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

std::vector<LomDocument*> LomFrame::documents() const
{
    std::vector<LomDocument*> out;
    QList<QMdiSubWindow*> list = mdi_->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the stacking from the bottom up, so walking it backwards puts the front window
    // first. Documents marked closed are skipped even while the area still lists them.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (auto* d = dynamic_cast<LomDocument*>(*it); d && !d->closed)
            out.push_back(d);
    // The active window counts as the front one even before the stacking has caught up.
    if (LomDocument* a = active_document()) {
        // Only the active document moves; the others keep their order. With B, C, A in the list
        // and A active, the rotation gives A, B, C.
        auto pos = std::find(out.begin(), out.end(), a);
        if (pos != out.end())
            std::rotate(out.begin(), pos, pos + 1);
    }
    return out;
}

// Null when no subwindow is active, when the active one is not a document, or when it is already
// marked closed.
LomDocument* LomFrame::active_document() const
{
    auto* d = dynamic_cast<LomDocument*>(mdi_->activeSubWindow());
    return d && !d->closed ? d : nullptr;
}

QFont LomFrame::editor_font() const
{
    QFont f(QString::fromStdString(settings_.font.face));
    f.setStyleHint(QFont::Monospace);
    // Stored heights may be negative, and the sign is dropped: -13 gives 13 pixels. A height of 0
    // becomes 1, because Qt accepts only pixel sizes above zero.
    f.setPixelSize(std::max(std::abs(settings_.font.height), 1));
    f.setBold(settings_.font.bold != 0);
    f.setItalic(settings_.font.italic != 0);
    return f;
}

void LomFrame::build_menus()
{
    QMenu* menus[MENU_POPUP] = {};
    menus[MENU_FILE] = menuBar()->addMenu("&File");
    menus[MENU_EDIT] = menuBar()->addMenu("&Edit");
    menus[MENU_SEARCH] = menuBar()->addMenu("&Search");
    menus[MENU_COMPILE] = menuBar()->addMenu("&Compile");
    menus[MENU_WINDOW] = menuBar()->addMenu("&Window");
    window_menu_ = menus[MENU_WINDOW];
    connect(window_menu_, &QMenu::aboutToShow, this, [this] { window_menu_update(); });
    menus[MENU_HELP] = menuBar()->addMenu("&Help");
    bool workspace_placed = false;
    for (const IdeCommand& c : ide_menu_table()) {
        // Workspace rows belong to a submenu of File, which is created when the first such row
        // comes up, so the table's order decides where it stands in the File menu. For these rows
        // the menu chosen here is replaced below.
        QMenu* menu = menus[c.menu == MENU_WORKSPACE ? MENU_FILE : c.menu];
        if (c.menu == MENU_WORKSPACE) {
            if (!workspace_placed) {
                menus[MENU_WORKSPACE] = menus[MENU_FILE]->addMenu("&Workspace");
                workspace_placed = true;
            }
            menu = menus[MENU_WORKSPACE];
        }
        // An id of 0 stands for a separator. The two recent ids and CMD_TOOL_BITMAP are single
        // rows that each expand into a run of items.
        if (c.id == 0) {
            menu->addSeparator();
        } else if (c.id == CMD_RECENT_WS) {
            add_recent_items(menu, settings_.workspaces, recent_ws_items_);
        } else if (c.id == CMD_RECENT_FILE) {
            add_recent_items(menu, settings_.files, recent_file_items_);
        } else if (c.id == CMD_TOOL_BITMAP) {
            for (const IdeTool& t : IDE_TOOLS) {
                if (!tools_.count(t.command))
                    continue;  // a missing tool has no menu item
                QAction* a = menu->addAction(t.label);
                a->setObjectName(QString::number(t.command));
                a->setStatusTip(t.tip);
                connect(a, &QAction::triggered, this, [this, id = t.command] { ide_command(id); });
                actions_[t.command] = a;
            }
        } else {
            QAction* a = menu->addAction(c.label);
            a->setObjectName(QString::number(c.id));
            if (c.keys[0])
                a->setShortcut(QKeySequence(c.keys));
            a->setStatusTip(c.status);
            connect(a, &QAction::triggered, this, [this, id = c.id] { ide_command(id); });
            actions_[c.id] = a;
        }
    }
    // The recent items were added without text, so their labels and status tips are filled in
    // here.
    recent_menus_update();
    // The frame's least width shows every menu: its layout leaves the menu bar out of its
    // least size, and a narrower frame hides the last menus behind the bar's overflow arrow.
    // The documents' area spans the frame, so its least width sets the frame's.
    mdi_->setMinimumWidth(menuBar()->sizeHint().width());
}

// Makes one item per slot of the list, used or empty, with consecutive ids from first_id: slot 2
// gets first_id + 2. The number of items is fixed from then on, and recent_menus_update pairs item
// k with path k, so the list must not become shorter than its items.
void LomFrame::add_recent_items(QMenu* menu, RecentFiles& list, std::vector<QAction*>& items)
{
    for (size_t k = 0; k < list.paths.size(); ++k) {
        QAction* a = menu->addAction(QString());
        int id = list.first_id + int(k);
        a->setObjectName(QString::number(id));
        connect(a, &QAction::triggered, this, [this, id] { ide_command(id); });
        actions_[id] = a;
        items.push_back(a);
    }
}

void LomFrame::recent_menus_update()
{
    app_recent_menu_update(settings_.files, recent_file_items_);
    app_recent_menu_update(settings_.workspaces, recent_ws_items_);
    for (size_t k = 0; k < recent_file_items_.size(); ++k)
        recent_file_items_[k]->setStatusTip(
            settings_.files.paths[k].empty()
                ? QString()
                : "Load File: '" + QString::fromStdString(settings_.files.paths[k]) + "'");
    for (size_t k = 0; k < recent_ws_items_.size(); ++k)
        recent_ws_items_[k]->setStatusTip(
            settings_.workspaces.paths[k].empty()
                ? QString()
                : "Load Workspace: '" + QString::fromStdString(settings_.workspaces.paths[k]) +
                      "'");
}

// Gathers a snapshot of the editor's state and lets ide_command_enabled judge each command by it.
// It also has lasting effects: it remembers how the active document is shown and switches the
// command help when the compile target's family changes.
void LomFrame::ide_update_ui()
{
    std::vector<LomDocument*> docs = documents();
    LomDocument* active = active_document();
    IdeUiState st;
    st.documents = int(docs.size());
    for (LomDocument* d : docs)
        st.modified += d->modified() ? 1 : 0;
    // The target need not be the active document, so Compile can be available while another window
    // is in front.
    LomDocument* target = ide_compile_target();
    st.compile_target = target != nullptr;
    st.workspace = !workspace_path_.empty();
    st.help_file = help_exists_;
    if (active) {
        // Documents opened later take over this show state: 3 when the active one is maximized,
        // otherwise 1. With no active document the last value stays.
        settings_.child_show = active->isMaximized() ? 3 : 1;
        st.active = true;
        st.active_modified = active->modified();
        st.active_has_path = !active->path().empty();
        st.can_undo = active->edit()->document()->isUndoAvailable();
        st.selection = active->edit()->textCursor().hasSelection();
        st.clipboard_text = clipboard_text_;
    }
    // The command help follows the family of the document Compile acts on.
    if (target && target->family != help_.family) {
        load_command_help(target->family);
        ide_show_command_help(active);
    } else if (!target && shown_help_ != 0) {
        // The help text is cleared only if one was shown, so the "Ready" from the start survives
        // until then.
        status_->app_status_text(0, QString());
        shown_help_ = 0;
        shown_help_text_.clear();
    }
    // Beyond the general rule, a recent item is disabled while its slot is empty. The range tests
    // come first in each condition, since only they make the index valid: CMD_RECENT_FILE + 2
    // looks at paths[2], and an id outside the range must not index at all.
    for (auto& [id, a] : actions_)
        a->setEnabled(ide_command_enabled(id, st) &&
                      !(id >= CMD_RECENT_WS && id < CMD_RECENT_WS + IDE_RECENT_COUNT &&
                        settings_.workspaces.paths[size_t(id - CMD_RECENT_WS)].empty()) &&
                      !(id >= CMD_RECENT_FILE && id < CMD_RECENT_FILE + IDE_RECENT_COUNT &&
                        settings_.files.paths[size_t(id - CMD_RECENT_FILE)].empty()));
    // The popup's font item is set by the right click.
    for (auto& [id, a] : popup_actions_)
        if (id != CMD_EDITBOX_FONT)
            a->setEnabled(ide_command_enabled(id, st));
    // The tip names the file that Compile would act on, which matters when that is not the front
    // window.
    if (QAction* compile = action(CMD_COMPILE)) {
        QString tip = target ? QString("compile '%1'")
                                   .arg(QString::fromStdString(path_file_part(target->path())))
                             : QString(IDE_COMPILE_STATUS);
        compile->setStatusTip(tip);
        compile->setToolTip(tip);
    }
}

void LomFrame::ide_command(int id)
{
    // Every command sees the whole text of a document that is still being loaded.
    for (LomDocument* d : documents())
        d->finish_loading();
    LomDocument* doc = active_document();
    // The handlers are tried in turn and the first that knows the id ends the search; what none of
    // them knows goes to the lists. A handler claims its id even if there was no document to act
    // on. The refresh afterwards looks up the documents again, as the command may have closed doc.
    if (!file_command(id, doc) && !edit_command(id, doc) && !search_command(id, doc) &&
        !window_command(id))
        listed_command(id);
    ide_update_ui();
}

// The File menu with its Workspace menu. False for another command.
bool LomFrame::file_command(int id, LomDocument* doc)
{
    switch (id) {
    case CMD_NEW: ide_doc_new(); break;
    case CMD_OPEN: ide_doc_open_dialog(); break;
    case CMD_RELOAD:
        if (doc)
            ide_doc_reload(doc);
        break;
    case CMD_CLOSE:
        if (doc)
            doc->close();
        break;
    case CMD_CLOSE_ALL:
        // The workspace is forgotten only if the documents did close; after a refusal it stays
        // current.
        if (ide_close_all())
            workspace_path_.clear();
        break;
    case CMD_SAVE:
        // A document without a path has no file to write to, so Save turns into Save As.
        if (doc)
            doc->path().empty() ? ide_doc_save_as(doc) : ide_doc_save(doc);
        break;
    case CMD_SAVE_AS:
        if (doc)
            ide_doc_save_as(doc);
        break;
    case CMD_SAVE_ALL: ide_save_changed(CLOSE_SAVE_ALL); break;
    case CMD_PRINT:
        if (doc)
            ide_print(doc);
        break;
    case CMD_INFO:
        if (doc)
            ide_statistics();
        break;
    case CMD_WS_OPEN: ide_workspace_open_dialog(); break;
    case CMD_WS_SAVE_AS:
        if (doc)
            ide_workspace_save_as();
        break;
    case CMD_WS_CLOSE:
        // The documents are closed only once the workspace itself has agreed to close.
        if (ide_workspace_close())
            ide_close_all();
        break;
    case CMD_EXIT: close(); break;
    default: return false;
    }
    return true;
}

// The Edit menu and the documents' context menu. False for another command.
bool LomFrame::edit_command(int id, LomDocument* doc)
{
    switch (id) {
    case CMD_UNDO:
        if (doc)
            doc->edit()->undo();
        break;
    case CMD_CUT:
        if (doc)
            doc->edit()->cut();
        break;
    case CMD_COPY:
        if (doc)
            doc->edit()->copy();
        break;
    case CMD_PASTE:
        if (doc)
            doc->edit()->paste();
        break;
    case CMD_DELETE:
        // textCursor() returns a copy, but an edit through it changes the document itself. Without
        // a selection nothing is removed.
        if (doc)
            doc->edit()->textCursor().removeSelectedText();
        break;
    case CMD_DELETE_LINE:
        if (doc)
            delete_line(doc);
        break;
    case CMD_EDITBOX_FONT:
        if (doc)
            ide_select_editbox_font(doc);
        break;
    case CMD_LOWER:
    case CMD_UPPER:
        if (doc)
            change_case(doc, id == CMD_UPPER);
        break;
    case CMD_SELECT_ALL:
        if (doc)
            doc->edit()->selectAll();
        break;
    default: return false;
    }
    return true;
}

// The Search menu. False for another command.
bool LomFrame::search_command(int id, LomDocument* doc)
{
    switch (id) {
    case CMD_FIND:
        if (doc)
            ide_find_dialog();
        break;
    case CMD_FIND_NEXT:
    case CMD_FIND_PREV:
        if (doc) {
            // The direction goes through set_find_options and so replaces the earlier one, instead
            // of holding for this search alone. The message is left out when the search history
            // has no first entry, because then there was nothing to look for.
            FindOptions o = find_;
            o.direction = id == CMD_FIND_NEXT ? FIND_FORWARD : FIND_BACKWARD;
            set_find_options(o);
            if (!ide_find_next(this, doc) && !settings_.find[0].empty())
                prompts().message(this, "Information", "No more occurences of text found.",
                                  IdeIcon::INFORMATION);
        }
        break;
    case CMD_REPLACE:
        if (doc)
            ide_replace_dialog();
        break;
    case CMD_GOTO:
        if (doc)
            ide_goto_dialog();
        break;
    default: return false;
    }
    return true;
}

// The Compile, Window and Help menus. False for another command.
bool LomFrame::window_command(int id)
{
    switch (id) {
    case CMD_COMPILE: ide_compile(); break;
    case CMD_FONT: ide_editor_font(); break;
    case CMD_TILE_H: tile(true); break;
    case CMD_TILE_V: tile(false); break;
    case CMD_CASCADE: mdi_->cascadeSubWindows(); break;
    case CMD_ARRANGE: arrange_icons(); break;
    case CMD_HELP_EDITOR:
    case CMD_HELP_COMPILER: help(id); break;
    case CMD_ABOUT: prompts().about(this); break;
    default: return false;
    }
    return true;
}

// The items of the lists: recent workspaces, recent files and the tools.
void LomFrame::listed_command(int id)
{
    // These ids form ranges, so they are tested by bounds instead of in a switch. The offset from
    // the first id is the slot: CMD_RECENT_WS + 3 opens workspace slot 3. Stored paths are
    // resolved against the program folder, and an empty result does nothing.
    if (id >= CMD_RECENT_WS && id < CMD_RECENT_WS + IDE_RECENT_COUNT) {
        std::string p =
            recent_absolute(settings_.workspaces, size_t(id - CMD_RECENT_WS), program_dir_);
        if (!p.empty())
            ide_workspace_read(p);
    } else if (id >= CMD_RECENT_FILE && id < CMD_RECENT_FILE + IDE_RECENT_COUNT) {
        std::string p =
            recent_absolute(settings_.files, size_t(id - CMD_RECENT_FILE), program_dir_);
        if (!p.empty())
            ide_doc_open(p, nullptr, settings_.child_show, 0);
    } else if (tools_.count(id)) {
        start_tool(id);
    }
}

// The tools start without arguments in their own folder; the two terminals are brought to
// the front instead when one is running.
void LomFrame::start_tool(int id)
{
    auto it = tools_.find(id);
    if (it == tools_.end())
        return;
    const char* running = id == CMD_TOOL_PIXTERM    ? "REZ Uvorirar"
                          : id == CMD_TOOL_TERMINAL ? "Zolt Terminal"
                                                    : nullptr;
    // A running terminal is recognised by part of its window title. If there is no link, no such
    // window, or it cannot be brought to the front, a new one is started below.
    if (running && link_) {
        if (uint32_t w = app_find_window(*link_, LinkMatch::CONTAINS, running);
            w && app_bring_to_front(*link_, w))
            return;
    }
    const ProcStart started = id == CMD_TOOL_PIXTERM
                                  ? proc_start_console({it->second}, path_dir_part(it->second))
                                  : proc_start({it->second}, path_dir_part(it->second));
    if (!started.ok())  // Pixterm without a terminal emulator, a tool that is missing
        prompts().message(this, "Error: LomEditor",
                          QString::fromStdString(platform_failure_text(started.failure)),
                          IdeIcon::ERROR);
}

QString LomFrame::macro_filters() const
{
    return "LOM/Zolt/Gryfon/Wexo Makro Files (*.lmc *.lmi *.LMC *.LMI);;Font Files (*.fxt *.FXT);;"
           "Text Files (*.txt *.TXT);;All Files (*)";
}

void LomFrame::ide_drop_files(const QStringList& paths)
{
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        std::string p = it->toStdString();
        if (ide_is_workspace(p)) {
            // A dropped workspace is read like one named on the command line. A picture dropped
            // while no document is active has no effect.
            ide_workspace_read(p);
        } else if (ide_is_picture(p)) {
            // The picture's full path goes into the active document at its selection.
            if (LomDocument* d = active_document())
                d->edit()->textCursor().insertText(*it);
        } else {
            ide_doc_open(p, nullptr, settings_.child_show, 0);
        }
    }
    ide_update_ui();
}

void LomFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void LomFrame::dropEvent(QDropEvent* event)
{
    QStringList paths;
    // Only local files have a path that can be opened; web addresses dropped along with them are
    // passed over.
    for (const QUrl& u : event->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    event->acceptProposedAction();
    ide_drop_files(paths);
}

int32_t LomFrame::on_link(const LinkMessage& m)
{
    // The link window sees each message first, and what it handles goes no further.
    if (link_window_ && link_window_->control(m))
        return 0;
    // Answers 1 only for the port claimed by this editor. A claimed_port_ of 0 means none, so a
    // question about port 0 gets 0 and not a match.
    if (m.msg == PORT_MSG_CLAIM)
        return claimed_port_ != 0 && m.wparam == uint32_t(claimed_port_) ? 1 : 0;
    if (m.msg == PIPE_MSG_INSERT_LINES) {
        insert_lines(m.wparam, m.lparam);
        return 0;
    }
    PipeText text;
    // Texts are put together by texts_, which keeps its state between calls. Only a completed text
    // is passed on; a piece that was taken or refused ends here.
    switch (pipe_text_feed(texts_, m, text)) {
    case PipeFeed::TEXT: on_link_text(text); return 0;
    case PipeFeed::TAKEN:
    case PipeFeed::REFUSED: return 0;
    case PipeFeed::OTHER: break;
    }
    return 0;
}

void LomFrame::on_link_text(const PipeText& text)
{
    switch (text.code) {
    case PIPE_TEXT_DROP:
        // A drop list marked as cut is ignored as a whole, so no file is opened from an incomplete
        // list.
        if (!text.cut)
            ide_open_listed(text.text);
        break;
    case PIPE_TEXT_LINE:
        // These two lines, compared exactly, end the compile, the first as success and the second
        // as failure. Other lines go to the messages window and are lost if it is gone or hidden;
        // messages_ is a QPointer, so it turns null when the window is deleted.
        if (text.text == "R E A D Y" || text.text == "E R R O R")
            end_of_compile(text.text == "R E A D Y");
        else if (messages_ && messages_->isVisible())
            messages_->add_line(text.text);
        break;
    case PIPE_TEXT_NAME:
        base_name_ = text.text;  // the assembler takes bare names only
        break;
    default: break;
    }
}

void LomFrame::closeEvent(QCloseEvent* event)
{
    if (replacing_) {
        event->ignore();  // the documents are in use
        return;
    }
    // The frame's place, kept for WindowPos.
    settings_.window_show = isMaximized() ? 3 : isMinimized() ? 2 : 1;
    // The normal geometry is used so that a maximized or minimized frame stores the size it would
    // be restored to.
    QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
    // The right and bottom edges are computed by hand because QRect::right() is one less than left
    // plus width: left 100 and width 900 give 1000 here, but 999 there.
    settings_.window_rect = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    // The workspace must be written before ide_close_all, while its documents are still open. With
    // none open it is not written, so its file keeps the earlier content. If the closing is
    // refused, the frame stays and the settings are not written.
    if (!documents().empty()) {
        if (!workspace_path_.empty())
            ide_workspace_write(workspace_path_);
        if (!ide_close_all()) {
            event->ignore();
            return;
        }
    }
    write_settings();
    event->accept();
}

bool LomFrame::close_unasked()
{
    if (replacing_)
        return false;
    // The flag and the quiet prompts must be in place before close(), because Qt runs closeEvent
    // within that call and its questions and messages go through prompts_.
    unasked_ = true;
    prompts_ = &quiet_prompts_;
    close();
    return true;
}

bool LomFrame::write_settings()
{
    // The current settings are put into the same ini_ that was loaded at the start, which is then
    // saved to settings_path_. A failure is reported through prompts(), so close_unasked sends it
    // to the quiet prompts, and closeEvent goes on closing regardless.
    ide_settings_write(ini_, settings_, program_dir_);
    ini_.path = settings_path_;
    settings_written_ = ini_save(ini_);
    if (!settings_written_)
        prompts().message(this, "Error",
                          QString::fromStdString(platform_failure_text(ini_.failure)),
                          IdeIcon::ERROR);
    return settings_written_;
}
