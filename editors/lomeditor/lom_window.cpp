// The frame's toolbar, Window menu, menu help, help commands and the small edit commands.
#include "lom_frame.h"

#include "common/qt/status_parts.h"
#include "lomeditor/core/commands.h"
#include "lomeditor/core/compile_detect.h"
#include "lomeditor/core/help_launch.h"
#include "platform/path.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QPainter>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTextBlock>
#include <QToolBar>

#include <filesystem>

namespace {

// The pictures of the compile and tool buttons: a letter on a coloured tile.
QIcon tile_icon(const QString& letter, QColor colour)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(colour.darker(150));
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, letter);
    return QIcon(pm);
}

QIcon compile_icon()
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 150, 0));
    p.setPen(QColor(0, 90, 0));
    const QPointF play[] = {{3, 2}, {14, 8}, {3, 14}};
    p.drawPolygon(play, 3);
    return QIcon(pm);
}

}  // namespace

void LomFrame::build_toolbar()
{
    toolbar_ = addToolBar("Toolbar");
    toolbar_->setObjectName("9500");
    toolbar_->setMovable(false);
    toolbar_->setIconSize(QSize(16, 16));
    QStyle* st = style();
    auto add = [&](int id, const QIcon& icon) {
        QAction* a = action(id);
        if (!a)
            return;
        a->setIcon(icon);
        a->setToolTip(a->statusTip());
        toolbar_->addAction(a);
    };
    add(CMD_NEW, st->standardIcon(QStyle::SP_FileIcon));
    add(CMD_OPEN, st->standardIcon(QStyle::SP_DialogOpenButton));
    add(CMD_SAVE, st->standardIcon(QStyle::SP_DialogSaveButton));
    add(CMD_PRINT, tile_icon("P", QColor(90, 90, 90)));
    toolbar_->addSeparator();
    add(CMD_CUT, tile_icon("X", QColor(150, 60, 60)));
    add(CMD_COPY, tile_icon("C", QColor(60, 90, 150)));
    add(CMD_PASTE, tile_icon("V", QColor(60, 120, 60)));
    toolbar_->addSeparator();
    add(CMD_FIND, tile_icon("F", QColor(120, 100, 40)));
    add(CMD_REPLACE, tile_icon("R", QColor(120, 100, 40)));
    add(CMD_UNDO, st->standardIcon(QStyle::SP_ArrowBack));
    if (!tools_.empty())
        toolbar_->addSeparator();
    add(CMD_TOOL_BITMAP, tile_icon("B", QColor(170, 80, 160)));
    add(CMD_TOOL_FONT, tile_icon("A", QColor(80, 80, 170)));
    add(CMD_TOOL_INSTRUMENT, tile_icon("I", QColor(200, 120, 0)));
    add(CMD_TOOL_HARDCOPY, tile_icon("H", QColor(0, 130, 130)));
    add(CMD_TOOL_PIXTERM, tile_icon("L", QColor(40, 40, 40)));
    add(CMD_TOOL_TERMINAL, tile_icon("T", QColor(0, 90, 170)));
    toolbar_->addSeparator();
    add(CMD_COMPILE, compile_icon());
}

// The documents' context menu: the edit commands and the Editbox font.
void LomFrame::build_popup()
{
    popup_ = new QMenu("PopUp", this);
    popup_->setObjectName("1020");
    const std::pair<int, const char*> items[] = {{CMD_UNDO, "&Undo"},
                                                 {CMD_CUT, "Cu&t"},
                                                 {CMD_COPY, "&Copy"},
                                                 {CMD_PASTE, "&Paste"},
                                                 {CMD_DELETE, "&Delete"},
                                                 {0, ""},
                                                 {CMD_LOWER, "Lowercase"},
                                                 {CMD_UPPER, "Uppercase"},
                                                 {0, ""},
                                                 {CMD_EDITBOX_FONT, "Select Font for EditBox"}};
    for (auto [id, label] : items) {
        if (id == 0) {
            popup_->addSeparator();
            continue;
        }
        QAction* a = popup_->addAction(label);
        a->setObjectName(QString::number(id));
        a->setStatusTip(QString::fromUtf8(ide_status_text(id).data()));
        connect(a, &QAction::triggered, this, [this, id = id] { ide_command(id); });
        popup_actions_[id] = a;
    }
}

