// The macro editor's frame window: the documents in an MDI area, the menus, the status bar,
// the settings and the program link.
#pragma once

#include "applink/pipe_msg.h"
#include "applink/pipe_text.h"
#include "lom_document.h"
#include "lom_highlight.h"
#include "lom_prompts.h"
#include "lom_prompts_quiet.h"
#include "lom_messages.h"
#include "lomeditor/core/compile_detect.h"
#include "lomeditor/core/editbox.h"
#include "lomeditor/core/editor_settings.h"
#include "lomeditor/core/families.h"
#include "lomeditor/core/caret_line.h"
#include "lomeditor/core/search_state.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QPointer>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QPrinter;
class QToolBar;
class SearchDialogBase;
class StatusParts;
struct ReplaceRun;
class LinkQtWindow;
struct Link;

constexpr const char* IDE_WINDOW_CLASS = "LomEditorWndClass";
constexpr const char* IDE_TITLE = "LomEditor";
constexpr const char* IDE_INSTANCE_KEY = "LomEditor";
constexpr const char* IDE_FATAL_NO_COMMANDS =
    "A fatal error has occured.\nFile command.ini not found";

struct LomOptions {
    std::vector<std::string> args;  // files named on the command line
    std::string program_dir;        // with a trailing '/' (empty: the executable's folder)
    std::string settings_path;      // LomEditor.ini (empty: beside the executable)
    Link* link = nullptr;           // the program link (null: the program's own; none if unusable)
    EditorPrompts* prompts = nullptr;  // null: the real dialogs
    IdePortLookup port_lookup;         // serial devices by name (null: the system's ports)
};

class LomFrame : public QMainWindow {
public:
    // The start: settings, the family table, the frame, the files of the command line. Null
    // when commands.ini names no family (after the fatal message; nothing is written).
    static std::unique_ptr<LomFrame> start(LomOptions options);
    ~LomFrame() override;

    // Documents, the active one first (the order of the Window menu's stacking).
    std::vector<LomDocument*> documents() const;
    LomDocument* active_document() const;
    QMdiArea* mdi() const { return mdi_; }
    StatusParts* status() const { return status_; }
    EditorSettings& settings() { return settings_; }
    const std::vector<CompilerFamily>& families() const { return families_; }
    QAction* action(int id) const;
    const std::string& workspace_path() const { return workspace_path_; }
    const std::string& program_dir() const { return program_dir_; }
    uint32_t link_handle() const { return endpoint_; }

    // The command dispatcher of menus, keys and the toolbar.
    void ide_command(int id);
    QToolBar* toolbar() const { return toolbar_; }
    QMenu* popup() const { return popup_; }

    // Compiling: the document Compile acts on (the first one in window order that has a
    // family and a path), the compile, the port it claims while it runs, its messages.
    LomDocument* ide_compile_target() const;
    void ide_compile();
    int claimed_port() const { return claimed_port_; }
    bool compile_running() const { return compile_waiting_; }
    LomMessages* messages() const { return messages_.data(); }
    // Opens the messages window, or brings it to the front and empties it.
    void ide_open_messages();
    const std::string& base_name() const { return base_name_; }

    // Document files.
    void ide_doc_open(const std::string& path, const IdeRect* rect = nullptr, int show = 0,
                      int line = 0);
    LomDocument* ide_doc_find(const std::string& path) const;
    void ide_open_listed(const std::string& text);
    LomDocument* ide_doc_new();
    void ide_doc_open_dialog();
    void ide_doc_reload(LomDocument* doc);
    bool ide_doc_save(LomDocument* doc);
    bool ide_doc_save_as(LomDocument* doc);
    bool ide_doc_close_query(LomDocument* doc);
    bool ide_close_all();
    bool ide_save_changed(int mode);
    void ide_goto_line_select(LomDocument* doc, int line);

