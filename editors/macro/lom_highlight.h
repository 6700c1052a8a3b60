// Syntax colouring of the documents: a highlighter per document over the editor's one
// colour scheme and command-help table. Colours are formats of the display only: they never
// enter the text or its undo history.
#pragma once

#include "lomcore/command_help.h"
#include "lomcore/editor_settings.h"
#include "lomcore/syntax_spans.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <array>
#include <vector>

// What the colouring of every document follows: Syntaxon, the seven colours and effects,
// the loaded command help and the family table.
struct LomSyntax {
    bool on = true;
    std::array<QTextCharFormat, SYNTAX_SLOTS> formats;
    const CommandHelp* help = nullptr;
    const std::vector<CompilerFamily>* families = nullptr;
};

// The scheme of the `Syntax` settings.
void lom_syntax_from_settings(LomSyntax& syntax, const EditorSettings& settings);

class LomHighlighter : public QSyntaxHighlighter {
public:
    LomHighlighter(const LomSyntax& syntax, QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    const LomSyntax& syntax_;
    std::vector<SyntaxSpan> spans_;
};