void LomFrame::ide_popup_menu(LomDocument* doc, const QPoint& pos)
{
    mdi_->setActiveSubWindow(doc);
    ide_update_ui();
    // "Select Font for EditBox" serves the font lines only.
    popup_actions_[CMD_EDITBOX_FONT]->setEnabled(
        ide_is_font_line(doc->edit()->textCursor().block().text().toLatin1().toStdString()));
    popup_->popup(doc->edit()->mapToGlobal(pos));
}

// Ctrl+Y deletes the caret's line here; the edit control would take it as Redo. Insert
// switches between inserting and overwriting. A right click places the caret by the
// editor's rule before the context menu opens; a double click opens what the caret names.
bool LomFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        for (LomDocument* d : documents())
            if (d->edit()->viewport() == watched)
                right_press(d, static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (LomDocument* d : documents())
            if (d->edit()->viewport() == watched && ide_open_under_caret(d))
                return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Insert && (k->modifiers() & ~Qt::KeypadModifier) == 0) {
            set_overwrite(!overwrite_);
            return true;
        }
    }
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->key() == Qt::Key_Y &&
            (k->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier) {
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();  // the key goes to the edit control, and is handled below
                return true;
            }
            ide_command(CMD_DELETE_LINE);
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// Menu help: the status tip of the item under the mouse goes to part 0 of the status bar.
bool LomFrame::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        status_->app_status_text(0, tip);
        shown_help_ = 0;  // the next caret move shows the command help again
        shown_help_text_ = tip;
        return true;
    }
    return QMainWindow::event(event);
}

void LomFrame::window_menu_update()
{
    for (QAction* a : window_items_) {
        window_menu_->removeAction(a);
        a->deleteLater();
    }
    window_items_.clear();
    std::vector<LomDocument*> docs;
    for (QMdiSubWindow* w : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (auto* d = dynamic_cast<LomDocument*>(w); d && !d->closed)
            docs.push_back(d);
    if (docs.empty())
        return;
    window_items_.push_back(window_menu_->addSeparator());
    for (size_t i = 0; i < docs.size() && i < 9; ++i) {
        QAction* a =
            window_menu_->addAction(QString("&%1 %2").arg(i + 1).arg(docs[i]->windowTitle()));
        a->setObjectName(QString::number(CMD_WINDOW_FIRST + int(i)));
        a->setStatusTip(QString::fromUtf8(ide_status_text(CMD_WINDOW_FIRST).data()));
        a->setCheckable(true);
        a->setChecked(docs[i] == active_document());
        QPointer<LomDocument> target = docs[i];
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                mdi_->setActiveSubWindow(target);
        });
        window_items_.push_back(a);
    }
}

// Horizontal tiles lie one above the other across the whole width; vertical ones side by
// side over the whole height. Minimised windows keep their place.
void LomFrame::tile(bool horizontal)
{
    std::vector<LomDocument*> docs;
    for (LomDocument* d : documents())
        if (!d->isMinimized())
            docs.push_back(d);
    if (docs.empty())
        return;
    std::reverse(docs.begin(), docs.end());
    QRect area = mdi_->viewport()->rect();
    int n = int(docs.size());
    for (int i = 0; i < n; ++i) {
        LomDocument* d = docs[size_t(i)];
        d->showNormal();
        if (horizontal) {
            int h = area.height() / n;
            d->setGeometry(0, i * h, area.width(), i + 1 == n ? area.height() - i * h : h);
        } else {
            int w = area.width() / n;
            d->setGeometry(i * w, 0, i + 1 == n ? area.width() - i * w : w, area.height());
        }
    }
}