    // Workspaces.
    void ide_workspace_read(const std::string& path);
    bool ide_workspace_write(const std::string& path);
    void ide_workspace_open_dialog();
    void ide_workspace_save_as();
    bool ide_workspace_close();

    // Printing: the print dialog, then print_document.
    void ide_print(LomDocument* doc);
    // Prints to a printer that is set up; false when the job failed or stopped.
    bool print_document(LomDocument* doc, QPrinter& printer);
    void ide_editor_font();

    // Dropped files, handled from the last to the first.
    void ide_drop_files(const QStringList& paths);

    // The recent lists changed: rewrite their menu items.
    void recent_menus_update();
    // Writes LomEditor.ini (also done when the frame closes); false when it failed.
    bool write_settings();
    // Closes the frame without a question, as the editor's end by a signal: a changed document
    // goes to its file, an untitled one cannot and is left; messages go to standard error.
    // False (nothing done) while a Replace All holds the documents.
    bool close_unasked();

    // Refreshes the counts and the enabled state of the commands.
    virtual void ide_update_ui();

    // Command help and colouring: the loaded table (the compile target's family), the help
    // of the caret's line in the status bar, the word F1 looks up.
    const CommandHelp& command_help() const { return help_; }
    void ide_show_command_help(LomDocument* doc);
    const std::string& help_keyword() const { return help_keyword_; }
    bool overwrite() const { return overwrite_; }

    // Search: the options and histories of LomEditor.ini, the dialogs, searching again.
    const FindOptions& find_options() const { return find_; }
    void ide_find_dialog();
    void ide_replace_dialog();
    void ide_goto_dialog();
    void ide_statistics();
    // Selects the next occurrence in the search direction; false when there is none.
    bool ide_find_next(QWidget* owner, LomDocument* doc, bool* wrapped = nullptr);

    // The double click: opens, edits or selects what the caret stands on; false when it is
    // left to the edit control (which then selects a word its own way).
    bool ide_open_under_caret(LomDocument* doc);
    // The font dialog for the WINFONT line the caret is on (face name at face_column); OK
    // writes the choice into the line.
    void ide_winfont_edit(LomDocument* doc, const std::string& line, size_t face_column);
    // "Select Font for EditBox": the font of the caret's FONT or WINFONT line becomes the
    // font the string editor draws with.
    void ide_select_editbox_font(LomDocument* doc);
    const EditboxFont& editbox_font() const { return editbox_font_; }

protected:
    LomFrame(LomOptions options, EditorSettings settings, IniFile ini,
             std::vector<CompilerFamily> families);
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    // Messages of the program link to the frame's endpoint.
    virtual int32_t on_link(const LinkMessage& m);
    // A complete text from the link.
    virtual void on_link_text(const PipeText& text);

    EditorPrompts& prompts() { return *prompts_; }
    // The frame's parts, made in this order at the start.
    void take_settings();
    void build_mdi();
    void build_status_bar();
    void watch_clipboard();
    void place_frame();
    void join_link();
    void open_start_files();
    // ide_command by menu: each says whether the command was its own.
    bool file_command(int id, LomDocument* doc);
    bool edit_command(int id, LomDocument* doc);
    bool search_command(int id, LomDocument* doc);
    bool window_command(int id);
    void listed_command(int id);
    LomDocument* new_child(const QString& title, const IdeRect* rect, int show);
    QFont editor_font() const;
    void build_menus();
    void add_recent_items(QMenu* menu, RecentFiles& list, std::vector<QAction*>& items);
    void start_tool(int id);
    QString macro_filters() const;
    void build_toolbar();
    void build_popup();
    void ide_popup_menu(LomDocument* doc, const QPoint& pos);
    void window_menu_update();
    void tile(bool horizontal);
    void arrange_icons();
    void help(int id);
    void delete_line(LomDocument* doc);
    void change_case(LomDocument* doc, bool upper);
    void update_family(LomDocument* doc, int from_block = 0, int to_block = -1);
    void family_after_change(LomDocument* doc, int position, int added);
    void show_caret_position(bool force = false);
    void load_command_help(int family);
    // The command table a document is coloured with: its family's, or without a family the
    // loaded one; colour_family gives it to the document's colouring.
    const CommandHelp& colour_table(int family);
    void colour_family(LomDocument* doc);
    void set_overwrite(bool on);
    void right_press(LomDocument* doc, const QPoint& pos);
    void set_find_options(const FindOptions& o);
    bool run_search_dialog(SearchDialogBase& dialog);
    QString search_selection(LomDocument* doc) const;
    void replace_all(LomDocument* doc, const QString& find, const QString& by);
    // Replace All without questions, in one undoable step.
    void replace_quietly(LomDocument* doc, const QString& find, const QString& by, ReplaceRun& run);
    void finish_replace(const ReplaceRun& run);
    void compile_ended(int run);
    void end_of_compile(bool ready);
    void insert_lines(uint32_t first, uint32_t last);
    void open_error(const ErrorJump& j);

