/*
 * Collects the lines of a compile, shows them in a read-only text and steps through the errors
 * among them. Each line goes two ways: its characters wait in pending_ until flush() puts them
 * into the text, while model_ takes the line at once and may answer with a jump. Jumps from new
 * lines, stepping and mouse clicks all end in show_jump(), which selects the lines and hands the
 * source position to open_error_. The count and the buttons follow model_ through
 * update_controls(), and the window's place and the AutoClose box are written back into the
 * caller's settings.
 */
#include "lom_messages.h"
#include "platform/qt/screen_place.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace {
constexpr int EDGE = 8;  // the controls' distance from the window's edges
constexpr int ROW = 30;  // height of the bottom row of controls
constexpr int MIN_WIDTH = 400;
constexpr int LABEL_GAP = 12;  // between the count and Close
constexpr int AUTO_GAP = 16;   // between Close and the AutoClose box
}  // namespace

LomMessages::LomMessages(QWidget* owner, EditorSettings& settings,
                         std::function<void(const ErrorJump&)> open_error)
    : QDialog(owner), settings_(settings), open_error_(std::move(open_error))
{
    setObjectName("dialog6500");
    setWindowTitle("Compiler Messages");
    // Closing deletes the object, so a pointer to this window is dead once the close has been
    // carried out.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setMinimumSize(MIN_WIDTH, 300);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName("6510");
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Set after setReadOnly(), which puts interaction flags of its own in place.
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFont(QFont("DejaVu Sans Mono", 9));
    // Keys arrive at the edit itself but mouse events at its viewport, so eventFilter() has to
    // watch both.
    text_->installEventFilter(this);
    text_->viewport()->installEventFilter(this);
    up_ = new QPushButton("&Up", this);
    up_->setObjectName("6520");
    down_ = new QPushButton("&Down", this);
    down_->setObjectName("6530");
    label_ = new QLabel(this);
    label_->setObjectName("6540");
    close_ = new QPushButton("&Close", this);
    close_->setObjectName("6550");
    close_->setDefault(true);
    auto_ = new QCheckBox("&Autoclose if no error", this);
    auto_->setObjectName("6560");
    auto_->setChecked(settings_.auto_close != 0);
    // The focus goes back to the text after each click, because the single-key commands are only
    // caught there.
    connect(up_, &QPushButton::clicked, this, [this] {
        goto_error(-1, true);
        text_->setFocus();
    });
    connect(down_, &QPushButton::clicked, this, [this] {
        goto_error(1, true);
        text_->setFocus();
    });
    connect(close_, &QPushButton::clicked, this, [this] { close_window(); });
    connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
        settings_.auto_close = on ? 1 : 0;
        text_->setFocus();
    });
    for (QPushButton* b : {up_, down_, close_})
        b->adjustSize();
    up_->resize(56, up_->height());
    down_->resize(56, down_->height());
    auto_->adjustSize();
    const IdeGeometry g = ide_window_geometry(settings_.comp_msg_pos);
    // A stored size below 400 by 300 is raised to it. Until placed_ is set, remember_place()
    // stores nothing, so early move and resize events cannot overwrite the stored place.
    screen_place_window(this, {g.x, g.y, std::max(g.width, 400), std::max(g.height, 300)},
                        StoredCorner::INSIDE);
    placed_ = true;
    clear();
    text_->setFocus();
}

void LomMessages::clear()
{
    // A flush may still be queued from the old compile; it then finds pending_ empty or takes only
    // newer lines.
    model_ = MessagesModel();
    pending_.clear();
    text_->clear();
    update_controls();
}

void LomMessages::add_line(std::string_view text)
{
    QString t;
    t.reserve(qsizetype(text.size()));
    // Each byte becomes the character of the same number. Without the unsigned cast a byte such as
    // 0xE9 could be sign-extended to U+FFE9 where char is signed.
    for (char c : text)
        if (c != '\r')
            t += QChar(char16_t(static_cast<unsigned char>(c)));
    // Lines that arrive in a burst go into the text together when the event loop turns.
    pending_ += t;
    if (!flush_queued_) {
        flush_queued_ = true;
        QTimer::singleShot(0, this, [this] { flush(); });
    }
    ErrorJump j = messages_add_line(model_, text);
    // An error line without a jump still has to refresh the count; show_jump() does that itself.
    if (j.valid)
        show_jump(j);
    else if (text.substr(0, 9) == "--->ERROR")
        update_controls();  // the count
}

void LomMessages::flush()
{
    // Cleared before the early return, or no later line could queue a flush again. show_jump()
    // also calls this directly, so the timer may find nothing left.
    flush_queued_ = false;
    if (pending_.isEmpty())
        return;
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(pending_);
    pending_.clear();
    QScrollBar* bar = text_->verticalScrollBar();
    // The view follows the output only until the stepping through errors begins.
    if (!model_.navigating)
        bar->setValue(bar->maximum());
    update_controls();
}

void LomMessages::goto_error(int step, bool scroll)
{
    ErrorJump j = messages_goto_error(model_, step, scroll);
    update_controls();
    if (j.valid)
        show_jump(j);
}

