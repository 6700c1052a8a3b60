#include "lom_document.h"

#include "lom_text.h"

#include <QCloseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

namespace {
// A text of more characters is loaded in slices: the first lines at once, then a slice per
// pass of the event loop (a slice of lines takes Qt some milliseconds to add).
constexpr qsizetype LOAD_AT_ONCE = 1 << 20;
constexpr qsizetype LOAD_SLICE = 1 << 16;
}  // namespace

LomDocument::LomDocument(const QString& title, QWidget* parent)
    : QMdiSubWindow(parent), title_(title)
{
    setAttribute(Qt::WA_DeleteOnClose);
    edit_ = new QPlainTextEdit;
    edit_->setObjectName("edit");
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setUndoRedoEnabled(true);
    edit_->document()->setUndoRedoEnabled(true);
    setWidget(edit_);
    connect(edit_->document(), &QTextDocument::modificationChanged, this,
            [this] { update_title(); });
    connect(edit_->document(), &QTextDocument::contentsChanged, this, [this] {
        if (changed)
            changed(this);
    });
    update_title();
}

void LomDocument::set_path(const std::string& path)
{
    path_ = path;
    title_ = QString::fromStdString(path);
    update_title();
}

void LomDocument::set_title(const QString& title)
{
    title_ = title;
    update_title();
}

bool LomDocument::modified() const
{
    return !loading() && edit_->document()->isModified();
}

void LomDocument::set_unmodified()
{
    edit_->document()->setModified(false);
    update_title();
}

void LomDocument::load_bytes(std::string_view bytes)
{
    if (loading())
        edit_->setReadOnly(read_only_);
    pending_.clear();
    QTextDocument* doc = edit_->document();
    doc->setUndoRedoEnabled(false);  // empties the history
    QString text = lom_text_from_bytes(bytes);
    // The first lines, up to a line break.
    qsizetype first = text.size();
    if (first > LOAD_AT_ONCE && (first = text.indexOf(QChar('\n'), LOAD_SLICE)) < 0)
        first = text.size();
    // A scroll bar that appears once the text is in narrows the view, and every change of
    // its width lays out all lines anew: it stands while the text is loaded.
    const Qt::ScrollBarPolicy bar = edit_->verticalScrollBarPolicy();
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setPlainText(first < text.size() ? text.left(first) : text);
    edit_->setVerticalScrollBarPolicy(bar);
    if (first < text.size()) {
        pending_ = std::move(text);
        pending_at_ = first;
        read_only_ = edit_->isReadOnly();
        edit_->setReadOnly(true);
        QTimer::singleShot(0, this, [this] { load_more(LOAD_SLICE); });
        update_title();
        return;
    }
    loaded();
}

void LomDocument::load_more(qsizetype chars)
{
    if (!loading())
        return;
    // The rest begins with the line break after the lines already in.
    qsizetype end = std::min(pending_.size(), pending_at_ + chars);
    if (end < pending_.size() && (end = pending_.indexOf(QChar('\n'), end)) < 0)
        end = pending_.size();
    QTextCursor at(edit_->document());
    at.movePosition(QTextCursor::End);
    at.insertText(QStringView(pending_).mid(pending_at_, end - pending_at_).toString());
    pending_at_ = end;
    if (pending_at_ < pending_.size()) {
        QTimer::singleShot(0, this, [this] { load_more(LOAD_SLICE); });
        return;
    }
    pending_.clear();
    edit_->setReadOnly(read_only_);
    loaded();
}

void LomDocument::loaded()
{
    QTextDocument* doc = edit_->document();
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    update_title();
}

void LomDocument::finish_loading()
{
    if (loading())
        load_more(pending_.size());
}

std::string LomDocument::bytes(bool* lossy)
{
    finish_loading();
    return lom_bytes_from_text(edit_->document()->toRawText(), lossy);
}

int LomDocument::show_state() const
{
    if (isMinimized())
        return 2;
    if (isMaximized())
        return 3;
    return 1;
}

void LomDocument::update_title()
{
    setWindowTitle(modified() ? title_ + " *" : title_);
}

void LomDocument::closeEvent(QCloseEvent* event)
{
    if (close_query && !close_query(this)) {
        event->ignore();
        return;
    }
    closed = true;
    QMdiSubWindow::closeEvent(event);
}

void LomDocument::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    if (!isMinimized() && !isMaximized())
        normal_rect_ = geometry();
}

void LomDocument::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (!isMinimized() && !isMaximized())
        normal_rect_ = geometry();
}
