#include "lom_highlight.h"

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

LomHighlighter::LomHighlighter(const LomSyntax& syntax, QTextDocument* document)
    : QSyntaxHighlighter(document), syntax_(syntax)
{
}

void LomHighlighter::highlightBlock(const QString& text)
{
    if (!syntax_.on || !syntax_.help || !syntax_.families || text.isEmpty())
        return;
    // One byte per character: the document holds the file's bytes as U+0000..U+00FF; any
    // other character belongs to no class, like the bytes above 127.
    QByteArray bytes = text.toLatin1();
    ide_colour_spans(std::string_view(bytes.constData(), size_t(bytes.size())), *syntax_.help,
                     *syntax_.families, spans_);
    for (const SyntaxSpan& s : spans_)
        setFormat(int(s.start), int(s.length), syntax_.formats[s.slot]);
}