void LomMessages::show_jump(const ErrorJump& j)
{
    // The jump's line numbers count lines that may still be in pending_, so they must be in the
    // text before the blocks are looked up.
    flush();
    QTextDocument* doc = text_->document();
    QTextBlock first = doc->findBlockByNumber(j.first_line);
    QTextBlock second = doc->findBlockByNumber(j.first_line + 1);
    if (first.isValid()) {
        QTextCursor c(first);
        QTextBlock last = second.isValid() ? second : first;
        // A block's length counts its separator, which the selection leaves out: a last line at
        // position 120 with length 31 gives an end of 150.
        c.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
        text_->setTextCursor(c);
        if (j.scroll)
            text_->verticalScrollBar()->setValue(std::max(j.first_line - 10, 0));
        // The selection ends at the end of a long line: the lines' starts stay in view.
        text_->horizontalScrollBar()->setValue(0);
    }
    update_controls();
    if (!j.file.empty() && j.source_line > 0 && open_error_)
        open_error_(j);
}

void LomMessages::update_controls()
{
    QString label = QString::fromStdString(messages_label(model_));
    // Compared before the label is set. Showing or hiding Up and Down needs no new layout, since
    // their room is reserved either way.
    bool relayout = label != label_->text();
    label_->setText(label);
    up_->setVisible(model_.navigating);
    down_->setVisible(model_.navigating);
    up_->setEnabled(messages_up_enabled(model_));
    down_->setEnabled(messages_down_enabled(model_));
    if (relayout)
        layout_controls();
}

void LomMessages::close_window()
{
    close();
}

// The text fills the window above a row of controls: Up, Down and the count at the left,
// Close centred under the text (but never over the count), the AutoClose box at its fixed
// distance right of Close. The window is never narrower than the row.
void LomMessages::layout_controls()
{
    int y = height() - EDGE - ROW + 4;
    up_->move(EDGE, y);
    down_->move(up_->x() + up_->width() + 4, y);
    // With both buttons 56 wide, Down starts at 8 + 56 + 4 = 68 and the count at 68 + 56 + 8 =
    // 132.
    int lx = down_->x() + down_->width() + 8;
    int label_w = label_->text().isEmpty() ? 0 : label_->sizeHint().width();
    int free_x = lx + label_w + (label_w ? LABEL_GAP : 0);
    int row_w = free_x + close_->width() + AUTO_GAP + auto_->width() + EDGE;
    if (int want = std::max(row_w, MIN_WIDTH); want != minimumWidth())
        setMinimumWidth(want);  // may widen the window
    // The size is read again because the new minimum may just have changed it. At a height of 300
    // the text ends at 262 and the controls start at 266.
    int w = width(), h = height();
    y = h - EDGE - ROW + 4;
    text_->setGeometry(EDGE, EDGE, w - 2 * EDGE, h - 2 * EDGE - ROW);
    up_->move(EDGE, y);
    down_->move(up_->x() + up_->width() + 4, y);
    // In a window 400 wide the text's centre is 200, so a Close of width 80 goes to 160; a count
    // that needs room up to 244 pushes it there.
    int cx = std::max(text_->x() + text_->width() / 2 - close_->width() / 2, free_x);
    close_->move(cx, y);
    label_->setGeometry(lx, y, std::max(label_w, 1), up_->height());
    auto_->move(cx + close_->width() + AUTO_GAP, y + (close_->height() - auto_->height()) / 2);
}

void LomMessages::remember_place()
{
    if (!placed_ || isMaximized() || isMinimized())
        return;
    QRect g = geometry();
    // The settings hold edges, not a size: left 100 and width 400 store 500. QRect::right() would
    // give one less.
    settings_.comp_msg_pos = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void LomMessages::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The layout comes first because it can widen the window, and the place stored should be the
    // final one.
    layout_controls();
    remember_place();
}

void LomMessages::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    remember_place();
}

void LomMessages::closeEvent(QCloseEvent* event)
{
    remember_place();
    QDialog::closeEvent(event);
}

bool LomMessages::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == text_ && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        bool errors = !model_.errors.empty();
        // Without errors the arrow keys keep their normal work in the text; D and U are swallowed
        // in either case.
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) && errors) {
            goto_error(k->key() == Qt::Key_Up ? -1 : 1, true);
            return true;
        }
        switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Space:
        case Qt::Key_C: close_window(); return true;
        case Qt::Key_A: auto_->setChecked(!auto_->isChecked()); return true;
        case Qt::Key_D:
            if (errors)
                goto_error(1, true);
            return true;
        case Qt::Key_U:
            if (errors)
                goto_error(-1, true);
            return true;
        default: break;
        }
    }
    if (watched == text_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        bool handled = QDialog::eventFilter(watched, event);
        // The press has already moved the caret, so its block number tells the line that was
        // clicked.
        ErrorJump j = messages_click(model_, text_->textCursor().blockNumber());
        if (j.valid)
            show_jump(j);
        return handled;
    }
    return QDialog::eventFilter(watched, event);
}
