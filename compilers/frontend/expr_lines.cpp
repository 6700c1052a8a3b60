/*
 * Handles whole source lines by moving the shared cursor in ExprState and leaving the arithmetic
 * to the evaluator. A constant line either changes the constant table and uses up the line, or is
 * handed back untouched as a keyword line. Text definitions and INFO lines work from the current
 * cursor position, so the caller must place it first.
 */
#include "frontend/expr_lines.h"

ExprLineResult expr_constant_line(ExprState& state)
{
    ExprCursor& c = state.cursor;
    const ExprCursor saved = c;
    size_t comment = c.line.find(';', c.pos);
    if (comment != std::string_view::npos)
        c.line = c.line.substr(0, comment);

    expr_skip_blanks(state);
    int step = 0;
    if ((c.peek() == '-' || c.peek() == '+') && c.peek(1) == c.peek()) {
        step = c.peek() == '-' ? -1 : 1;
        c.pos += 2;
    }
    size_t eq = c.line.find('=', c.pos);
    std::string name = expr_read_name(state);
    if (step == 0 && (c.peek() == '-' || c.peek() == '+') && c.peek(1) == c.peek())
        step = c.peek() == '-' ? -1 : 1;

    if (step != 0) {
        int32_t v = expr_get_constant(state, name);
        // Unsigned addition lets 2147483647 step to -2147483648. An undefined name is reported,
        // counts as 0 and is then defined, so ++ leaves it at 1.
        expr_set_constant(
            state.constants, name,
            static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(step)));
        c.pos = c.line.size();
        return ExprLineResult::Done;
    }
    if (eq == std::string_view::npos || name.empty() || eq == 0) {
        // Restores the text as well as the position, because the comment was cut off above.
        c = saved;
        return ExprLineResult::Keyword;
    }
    // In "A+=2" this is '+'. In "A=2" it is the name's last letter and in "A = 2" a blank, both of
    // which mean plain assignment.
    char op = c.line[eq - 1];
    c.pos = eq + 1;
    int32_t value = evaluate_parameter(state);
    if (expr_is_blank(op) || expr_is_name_char(op))
        expr_set_constant(state.constants, name, value);
    else
        expr_compound_assign(state, name, value, op);
    c.pos = c.line.size();
    return ExprLineResult::Done;
}

void strconst_define_text(ExprState& state, std::string_view name, const ExprTextReader& read_text)
{
    // The bytes are stored untranslated because strconst_expand maps them at each reference;
    // translating here too would apply the table twice.
    state.codes.translate = false;
    std::string text = read_text ? read_text(state) : std::string();
    state.codes.translate = true;
    strconst_define(state.strings, name, text);
}

namespace {

// Quoted INFO text: each backslash-n pair becomes CR LF.
std::string info_text(std::string_view raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && raw[i + 1] == 'n') {
            out += "\r\n";
            ++i;
        } else {
            out += raw[i];
        }
    }
    return out;
}

}  // namespace

void info_statement(ExprState& state, const ExprInfoOutput& output)
{
    ExprCursor& c = state.cursor;
    for (;;) {
        expr_skip_blanks(state);
        char ch = c.peek();
        if (c.at_end() || ch == ';')
            break;
        size_t before = c.pos;
        if (ch == '\'' || ch == '"') {
            size_t end = c.line.find(ch, c.pos + 1);
            // An unclosed quote runs to the end of the line. A ';' inside quotes is text, as the
            // comment test looks only at the start of an item.
            size_t stop = end == std::string_view::npos ? c.line.size() : end;
            output(info_text(c.line.substr(c.pos + 1, stop - c.pos - 1)));
            c.pos = end == std::string_view::npos ? stop : end + 1;
        } else if (ch == ',') {
            output(" ");
            ++c.pos;
        } else if (ch == '!' && state.build->string_capacity > 0) {
            std::string text;
            if (strconst_expand(state, text))
                output(text);
        } else {
            output(std::to_string(evaluate_expression(state)));
        }
        // An item that consumed nothing would be read again forever, so one character is skipped.
        if (c.pos == before)
            ++c.pos;
    }
    output("\r\n");
}
