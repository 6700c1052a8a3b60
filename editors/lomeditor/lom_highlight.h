// Syntax colouring of the documents. A line is coloured when it first comes into view and
// again when it changes, never all lines of a long document at once: opening a large file
// costs only the lines shown. Colours are formats of the display only (the lines' layouts):
// they never enter the text or its undo history.
//
// Each document colours with the command table of its own family; a document without a family
// line takes the table the editor has loaded (the compile target's).
#pragma once

#include "lomeditor/core/command_help.h"
#include "lomeditor/core/editor_settings.h"
#include "lomeditor/core/syntax_spans.h"

#include <QObject>
#include <QTextBlock>
#include <QTextCharFormat>
#include <array>
#include <vector>

class QPlainTextEdit;

// What the colouring of every document follows: Syntaxon, the seven colours and effects and
// the family table.
struct LomSyntax {
    bool on = true;
    std::array<QTextCharFormat, SYNTAX_SLOTS> formats;
    const std::vector<CompilerFamily>* families = nullptr;
};

// The scheme of the `Syntax` settings.
void lom_syntax_from_settings(LomSyntax& syntax, const EditorSettings& settings);

class LomColourer : public QObject {
public:
    // Colours the edit's document; a child of the edit.
    LomColourer(const LomSyntax& syntax, QPlainTextEdit* edit);
    // The colouring of an edit (null: none).
    static LomColourer* of(const QPlainTextEdit* edit);

    // The command table the document is coloured with (null: none yet). A different one, or
    // the same one whose contents changed (`changed`), colours every line anew.
    void set_help(const CommandHelp* help, bool changed = false);
    const CommandHelp* help() const { return help_; }
    // Colours the lines in view that are not coloured with the current table yet.
    void colour_visible();
    // Whether a line is coloured with the current table.
    bool coloured(const QTextBlock& block) const { return block.userState() == generation_; }

protected:
    // Before the document's text is painted, the lines about to show are coloured.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void text_changed(int position, int removed, int added);
    void colour(QTextBlock block);

    const LomSyntax& syntax_;
    QPlainTextEdit* edit_;
    const CommandHelp* help_ = nullptr;
    int generation_ = 0;  // a line's state once it is coloured with the current table
    std::vector<SyntaxSpan> spans_;
};
