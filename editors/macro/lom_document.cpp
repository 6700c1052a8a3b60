/*
 * Wraps a plain text editor in an MDI sub-window and keeps its title, modified mark and last
 * normal geometry. File bytes enter through load_bytes and leave through bytes, both converted by
 * the lom_text functions. Edits are reported through the changed callback, and a close must first
 * pass close_query.
 */
#include "lom_document.h"

#include "lom_text.h"

#include <QCloseEvent>
#include <QTextBlock>
#include <QTextDocument>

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
    // Fires during load_bytes too, since setPlainText changes the contents, so the callback can
    // run before the load has finished.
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
    return edit_->document()->isModified();
}

void LomDocument::set_unmodified()
{
    edit_->document()->setModified(false);
    update_title();
}

void LomDocument::load_bytes(std::string_view bytes)
{
    QTextDocument* doc = edit_->document();
    doc->setUndoRedoEnabled(false);  // empties the history
    // A scroll bar that appears once the text is in narrows the view, and every change of
    // its width lays out all lines anew: it stands while the text is loaded.
    const Qt::ScrollBarPolicy bar = edit_->verticalScrollBarPolicy();
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit_->setPlainText(lom_text_from_bytes(bytes));
    edit_->setVerticalScrollBarPolicy(bar);
    // Turned on only after the text is in, so undo cannot take back the load itself.
    doc->setUndoRedoEnabled(true);
    doc->setModified(false);
    update_title();
}

std::string LomDocument::bytes(bool* lossy) const
{
    // Raw text keeps U+00A0, which toPlainText would turn into a space, so byte 0xA0 survives a
    // save.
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
    // The mark is never stored in title_, so repeated updates cannot pile up stars.
    setWindowTitle(modified() ? title_ + " *" : title_);
}

void LomDocument::closeEvent(QCloseEvent* event)
{
    if (close_query && !close_query(this)) {
        event->ignore();
        return;
    }
    // Reached only when the close goes ahead; WA_DeleteOnClose then destroys this object, so
    // pointers to it go stale.
    closed = true;
    QMdiSubWindow::closeEvent(event);
}

void LomDocument::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    // Skipping both other states keeps the last normal rectangle.
    if (!isMinimized() && !isMaximized())
        normal_rect_ = geometry();
}

void LomDocument::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    if (!isMinimized() && !isMaximized())
        normal_rect_ = geometry();
}
