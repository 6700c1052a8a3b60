// Fuzz target: source lines through the constant and expression machinery the way the
// line dispatch hands them over (INFO, string-constant definitions, constant lines, and
// parameters of every other line). The first byte picks the dialect and its switches.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "expr_dialects.h"
#include "frontend/expr_lines.h"

namespace {

struct FuzzResources : ExprResources {
    ExprFont f;
    FuzzResources()
    {
        f.first = 32;
        f.last = 127;
        f.height = 9;
        f.widths.assign(96, 7);
    }
    int32_t resource_extent(ExprResourceKind, int32_t n, int32_t, char sel) override
    {
        return n == 1 ? (sel == 'W' ? 10 : 20) : 0;
    }
    const ExprFont* font(int32_t n, int32_t) override { return n == 1 ? &f : nullptr; }
    std::string string_resource(int32_t n, int32_t) override
    {
        return n % 3 ? std::string(static_cast<size_t>(n % 7), char(n)) : std::string();
    }
};

// The plain dialect without string constants and arithmetic functions.
constexpr ExprBuild BARE = [] {
    ExprBuild b = test_dialects::PLAIN;
    b.string_capacity = 0;
    b.arithmetic = {};
    return b;
}();

const ExprBuild* pick_build(uint8_t b)
{
    switch (b % 3) {
    case 0: return &test_dialects::PLAIN;
    case 1: return &test_dialects::PAGED;
    default: return &BARE;
    }
}

// The rest of the line as the string-constant text (stands in for the byte-list reader).
std::string read_rest(ExprState& s)
{
    std::string text(s.cursor.rest());
    s.cursor.pos = s.cursor.line.size();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    static ExprState state;  // reused: a fresh start is expr_state_init's job anyway
    expr_state_init(state, *pick_build(data[0]));
    random_seed_value(state.random, 1);
    static FuzzResources resources;
    state.resources = &resources;
    if (data[0] & 8)
        state.markup = "@~";
    state.page_suffix = data[0] & 16;
    size_t messages = 0;
    state.report = [&messages](const std::string&) { ++messages; };
    std::string output;

    std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        expr_set_line(state, line);
        expr_skip_blanks(state);
        char c = state.cursor.peek();
        std::string_view rest = state.cursor.rest();
        if (rest.size() >= 4 && expr_names_equal(rest.substr(0, 4), "INFO")) {
            state.cursor.pos += 4;
            info_statement(state, [&output](std::string_view t) { output += t; });
        } else if (c == '!' && state.build->string_capacity > 0) {
            // A definition: the compiler's line reader has found the name and the '='.
            std::string name;
            if (strconst_scan_name(state, name) == 1)
                strconst_define_text(state, name, read_rest);
        } else if (expr_is_name_start(c) || ((c == '-' || c == '+') && state.cursor.peek(1) == c)) {
            if (expr_constant_line(state) == ExprLineResult::Keyword) {
                expr_read_name(state);
                evaluate_parameter(state);
            }
        } else {
            evaluate_parameter(state);
        }
        if (output.size() > (1u << 20))
            output.clear();
    }
    return 0;
}
