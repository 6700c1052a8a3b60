// Classifying source lines and dispatching keyword lines through the build's keyword table.
#pragma once

#include <string_view>

#include "frontend/compile_context.h"
#include "frontend/compiler_profile.h"

// Processes ctx.line (just read): INFO lines, '#' display commands, character-code lines,
// string-constant definitions, statements (constant lines and keywords); any other line is
// a comment.
void compile_line(CompileContext& ctx);

// A statement line (it starts with a letter, '_', -- or ++); the cursor at its start.
void compile_statement(CompileContext& ctx);

// The first row of the table that matches: the word (or, for rows compared on the line, the
// line) agrees with the keyword without regard to case over the row's compare length, and
// the row is available for the selected module row. nullptr when none matches.
const KeywordEntry* keyword_find(std::span<const KeywordEntry> table, std::string_view word,
                                 std::string_view line, int module_row);

// True when the word (or, for rows compared on the line, the line) is the row's keyword: it
// begins with the keyword's first compare_len characters, is the whole keyword for rows
// that want it, and has a digit behind them for rows that want one.
bool keyword_matches(const KeywordEntry& entry, std::string_view word, std::string_view line);

// True when the row may be used with the selected module row (-1: none selected yet).
bool keyword_available(const KeywordEntry& entry, int module_row);

// Reads a keyword's value: the cursor moves to the end of the keyword, one separator is
// consumed and the expression behind it is evaluated. When the keyword ends the line,
// reports missing (or "missing parameter") and returns false.
bool keyword_parameter(CompileContext& ctx, int32_t& value, const char* missing = nullptr);

// Closes the open macro when the build has that step.
void dispatch_macro_close(CompileContext& ctx);
