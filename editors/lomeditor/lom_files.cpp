// Document files and workspaces of the macro editor.
#include "lom_frame.h"

#include "lomeditor/core/doc_files.h"
#include "lomeditor/core/workspace.h"
#include "platform/file_io.h"
#include "platform/path.h"

#include <QMdiArea>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>

#include <filesystem>

namespace {
constexpr uint64_t IDE_FILE_LIMIT = uint64_t(1) << 31;  // the edit control's text limit
const char* LOAD_ERROR = "An error has occured while loading the file:\n'%1'";
const char* SAVE_ERROR =
    "An error has occured while saving a file.  Please validate you have access to the file.";
const char* WS_LOAD_ERROR =
    "An error has occured while loading a file.  Please validate you have access to the file.";
const char* CHANGED_QUESTION = "The text in '%1' has changed.\nWould you like to save it?";
const char* WS_FILTER = "LomEditor Workspace (*.lws *.LWS)";

// Reads a whole file into out. A directory, a missing file or a failed read gives false and leaves
// out untouched; the error_code overload keeps the file check from throwing.
bool read_file(const std::string& path, std::string& out)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::vector<uint8_t> bytes;
    if (!file_read_all(path, bytes, IDE_FILE_LIMIT))
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

QString q(const std::string& s)
{
    return QString::fromStdString(s);
}

// A document window opened without a rectangle: three quarters of the area each way, the
// n-th one a caption height lower and to the right of the one before, starting again at the
// corner where it would leave the area.
QRect default_child_rect(const QSize& area, int n, int step)
{
    // An area of 1200 by 800 with a step of 30 gives windows of 900 by 600, room 200 and 7 steps:
    // window 6 stands at 180, window 7 at 0 again. In an area smaller than the minimum size room
    // is negative, and the outer max leaves one step, so the offset is 0.
    const QSize size(std::max(area.width() * 3 / 4, 400), std::max(area.height() * 3 / 4, 250));
    const int room = std::min(area.width() - size.width(), area.height() - size.height());
    const int steps = std::max(1, room / std::max(1, step) + 1);
    const int offset = n % steps * step;
    return QRect(QPoint(offset, offset), size);
}

// Places a document window once its area has the size it is shown with (documents named on
// the command line are opened before the frame is shown and laid out).
class PlaceOnResize : public QObject {
public:
    // The area is the parent, so this helper goes with it if it has not removed itself before. It
    // keeps n_, the document's place in the cascade, as each resize computes the rectangle anew.
    PlaceOnResize(QMdiArea* area, QMdiSubWindow* doc, int n) : QObject(area), doc_(doc), n_(n)
    {
        area->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Resize)
            return false;
        // Seen before the area lays out its viewport: the new size less the area's frame.
        auto* area = static_cast<QMdiArea*>(watched);
        const int frame = 2 * area->frameWidth();
        const QSize inside = static_cast<QResizeEvent*>(event)->size() - QSize(frame, frame);
        // doc_ is a QPointer and turns null if the document is destroyed while waiting. A
        // maximised or minimised window keeps the geometry of that state.
        if (doc_ && !doc_->isMaximized() && !doc_->isMinimized())
            doc_->setGeometry(default_child_rect(inside, n_, step(doc_)));
        // The sizes the area passes through while the frame is laid out for its showing
        // count too; the first one of the shown frame is the last.
        if (!doc_ || area->window()->isVisible()) {
            // The filter is still running on this object, so it is deleted later from the event
            // loop and not here.
            area->removeEventFilter(this);
            deleteLater();
        }
        // False lets the area handle its own resize as usual.
        return false;
    }
    static int step(QWidget* w) { return w->style()->pixelMetric(QStyle::PM_TitleBarHeight); }

private:
    QPointer<QMdiSubWindow> doc_;
    int n_;
};
}  // namespace

