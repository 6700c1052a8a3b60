// Parameter lists: the items of one list and their bytes.
#include "frontend/enc_bytes.h"

#include <cstring>
#include <string>

#include "frontend/compiler_profile.h"
#include "frontend/expr_context.h"
#include "frontend/report.h"
#include "platform/ascii.h"

namespace {

struct ListReader {
    ExprState& state;
    const EncDialect& dialect;
    std::vector<uint8_t>& out;
    size_t max;
    size_t count = 0;

    bool full() const { return count >= max; }
    char peek(size_t ahead = 0) const { return state.cursor.peek(ahead); }
    bool at_end() const { return state.cursor.at_end(); }

    void put(uint8_t b)
    {
        out.push_back(b);
        ++count;
    }

    // 'text' or "text": one byte per character; the bytes beyond max are skipped.
    void quoted()
    {
        char quote = peek();
        ++state.cursor.pos;
        while (!at_end() && peek() != quote) {
            uint8_t b = uint8_t(peek());
            if (state.codes.translate)
                b = code_table_map(state.codes, b);
            if (!full())
                put(b);
            ++state.cursor.pos;
        }
        if (!at_end())
            ++state.cursor.pos;
    }

    // {hex pairs}: a pair of two hex digits is one byte; any other pair yields nothing. The
    // second character of a pair is taken whatever it is, so only a '}' in first place ends,
    // unless the dialect lets a '}' in second place end the group too.
    void braces()
    {
        ++state.cursor.pos;
        while (!at_end() && peek() != '}') {
            if (state.cursor.pos + 1 >= state.cursor.line.size()) {
                ++state.cursor.pos;
                break;
            }
            if (dialect.brace_pair_ends && peek(1) == '}') {
                ++state.cursor.pos;  // a lone digit makes nothing; the '}' ends the group
                break;
            }
            int hi = ascii_hex_value(peek()), lo = ascii_hex_value(peek(1));
            state.cursor.pos += 2;
            if (hi < 0 || lo < 0 || full())
                continue;
            uint8_t b = uint8_t(hi << 4 | lo);
            if (b != 0 && std::strchr(dialect.escaped, b))
                put('\\');
            put(b);
        }
        if (!at_end())
            ++state.cursor.pos;
    }

    // !NAME! or !FN(...)!: the text as the reference gives it.
    void reference()
    {
        std::string text;
        size_t before = state.cursor.pos;
        strconst_expand(state, text);
        if (state.cursor.pos == before)
            ++state.cursor.pos;
        for (char c : text) {
            if (full())
                break;
            put(uint8_t(c));
        }
    }

    void expression()
    {
        size_t before = state.cursor.pos;
        int32_t value = evaluate_parameter(state);
        if (state.cursor.pos == before) {
            // Nothing an expression could start with: step over it (the evaluator has
            // reported it) so the list always moves on.
            ++state.cursor.pos;
        }
        if (value < 0 || value > 255) {
            expr_report(state, ENC_BYTESIZE_MSG);
            if (dialect.bytes_saturate)
                value = 255;
        }
        put(uint8_t(value));
    }

    void run()
    {
        while (!full()) {
            while (expr_is_blank(peek()) || peek() == ',')
                ++state.cursor.pos;
            char c = peek();
            if (at_end() || c == ';' || c == '<' || (c == '[' && state.page_suffix))
                break;
            if (c == '\'' || c == '"')
                quoted();
            else if (c == '{' && dialect.braces)
                braces();
            else if (c == '!' && dialect.string_constants)
                reference();
            else
                expression();
        }
    }
};

}  // namespace

size_t parse_byte_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max)
{
    ExprState& state = expr_context_begin(ctx);
    ListReader reader{state, ctx.profile.enc_dialect, out, max};
    reader.run();
    expr_context_done(ctx, state);
    return reader.count;
}

namespace {

// Values of width bytes each, low byte first (only their low 8 * width bits are kept).
size_t parse_value_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max, int width)
{
    ExprState& state = expr_context_begin(ctx);
    size_t count = 0;
    for (;;) {
        while (expr_is_blank(state.cursor.peek()) || state.cursor.peek() == ',')
            ++state.cursor.pos;
        const char c = state.cursor.peek();
        if (count >= max || state.cursor.at_end() || c == ';' || c == '<' || c == '\'' || c == '"')
            break;
        const size_t before = state.cursor.pos;
        const uint32_t value = uint32_t(evaluate_parameter(state));
        if (state.cursor.pos == before)
            ++state.cursor.pos;  // nothing an expression starts with (reported): move on
        for (int i = 0; i < width; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
        ++count;
    }
    expr_context_done(ctx, state);
    return count;
}

}  // namespace

size_t parse_word_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max)
{
    return parse_value_list(ctx, out, max, 2);
}

size_t parse_long_list(CompileContext& ctx, std::vector<uint8_t>& out, size_t max)
{
    return parse_value_list(ctx, out, max, 4);
}

int32_t enc_page_suffix(CompileContext& ctx)
{
    if (ctx.at() != '[')
        return 0;
    ++ctx.cursor;
    ExprState& state = expr_context_begin(ctx);
    expr_skip_blanks(state);
    int32_t page = evaluate_parameter(state);
    const int32_t largest = MACRO_PAGES - 1;
    if (page < 0 || page > largest) {
        expr_report(state,
                    text_format("Pagenumber %d is wrong, (allowed: 0..%d) !", page, largest));
        page = 0;
    } else if (state.cursor.peek() != ']') {
        expr_report(state, "missing ']'!");
        page = 0;
    }
    if (!state.cursor.at_end())
        ++state.cursor.pos;  // the ']' or the character in its place
    expr_context_done(ctx, state);
    return page;
}

size_t parse_string_tail(CompileContext& ctx, std::vector<uint8_t>& out, size_t max)
{
    size_t count = parse_byte_list(ctx, out, max);
    if (ctx.profile.enc_dialect.text_kept) {
        if (count > 0 && out.back() == 0)
            return count;
        out.push_back(0);
        return count + 1;
    }
    while (count > 0 && (out.back() == 0x00 || out.back() == 0x0D || out.back() == 0x0A)) {
        out.pop_back();
        --count;
    }
    out.push_back(0);
    return count + 1;
}