    LomOptions options_;
    EditorPrompts* prompts_;
    std::string program_dir_;
    std::string settings_path_;
    IniFile ini_;
    EditorSettings settings_;
    std::vector<CompilerFamily> families_;
    std::map<int, std::string> tools_;  // command id -> executable (present tools only)
    bool help_exists_ = false;
    bool clipboard_text_ = false;

    QMdiArea* mdi_ = nullptr;
    StatusParts* status_ = nullptr;
    std::map<int, QAction*> actions_;
    std::vector<QAction*> recent_file_items_, recent_ws_items_;
    QMenu* window_menu_ = nullptr;
    std::vector<QAction*> window_items_;
    QToolBar* toolbar_ = nullptr;
    QMenu* popup_ = nullptr;  // the documents' context menu
    std::map<int, QAction*> popup_actions_;
    IdePortLookup port_lookup_;

    // The compile: the claimed port, the compiled document's folder (the compiler's working
    // directory, against which its file names are read), the run waiting for its end line.
    int claimed_port_ = 0;
    std::string compile_dir_;
    int compile_run_ = 0;
    bool compile_waiting_ = false;
    std::string base_name_;
    QPointer<LomMessages> messages_;

    // Colouring and command help.
    CommandHelp help_;
    std::map<int, CommandHelp> colour_tables_;  // by family, read on first use
    LomSyntax syntax_;
    int shown_help_ = 0;       // the help index part 0 of the status bar shows
    QString shown_help_text_;  // and its text (a new table or command can change it)
    std::string help_keyword_;
    bool overwrite_ = false;  // the editor's one insert/overwrite mode

    // The Editbox font (empty until a font line loads it) and the line that loaded it.
    std::unique_ptr<ImageList> editbox_list_ = std::make_unique<ImageList>();
    EditboxFont editbox_font_;
    QString editbox_title_;

    // Search state: options, the range of Replace (end -1: the document's end), the
    // selections the caret display saw last and before.
    FindOptions find_;
    int range_start_ = 0, range_end_ = -1;
    bool replacing_ = false;  // a Replace All is under way: the frame stays open
    std::pair<int, int> last_selection_{0, 0}, previous_selection_{0, 0};

    int untitled_counter_ = 1;
    int close_mode_ = CLOSE_CONFIRM;
    bool unasked_ = false;  // closing without a question (close_unasked)
    QuietPrompts quiet_prompts_;
    std::string workspace_path_;
    bool settings_written_ = false;

    Link* link_ = nullptr;
    uint32_t endpoint_ = 0;
    LinkQtWindow* link_window_ = nullptr;
    PipeTextAssembler texts_{IDE_TEXT_LIMIT};

public:
    // Longest text taken from one sender (a list of dropped files, a compiler line).
    static constexpr size_t IDE_TEXT_LIMIT = 65535;
};