// Builds a window, ties it to the frame and shows it, still without text or path; callers load
// those afterwards. A null or empty rect means a place in the cascade, and show takes the numbers
// of LomDocument::show_state().
LomDocument* LomFrame::new_child(const QString& title, const IdeRect* rect, int show)
{
    auto* doc = new LomDocument(title);
    doc->edit()->setFont(editor_font());
    doc->edit()->setOverwriteMode(overwrite_);
    new LomColourer(syntax_, doc->edit());
    colour_family(doc);
    // LomDocument::closeEvent asks this, so closing by the window's own button and by
    // ide_close_all follow the same rules.
    doc->close_query = [this](LomDocument* d) { return ide_doc_close_query(d); };
    doc->changed = [this](LomDocument*) { ide_update_ui(); };
    connect(
        doc->edit()->document(), &QTextDocument::contentsChange, this,
        [this, doc](int position, int, int added) { family_after_change(doc, position, added); });
    // Caret and selection changes in a background document must not overwrite what the frame shows
    // for the active one.
    auto follow = [this, doc] {
        if (doc == active_document()) {
            show_caret_position();
            ide_update_ui();
            ide_show_command_help(doc);
        }
    };
    connect(doc->edit(), &QPlainTextEdit::cursorPositionChanged, this, follow);
    doc->edit()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(doc->edit(), &QWidget::customContextMenuRequested, this,
            [this, doc](const QPoint& pos) { ide_popup_menu(doc, pos); });
    // In a Qt scroll area the keys arrive at the edit and the mouse events at its viewport, so the
    // frame's filter is needed on both.
    doc->edit()->installEventFilter(this);
    doc->edit()->viewport()->installEventFilter(this);
    connect(doc->edit(), &QPlainTextEdit::selectionChanged, this, follow);
    mdi_->addSubWindow(doc);
    if (rect && rect->right > rect->left && rect->bottom > rect->top)
        doc->setGeometry(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    else {
        // The new window is already in the area, so it is left out of the count: the first
        // document gets n = 0.
        const int n = int(documents().size()) - 1;
        // Before the area is shown its size is not final, and the placing waits for its resize
        // events.
        if (mdi_->isVisible())
            doc->setGeometry(
                default_child_rect(mdi_->viewport()->size(), n, PlaceOnResize::step(doc)));
        else
            new PlaceOnResize(mdi_, doc, n);
    }
    // The geometry is set before this, so a maximised or minimised window has a normal rectangle
    // to return to. Any other number shows it normally.
    if (show == 3)
        doc->showMaximized();
    else if (show == 2)
        doc->showMinimized();
    else
        doc->show();
    mdi_->setActiveSubWindow(doc);
    doc->edit()->setFocus();
    return doc;
}

LomDocument* LomFrame::ide_doc_find(const std::string& path) const
{
    // Stored paths are canonical, so the wanted one is brought to the same form before comparing.
    // Untitled documents have an empty path and are never a match.
    std::string want = ide_canonical_path(path, "/");
    for (LomDocument* d : documents())
        if (!d->path().empty() && d->path() == want)
            return d;
    return nullptr;
}

// Opens a file, or brings its window to the front if it is already open. line counts from 1, and 0
// leaves the caret alone. A rect marks a document restored from a workspace, which stays out of
// the recent files.
void LomFrame::ide_doc_open(const std::string& path_in, const IdeRect* rect, int show, int line)
{
    std::string path = ide_canonical_path(path_in, std::filesystem::current_path().string());
    // An open document is not read again, so its unsaved changes stay; rect and show are not
    // applied to it.
    if (LomDocument* d = ide_doc_find(path)) {
        mdi_->setActiveSubWindow(d);
        if (!rect && app_recent_add(settings_.files, path, program_dir_))
            recent_menus_update();
        if (line > 0)
            ide_goto_line_select(d, line - 1);
        return;
    }
    // Read before a window is made, so a failure leaves no empty window behind.
    std::string bytes;
    if (!read_file(path, bytes)) {
        prompts().message(this, "Error: LomEditor", QString(LOAD_ERROR).arg(q(path_in)),
                          IdeIcon::ERROR);
        return;
    }
    LomDocument* d = new_child(q(path), rect, show);
    d->load_bytes(bytes);
    d->set_path(path);
    update_family(d);
    if (!rect && app_recent_add(settings_.files, path, program_dir_))
        recent_menus_update();
    // Has to come after the loading. The jump brings in the rest of a long text first, as the line
    // may not be there yet.
    if (line > 0)
        ide_goto_line_select(d, line - 1);
    ide_update_ui();
    ide_show_command_help(active_document());
}

void LomFrame::ide_open_listed(const std::string& text)
{
    // Names are taken in order. A workspace closes the documents open at that moment, including
    // those opened by names before it.
    for (const std::string& name : ide_split_listed(text)) {
        if (ide_is_workspace(name))
            ide_workspace_read(name);
        else
            ide_doc_open(name, nullptr, settings_.child_show, 0);
    }
}

LomDocument* LomFrame::ide_doc_new()
{
    // The document keeps an empty path, which later sends its closing to Save As and keeps it out
    // of workspaces and ide_save_changed.
    LomDocument* d =
        new_child(QString("Untitled%1").arg(untitled_counter_++), nullptr, settings_.child_show);
    ide_update_ui();
    return d;
}

void LomFrame::ide_doc_open_dialog()
{
    QStringList files = prompts().open_files(this, "Open File...", macro_filters(),
                                             q(settings_.last_data_path), true);
    if (files.isEmpty())
        return;
    settings_.last_data_path = path_dir_part(files.front().toStdString());
    for (const QString& f : files)
        ide_doc_open(f.toStdString(), nullptr, settings_.child_show, 0);
}

void LomFrame::ide_doc_reload(LomDocument* doc)
{
    if (doc->path().empty())
        return;
    // A document still loading counts as unmodified, so reloading it asks nothing and starts the
    // load afresh.
    if (doc->modified()) {
        QString name = q(ide_doc_display_name(doc->path(), doc->windowTitle().toStdString()));
        QString text =
            QString("The text in '%1' has changed.\nWould you like to reload the old version ?")
                .arg(name);
        if (prompts().ask(doc, "Reload File", text, false) != IdeAnswer::YES)
            return;
    }
    // The file is read before the text is touched; if that fails, the document stays as it is.
    std::string bytes;
    if (!read_file(doc->path(), bytes))
        return;
    doc->load_bytes(bytes);
    doc->set_path(doc->path());
    update_family(doc);
    ide_update_ui();
}

bool LomFrame::ide_doc_save(LomDocument* doc)
{
    // An untitled document has nowhere to go; callers use ide_doc_save_as for it.
    if (doc->path().empty())
        return false;
    // bytes() first completes a load in progress, so a long text is not written back cut short.
    std::string bytes = doc->bytes();
    if (!file_write_replace(
            doc->path(), std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
        prompts().message(doc, "Error", SAVE_ERROR, IdeIcon::ERROR);
        return false;  // the document stays modified
    }
    // Cleared only after the write has succeeded, and from then on undo measures "modified"
    // against this state.
    doc->set_unmodified();
    doc->set_path(doc->path());
    ide_update_ui();
    return true;
}

bool LomFrame::ide_doc_save_as(LomDocument* doc)
{
    QString name = q(ide_doc_display_name(doc->path(), doc->windowTitle().toStdString()));
    std::string dir = doc->path().empty() ? settings_.last_data_path : path_dir_part(doc->path());
    QString chosen = prompts().save_file(doc, QString("Save '%1' as...").arg(name), macro_filters(),
                                         q(dir), "lmc");
    if (chosen.isEmpty())
        return false;
    std::string path =
        ide_canonical_path(chosen.toStdString(), std::filesystem::current_path().string());
    std::string old_path = doc->path();
    // The title is kept apart from the path because set_path overwrites it: an untitled document
    // has an empty path but a title such as "Untitled3".
    QString old_title = doc->title();
    // ide_doc_save writes to the document's own path, so the new path must be set before the call.
    doc->set_path(path);
    if (app_recent_add(settings_.files, path, program_dir_))
        recent_menus_update();
    settings_.last_data_path = path_dir_part(path);
    if (ide_doc_save(doc))
        return true;
    // A failed save leaves the document where it was.
    doc->set_path(old_path);
    doc->set_title(old_title);
    return false;
}

// Decides whether a document may close; false keeps its window open. Unmodified documents, and
// those still loading, close without a question.
bool LomFrame::ide_doc_close_query(LomDocument* doc)
{
    if (!doc->modified())
        return true;
    if (unasked_) {
        // Nobody to ask: the changes go where Save puts them without a question, or are lost.
        if (doc->path().empty())
            prompts().message(
                doc, "LomEditor",
                QString("'%1' has no file: its changes are lost")
                    .arg(q(ide_doc_display_name(doc->path(), doc->windowTitle().toStdString()))),
                IdeIcon::WARNING);
        else
            ide_doc_save(doc);
        return true;
    }
    // CLOSE_CONFIRM outside ide_close_all, which sets another mode while it closes the documents.
    // A mode that is neither forget nor confirm goes straight to saving.
    int mode = close_mode_;
    if (mode == CLOSE_FORGET)
        return true;
    if (mode == CLOSE_CONFIRM) {
        QString name = q(ide_doc_display_name(doc->path(), doc->windowTitle().toStdString()));
        IdeAnswer a = prompts().ask(doc, "LomEditor", QString(CHANGED_QUESTION).arg(name), true);
        if (a == IdeAnswer::CANCEL)
            return false;
        if (a == IdeAnswer::NO)
            return true;
    }
    // A cancelled Save As or a failed write gives false, so the window stays open with its
    // changes.
    return doc->path().empty() ? ide_doc_save_as(doc) : ide_doc_save(doc);
}

// Closes the documents one after another and stops at the first that stays open; those before it
// are already closed. With more than one changed document the user is asked once for all of them,
// otherwise ide_doc_close_query asks.
bool LomFrame::ide_close_all()
{
    int choice = CLOSE_CONFIRM;
    std::vector<LomDocument*> docs = documents();
    if (!unasked_ &&
        std::count_if(docs.begin(), docs.end(), [](LomDocument* d) { return d->modified(); }) > 1)
        choice = prompts().changed_documents(this);
    if (choice == CLOSE_CANCEL)
        return false;
    // close() reaches ide_doc_close_query through the close event, which has no room for an
    // argument, so the choice travels in close_mode_. It must be reset below, or a later single
    // close would skip its question.
    close_mode_ = choice;
    bool all = true;
    for (LomDocument* d : docs) {
        d->close();
        // Reading the flag after close() works because WA_DeleteOnClose deletes the window later,
        // from the event loop.
        if (!d->closed) {
            all = false;
            break;
        }
    }
    close_mode_ = CLOSE_CONFIRM;
    ide_update_ui();
    return all;
}

// Saves changed documents that have a path and leaves the windows open. True means the caller may
// go on, also when the user chose to save nothing; false means a cancel or a failed write, with
// earlier documents already saved.
bool LomFrame::ide_save_changed(int mode)
{
    std::vector<LomDocument*> docs = documents();
    if (mode == CLOSE_CONFIRM &&
        std::count_if(docs.begin(), docs.end(), [](LomDocument* d) { return d->modified(); }) > 1)
        mode = prompts().changed_documents(this);
    if (mode == CLOSE_FORGET)
        return true;
    if (mode == CLOSE_CANCEL)
        return false;
    for (LomDocument* d : docs) {
        if (!d->modified() || d->path().empty())
            continue;
        if (mode == CLOSE_CONFIRM) {
            QString name = q(ide_doc_display_name(d->path(), d->windowTitle().toStdString()));
            IdeAnswer a = prompts().ask(d, "LomEditor", QString(CHANGED_QUESTION).arg(name), true);
            if (a == IdeAnswer::CANCEL)
                return false;
            // No skips just this document, while Cancel above stops the whole run.
            if (a == IdeAnswer::NO)
                continue;
        }
        if (!ide_doc_save(d))
            return false;
    }
    return true;
}

// Selects a line counted from 0 and scrolls to it. Negative numbers become 0, and a line past the
// end changes nothing.
void LomFrame::ide_goto_line_select(LomDocument* doc, int line)
{
    // Without this a line in the part not yet loaded would not be found.
    doc->finish_loading();
    QTextBlock block = doc->edit()->document()->findBlockByNumber(std::max(line, 0));
    if (!block.isValid())
        return;
    QTextCursor c(block);
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    doc->edit()->setTextCursor(c);
    // The line stands ten lines below the top when the text allows.
    QScrollBar* bar = doc->edit()->verticalScrollBar();
    bar->setValue(std::max(line - 10, 0));
}

void LomFrame::ide_workspace_read(const std::string& path_in)
{
    std::string path = ide_canonical_path(path_in, std::filesystem::current_path().string());
    // The current workspace is written while its documents are still open; after ide_close_all
    // there would be none to record.
    if (!workspace_path_.empty())
        ide_workspace_write(workspace_path_);
    // One document kept open by the user ends the switch before the new file is read.
    if (!documents().empty() && !ide_close_all())
        return;
    std::string bytes;
    if (!read_file(path, bytes)) {
        prompts().message(this, "Error", WS_LOAD_ERROR, IdeIcon::ERROR);
        return;
    }
    if (bytes.empty())
        return;
    workspace_path_ = path;
    if (app_recent_add(settings_.workspaces, path, program_dir_))
        recent_menus_update();
    for (const WorkspaceEntry& e : ws_parse(bytes, ws_folder_of(path))) {
        // Giving a rect keeps these documents out of the recent files. It lives for one pass of
        // the loop, which is enough as new_child applies it at once.
        IdeRect r{e.left, e.top, e.right, e.bottom};
        ide_doc_open(e.path, &r, e.show, 0);
    }
    ide_update_ui();
}

// Stores place, show state and path of the documents that have a file. With no documents open it
// writes nothing, so an existing workspace file keeps its entries.
bool LomFrame::ide_workspace_write(const std::string& path)
{
    std::vector<LomDocument*> docs = documents();
    if (docs.empty())
        return false;
    std::vector<WorkspaceEntry> entries;
    for (LomDocument* d : docs) {
        if (d->path().empty())
            continue;
        // The normal rectangle is stored even for a minimised or maximised window, so it can be
        // restored later; the current geometry stands in when none was recorded.
        QRect r = d->normal_rect().isValid() ? d->normal_rect() : d->geometry();
        // Right and bottom lie one past the last pixel, unlike QRect::right(): left 10 and width
        // 400 give 410, and new_child gets 400 back by subtracting.
        entries.push_back({d->show_state(), r.left(), r.top(), r.left() + r.width(),
                           r.top() + r.height(), d->path()});
    }
    std::string bytes = ws_format(entries, ws_folder_of(path));
    if (!file_write_replace(
            path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
        prompts().message(this, "Error", SAVE_ERROR, IdeIcon::ERROR);
        return false;
    }
    // Taken over only after a successful write, so a failed Save As keeps the former workspace
    // current.
    workspace_path_ = path;
    return true;
}

void LomFrame::ide_workspace_open_dialog()
{
    QStringList files =
        prompts().open_files(this, "Open Workspace", WS_FILTER, q(settings_.last_data_path), false);
    if (files.isEmpty())
        return;
    settings_.last_data_path = path_dir_part(files.front().toStdString());
    ide_workspace_read(files.front().toStdString());
}

void LomFrame::ide_workspace_save_as()
{
    LomDocument* doc = active_document();
    // The active document's folder is offered first; an untitled one, or none, falls back to the
    // last used folder.
    std::string dir =
        doc && !doc->path().empty() ? path_dir_part(doc->path()) : settings_.last_data_path;
    QString chosen = prompts().save_file(this, "Save Workspace as...", WS_FILTER, q(dir), "lws");
    if (chosen.isEmpty())
        return;
    std::string path =
        ide_canonical_path(chosen.toStdString(), std::filesystem::current_path().string());
    settings_.last_data_path = path_dir_part(path);
    if (app_recent_add(settings_.workspaces, path, program_dir_))
        recent_menus_update();
    ide_workspace_write(path);
    ide_update_ui();
}

// Ends the workspace but closes no documents. Cancel returns false and keeps it current; Yes and
// No both go on.
bool LomFrame::ide_workspace_close()
{
    IdeAnswer a = prompts().ask(
        this, "LomEditor",
        QString("Would you like to save workspace\n '%1'").arg(q(workspace_path_)), true);
    if (a == IdeAnswer::CANCEL)
        return false;
    if (a == IdeAnswer::YES)
        ide_workspace_write(workspace_path_);
    // With the path empty, a later ide_workspace_read does not write this workspace again.
    workspace_path_.clear();
    return true;
}
