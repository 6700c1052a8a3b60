// The macro language's integer expressions: the evaluator that reads one expression at the
// source cursor, the built-in functions and string-constant references.
//
// Arithmetic is 32-bit two's complement and wraps; division truncates toward zero. Every
// input has a defined result: a divisor 0 is reported and replaced, shift counts are taken
// mod 32, and out-of-range conversions give -2147483648.
#pragma once

#include "imaging/fonts/font_text.h"
#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "frontend/expr_build.h"
#include "frontend/expr_extent.h"
#include "frontend/expr_random.h"
#include "frontend/expr_tables.h"

// The reading position in the current source line. The text ends at the line's end or its
// first zero byte; reading past it gives 0.
struct ExprCursor {
    std::string_view line;
    size_t pos = 0;

    char peek(size_t ahead = 0) const
    {
        return pos + ahead < line.size() ? line[pos + ahead] : '\0';
    }
    bool at_end() const { return pos >= line.size(); }
    std::string_view rest() const
    {
        return pos < line.size() ? line.substr(pos) : std::string_view{};
    }
};

// Everything the evaluator reads and changes for one compile.
struct ExprState {
    const ExprBuild* build = nullptr;  // the dialect (expr_state_init)
    ConstantTable constants;
    StringTable strings;
    CodeTable codes;
    RandomState random;
    ExprCursor cursor;
    // A counted compile error (the caller adds file and line). Unset: errors are dropped.
    std::function<void(const std::string&)> report;
    // Stored pictures and fonts; nullptr: none exist yet (every extent is not available).
    ExprResources* resources = nullptr;
    bool page_suffix = false;  // a '[' may follow an expression (page numbers)
    int32_t current_page = 0;  // page for extent functions called without one
    std::string_view markup;   // characters a measured text counts as nothing
    int depth = 0;             // nesting of the expression being read
};

// Sets up the state of a new compile for the dialect (markup its own): "A".."Z" defined, no string
// constants, code tables the identity with table 1 selected, the generator seeded from the clock.
void expr_state_init(ExprState& state, const ExprBuild& build);

// Points the cursor at a new line (cut at its first zero byte), position 0.
void expr_set_line(ExprState& state, std::string_view line);

// Reports one compile error through state.report.
void expr_report(ExprState& state, const std::string& message);

inline bool expr_is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool expr_is_name_start(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
inline bool expr_is_name_char(char c)
{
    return expr_is_name_start(c) || (c >= '0' && c <= '9');
}

// Moves the cursor n characters on, then past blanks.
inline void expr_skip_blanks(ExprState& state, size_t n = 0)
{
    ExprCursor& c = state.cursor;
    c.pos = std::min(c.pos + n, c.line.size());
    while (c.pos < c.line.size() && expr_is_blank(c.line[c.pos]))
        ++c.pos;
}

// Skips blanks and reads the name characters at the cursor (possibly none).
std::string expr_read_name(ExprState& state);

// The value of a constant; 0 and "Constant "%s" not defined !" when there is none.
int32_t expr_get_constant(ExprState& state, std::string_view name);

// NAME op= value: the new value, stored in every case (so an undefined name becomes defined).
int32_t expr_compound_assign(ExprState& state, std::string_view name, int32_t value, char op);

// The expression at the cursor; the cursor ends behind it and the blanks that follow.
int32_t evaluate_expression(ExprState& state);

// evaluate_expression, then "missing opening bracket '('" when a ')' follows (left there).
// The entry for keyword parameters, constant lines, INFO and display-command parameters.
int32_t evaluate_parameter(ExprState& state);

// Consumes ')' and the blanks behind it; otherwise reports the build's missing-bracket
// message, consumes nothing and returns false.
bool expect_close_bracket(ExprState& state);

// A built-in function of the build by name (case ignored), with its arguments.
int32_t call_function(ExprState& state, std::string_view name, std::span<const int32_t> args);

// After the '!' at the cursor, reads a name into name: 1 when a '!' ends it (consumed), 2
// when '(' follows (not consumed), 0 otherwise.
int strconst_scan_name(ExprState& state, std::string& name);

// Reads "!NAME!" at the cursor: the string constant's index, or -1 and
// "string-constant !%s! not defined !".
int strconst_index(ExprState& state);

// Reads one reference at the cursor ('!' NAME '!' or '!' FN '(' value ',' width ')' '!')
// and sets out to its text (at most 511 bytes; a !NAME! text through the selected code table
// while translation is on). False after an error (out empty).
bool strconst_expand(ExprState& state, std::string& out);

// The text of !STR/HEXSTR/BINSTR(value,width)!: kind 'S' decimal, 'H' upper-case hex of the
// 32-bit pattern, 'B' binary of it; a positive width pads with '0' in front, a negative one
// with blanks; the result holds at most 511 characters.
std::string expr_format_number(char kind, int32_t value, int32_t width);

// Longest text a string-constant reference expands to.
constexpr size_t EXPR_EXPANSION_LIMIT = 511;
// Most arguments one function call takes.
constexpr size_t EXPR_MAX_ARGUMENTS = 200;
