// String-constant references: !NAME! and !STR/HEXSTR/BINSTR(value,width)!.
#include <algorithm>

#include "frontend/expr_eval.h"
#include "platform/ascii.h"

// The name must follow the '!' directly, since blanks are not name characters. On result 0 the
// cursor rests on the character that ended the name.
int strconst_scan_name(ExprState& state, std::string& name)
{
    ExprCursor& c = state.cursor;
    c.pos = std::min(c.pos + 1, c.line.size());  // the '!'
    size_t start = c.pos;
    while (c.pos < c.line.size() && expr_is_name_char(c.line[c.pos]))
        ++c.pos;
    name.assign(c.line.substr(start, c.pos - start));
    if (c.peek() == '!') {
        ++c.pos;
        return 1;
    }
    return c.peek() == '(' ? 2 : 0;
}

int strconst_index(ExprState& state)
{
    std::string name;
    int i = -1;
    // A function form or a missing closing '!' leaves the index at -1, so both end in the same
    // message as an unknown name.
    if (strconst_scan_name(state, name) == 1)
        i = strconst_find_index(state.strings, name);
    if (i < 0)
        expr_report(state, "string-constant !" + name + "! not defined !");
    return i;
}

std::string expr_format_number(char kind, int32_t value, int32_t width)
{
    std::string digits;
    uint32_t u = static_cast<uint32_t>(value);
    if (kind == 'S') {
        digits = std::to_string(value);
    } else {
        const unsigned shift = kind == 'H' ? 4 : 1;
        const uint32_t mask = (1u << shift) - 1;
        // Digits come out lowest first and are reversed below. Testing at the end gives 0 its one
        // digit, and the unsigned copy turns -1 into FFFFFFFF in hex.
        do {
            digits.push_back(ascii_hex_digit(u & mask));
            u >>= shift;
        } while (u != 0);
        std::reverse(digits.begin(), digits.end());
    }
    // Clamping in 64 bits bounds the padding and makes the negation below valid even for a width
    // of -2147483648.
    int64_t w = std::clamp<int64_t>(width, -static_cast<int64_t>(EXPR_EXPANSION_LIMIT),
                                    static_cast<int64_t>(EXPR_EXPANSION_LIMIT));
    size_t target = static_cast<size_t>(w < 0 ? -w : w);
    // Value 7 gives "007" for width 3 and two blanks and "7" for width -3. A number longer than
    // the width is not cut.
    if (digits.size() < target)
        digits.insert(0, target - digits.size(), w < 0 ? ' ' : '0');
    return digits;
}

bool strconst_expand(ExprState& state, std::string& out)
{
    // Cleared before anything can fail, so each error return leaves it empty.
    out.clear();
    std::string name;
    switch (strconst_scan_name(state, name)) {
    case 1: {
        const std::string* text = strconst_find(state.strings, name);
        if (!text) {
            expr_report(state, "string-constant !" + name + "! not defined !");
            return false;
        }
        // The copy is cut and translated, so the stored constant keeps its raw bytes and a later
        // change of code table affects the next reference.
        out = text->substr(0, EXPR_EXPANSION_LIMIT);
        if (state.codes.translate)
            for (char& ch : out)
                ch = static_cast<char>(code_table_map(state.codes, static_cast<uint8_t>(ch)));
        return true;
    }
    case 2: {
        char kind = expr_names_equal(name, "STR")      ? 'S'
                    : expr_names_equal(name, "HEXSTR") ? 'H'
                    : expr_names_equal(name, "BINSTR") ? 'B'
                                                       : 0;
        if (!kind) {
            expr_report(state, "unknown string constant function '" + name + "()' !");
            return false;
        }
        // Result 2 left the cursor on the bracket, so skipping one character is enough.
        expr_skip_blanks(state, 1);  // the '('
        int32_t value = evaluate_expression(state);
        expr_skip_blanks(state, 1);  // the ','
        int32_t width = evaluate_expression(state);
        expect_close_bracket(state);
        // expect_close_bracket also passes the blanks behind the ')', so the closing '!' may stand
        // apart from it.
        if (state.cursor.peek() != '!') {
            expr_report(state, "string constant function syntax error e.g. !NAME(...)!");
            return false;
        }
        ++state.cursor.pos;
        // Unlike a named constant, the formatted number does not go through the code table.
        out = expr_format_number(kind, value, width);
        return true;
    }
    default: expr_report(state, "string-constant syntax error e.g. !NAME!"); return false;
    }
}