void LomFrame::arrange_icons()
{
    int x = 0;
    int bottom = mdi_->viewport()->height();
    for (LomDocument* d : documents()) {
        if (!d->isMinimized())
            continue;
        d->move(x, bottom - d->height());
        x += d->width();
    }
}

void LomFrame::help(int id)
{
    std::string file, keyword;
    if (id == CMD_HELP_EDITOR) {
        file = settings_.help_path + "LomEditor.chm";
    } else {
        LomDocument* target = ide_compile_target();
        if (!active_document() || !target)
            return;
        file = path_change_extension(
            settings_.help_path + families_[size_t(target->family)].help_file, ".chm");
        ide_show_command_help(active_document());
        keyword = help_keyword_;
    }
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        prompts().message(this, "LomEditor",
                          QString("No help installed:\n'%1'").arg(QString::fromStdString(file)),
                          IdeIcon::INFORMATION);
        return;
    }
    const QString word = QString::fromLatin1(keyword.data(), qsizetype(keyword.size()));
    // A viewer that was not told the keyword opens at its start: the keyword to look for is
    // shown instead.
    if (!prompts().open_help(this, QString::fromStdString(file), word) && !word.isEmpty()) {
        shown_help_text_ = QString::fromStdString(ide_help_keyword_text(keyword));
        shown_help_ = 0;  // the next caret move shows the command help again
        status_->app_status_text(0, shown_help_text_);
    }
}

void LomFrame::delete_line(LomDocument* doc)
{
    QTextCursor c = doc->edit()->textCursor();
    c.beginEditBlock();
    c.movePosition(QTextCursor::StartOfBlock);
    if (!c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.endEditBlock();
}

// Only the ASCII letters change case: the other bytes of a macro file stay as they are.
void LomFrame::change_case(LomDocument* doc, bool upper)
{
    QTextCursor c = doc->edit()->textCursor();
    if (!c.hasSelection())
        return;
    QString t = c.selectedText();
    for (QChar& ch : t) {
        char16_t u = ch.unicode();
        if (upper && u >= 'a' && u <= 'z')
            ch = QChar(char16_t(u - 32));
        else if (!upper && u >= 'A' && u <= 'Z')
            ch = QChar(char16_t(u + 32));
    }
    int a = c.anchor(), p = c.position();
    c.insertText(t);
    c.setPosition(a);
    c.setPosition(p, QTextCursor::KeepAnchor);
    doc->edit()->setTextCursor(c);
}

// The family line is looked for in the lines from from_block to to_block (-1: the end).
void LomFrame::update_family(LomDocument* doc, int from_block, int to_block)
{
    std::vector<std::string> lines;
    QTextDocument* text = doc->edit()->document();
    int family = 0;
    size_t at = 0;
    // Lines are read in batches, so a long document without a family line is not copied
    // whole at once.
    QTextBlock b = text->findBlockByNumber(from_block);
    while (b.isValid() && family == 0 && (to_block < 0 || b.blockNumber() <= to_block)) {
        lines.clear();
        int first = b.blockNumber();
        for (int i = 0; i < 256 && b.isValid() && (to_block < 0 || b.blockNumber() <= to_block);
             ++i, b = b.next())
            lines.push_back(b.text().left(int(IDE_FAMILY_CHARS)).toLatin1().toStdString());
        family = ide_detect_family(lines, families_, &at);
        if (family)
            doc->family_block = first + int(at);
    }
    doc->family = family;
    if (!family)
        doc->family_block = -1;
    colour_family(doc);
}

// After an edit only the lines it touched can change the family: below the family line
// nothing can; without one, only a touched line can become it.
void LomFrame::family_after_change(LomDocument* doc, int position, int added)
{
    QTextDocument* text = doc->edit()->document();
    int first = text->findBlock(position).blockNumber();
    if (doc->family > 0) {
        if (first > doc->family_block)
            return;
        update_family(doc);
        return;
    }
    int last = text->findBlock(position + std::max(added, 0)).blockNumber();
    update_family(doc, std::max(first, 0), last < 0 ? -1 : last);
}
