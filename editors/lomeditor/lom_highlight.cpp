#include "lom_highlight.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextLayout>

namespace {
// A change of at most this many lines is coloured at once (typing, a paste); the lines of a
// larger one (a file loaded) are coloured as they come into view.
constexpr int COLOUR_AT_ONCE = 64;
constexpr const char* COLOURER_NAME = "colourer";
}  // namespace

void lom_syntax_from_settings(LomSyntax& syntax, const EditorSettings& settings)
{
    int on = 1;
    syntax.on = !ini_parse_int(settings.syntax_on, &on) || on != 0;
    const EditorSettings defaults;
    for (size_t k = 0; k < SYNTAX_SLOTS; ++k) {
        // The settings hold the slots in the order of the slot numbers.
        SyntaxColour c =
            ide_parse_syntax_colour(settings.syntax[k].value, defaults.syntax[k].value);
        QTextCharFormat f;
        f.setForeground(QColor(c.red, c.green, c.blue));
        f.setFontWeight(c.effects & 1 ? QFont::Bold : QFont::Normal);
        f.setFontItalic((c.effects & 2) != 0);
        f.setFontUnderline((c.effects & 4) != 0);
        syntax.formats[k] = f;
    }
}

LomColourer::LomColourer(const LomSyntax& syntax, QPlainTextEdit* edit)
    : QObject(edit), syntax_(syntax), edit_(edit)
{
    setObjectName(COLOURER_NAME);
    connect(
        edit->document(), &QTextDocument::contentsChange, this,
        [this](int position, int removed, int added) { text_changed(position, removed, added); });
    edit->viewport()->installEventFilter(this);
}

LomColourer* LomColourer::of(const QPlainTextEdit* edit)
{
    return static_cast<LomColourer*>(
        edit->findChild<QObject*>(COLOURER_NAME, Qt::FindDirectChildrenOnly));
}

void LomColourer::set_help(const CommandHelp* help, bool changed)
{
    if (help == help_ && !changed)
        return;
    help_ = help;
    ++generation_;  // every line waits for its colours again
    colour_visible();
}

void LomColourer::colour_visible()
{
    if (!help_)
        return;
    const int bottom = std::max(edit_->viewport()->height() - 1, 0);
    QTextBlock block = edit_->cursorForPosition(QPoint(0, 0)).block();
    const QTextBlock last = edit_->cursorForPosition(QPoint(0, bottom)).block();
    for (; block.isValid(); block = block.next()) {
        if (!coloured(block))
            colour(block);
        if (block == last)
            break;
    }
}

bool LomColourer::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint)
        colour_visible();
    return false;
}

void LomColourer::text_changed(int position, int removed, int added)
{
    if (!help_)
        return;
    QTextDocument* doc = edit_->document();
    QTextBlock block = doc->findBlock(position);
    // A change that runs to the end counts the document's closing separator too.
    const QTextBlock last = doc->findBlock(std::min(position + added, doc->characterCount() - 1));
    // A large change (a file loaded, a Replace All, its undo) may have changed any line that was
    // coloured before: every line waits for its colours again.
    if (last.blockNumber() - block.blockNumber() >= COLOUR_AT_ONCE) {
        ++generation_;
        return;
    }
    for (; block.isValid(); block = block.next()) {
        colour(block);
        if (block == last)
            break;
    }
}

void LomColourer::colour(QTextBlock block)
{
    QList<QTextLayout::FormatRange> ranges;
    const QString text = block.text();
    if (syntax_.on && syntax_.families && !text.isEmpty()) {
        // One byte per character: the document holds the file's bytes as U+0000..U+00FF; any
        // other character belongs to no class, like the bytes above 127.
        const QByteArray bytes = text.toLatin1();
        ide_colour_spans(std::string_view(bytes.constData(), size_t(bytes.size())), *help_,
                         *syntax_.families, spans_);
        for (const SyntaxSpan& s : spans_) {
            QTextLayout::FormatRange r;
            r.start = int(s.start);
            r.length = int(s.length);
            r.format = syntax_.formats[s.slot];
            ranges.append(r);
        }
    }
    block.setUserState(generation_);
    QTextLayout* layout = block.layout();
    if (layout->formats() == ranges)
        return;
    layout->setFormats(ranges);
    // The line is laid out again with its colours (the text and its history are untouched).
    edit_->document()->markContentsDirty(block.position(), block.length());
}
