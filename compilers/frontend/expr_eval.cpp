/*
 * Evaluates 32-bit integer expressions by recursive descent. evaluate_expression walks the
 * operator levels from weakest to strongest down to primary, which reads numbers, constants,
 * increments and calls; brackets and arguments lead back to evaluate_expression, where nesting is
 * counted. All steps share the cursor in ExprState and skip blanks behind what they consume, so
 * the next step can look straight at the next character. Errors are reported and evaluation goes
 * on with a substitute value. A state needs expr_state_init once, then expr_set_line for each
 * line.
 */
#include "frontend/expr_eval.h"

#include <vector>

#include "platform/ascii.h"

namespace {

// Deeper nesting than any real source needs; a guard for the stack.
constexpr int MAX_DEPTH = 256;
// Carries no data: it only unwinds to the outermost evaluate_expression, which does the reporting.
struct TooDeep {};

// Arithmetic goes through unsigned values because signed overflow is undefined in C++. The result
// wraps instead: 2147483647 + 1 gives -2147483648.
int32_t wrap(uint32_t v)
{
    return static_cast<int32_t>(v);
}
uint32_t bits(int32_t v)
{
    return static_cast<uint32_t>(v);
}

int32_t add(int32_t a, int32_t b)
{
    return wrap(bits(a) + bits(b));
}
int32_t sub(int32_t a, int32_t b)
{
    return wrap(bits(a) - bits(b));
}
int32_t mul(int32_t a, int32_t b)
{
    return wrap(bits(a) * bits(b));
}
int32_t neg(int32_t a)
{
    return wrap(0u - bits(a));
}
// Only the low five bits of the count are used, since shifting by 32 or more is undefined. 1 << 33
// gives 2, and a count of -1 acts as 31.
int32_t shl(int32_t a, int32_t n)
{
    return wrap(bits(a) << (bits(n) & 31));
}
int32_t sar(int32_t a, int32_t n)
{
    return a >> (bits(n) & 31);
}  // arithmetic in C++20

// Quotient truncated toward zero; the caller has ruled out b == 0. INT_MIN / -1 wraps.
int32_t quotient(int32_t a, int32_t b)
{
    return b == -1 ? neg(a) : a / b;
}

int32_t primary(ExprState& s);
int32_t evaluate_level(ExprState& s, int level);

// '(' at the cursor: the bracketed expression and its closing bracket.
int32_t bracketed(ExprState& s)
{
    expr_skip_blanks(s, 1);
    // Going through evaluate_expression rather than evaluate_level is what counts the bracket
    // towards MAX_DEPTH.
    int32_t v = evaluate_expression(s);
    expect_close_bracket(s);
    return v;
}

int32_t factor(ExprState& s)
{
    expr_skip_blanks(s);
    if (s.cursor.peek() == '(')
        return bracketed(s);
    return primary(s);
}

int32_t divide(ExprState& s, int32_t a, int32_t d)
{
    // After the report the divisor becomes 1, so 7/0 yields 7 and the rest of the expression is
    // still read.
    if (d == 0) {
        expr_report(s, "division by zero");
        d = 1;
    }
    return quotient(a, d);
}

// The binary operators by level, weakest first; every level is left-associative. An
// operator of two characters ("<<") needs both, without a blank between.
struct BinaryOp {
    char first, second;  // second 0: a one-character operator
    // Takes the state so that divide can report; the other operators ignore it.
    int32_t (*apply)(ExprState&, int32_t, int32_t);
};
// '|' and '^' share one level, unlike in C: 1|3^1 is (1|3)^1 = 2, where C gives 3.
constexpr BinaryOp LEVEL_OR[] = {{'|', 0, [](ExprState&, int32_t a, int32_t b) { return a | b; }},
                                 {'^', 0, [](ExprState&, int32_t a, int32_t b) { return a ^ b; }}};
constexpr BinaryOp LEVEL_AND[] = {{'&', 0, [](ExprState&, int32_t a, int32_t b) { return a & b; }}};
constexpr BinaryOp LEVEL_SHIFT[] = {
    {'<', '<', [](ExprState&, int32_t a, int32_t b) { return shl(a, b); }},
    {'>', '>', [](ExprState&, int32_t a, int32_t b) { return sar(a, b); }}};
constexpr BinaryOp LEVEL_SUM[] = {
    {'+', 0, [](ExprState&, int32_t a, int32_t b) { return add(a, b); }},
    {'-', 0, [](ExprState&, int32_t a, int32_t b) { return sub(a, b); }}};
constexpr BinaryOp LEVEL_TERM[] = {
    {'*', 0, [](ExprState&, int32_t a, int32_t b) { return mul(a, b); }}, {'/', 0, divide}};
constexpr std::span<const BinaryOp> LEVELS[] = {LEVEL_OR, LEVEL_AND, LEVEL_SHIFT, LEVEL_SUM,
                                                LEVEL_TERM};
// Must equal the number of entries in LEVELS: evaluate_level stops indexing the table at this
// level.
constexpr int FACTOR_LEVEL = 5;

// Reads an operand one level stronger, then folds in operators of its own level from left to
// right. In 2+3*4 the sum level reads 2, sees '+', and the term level returns 12 for the right
// side, giving 14. As the right side never takes an operator of the same level, 10-4-3 is (10-4)-3
// = 3.
int32_t evaluate_level(ExprState& s, int level)
{
    if (level == FACTOR_LEVEL)
        return factor(s);
    int32_t v = evaluate_level(s, level + 1);
    for (;;) {
        const BinaryOp* found = nullptr;
        for (const BinaryOp& op : LEVELS[level])
            if (s.cursor.peek() == op.first && (!op.second || s.cursor.peek(1) == op.second))
                found = &op;
        // A character that is no operator of this level, a lone '<' included, stays unread for the
        // caller.
        if (!found)
            return v;
        expr_skip_blanks(s, found->second ? 2 : 1);
        v = found->apply(s, v, evaluate_level(s, level + 1));
    }
}

int32_t level1(ExprState& s)
{
    return evaluate_level(s, 0);
}

// Digits of a number in the given base after the cursor; blanks after every digit are
// skipped, so 1 000 is 1000.
int32_t digits(ExprState& s, int base)
{
    // Unsigned, so large numbers wrap: $FFFFFFFF becomes -1. Without a digit the result is 0.
    uint32_t v = 0;
    for (;;) {
        char c = s.cursor.peek();
        int d = base == 16 ? ascii_hex_value(c) : (c >= '0' && c <= '9') ? c - '0' : -1;
        // A digit too large for the base ends the number, so %12 reads 1 and leaves the 2.
        if (d < 0 || d >= base)
            return wrap(v);
        v = v * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
        expr_skip_blanks(s, 1);
    }
}

// Reads the arguments up to the closing bracket and passes them to call_function, which picks the
// operation. At least one argument is always read, so an empty list reports a missing number.
int32_t function_call(ExprState& s, const std::string& name)
{
    expr_skip_blanks(s, 1);  // the '('
    std::vector<int32_t> args;
    size_t count = 0;
    const bool strings = s.build->string_capacity > 0;
    for (;;) {
        int32_t v;
        // A string constant reference is a whole argument; no operator is applied to it.
        if (strings && s.cursor.peek() == '!') {
            int index = strconst_index(s);
            expr_skip_blanks(s);
            v = s.build->strconst_arg_negated ? neg(index) : index;
        } else {
            v = evaluate_expression(s);
        }
        // Surplus arguments are evaluated but not stored, which bounds the vector while the cursor
        // still reaches the closing bracket.
        if (count++ < EXPR_MAX_ARGUMENTS)
            args.push_back(v);
        if (s.cursor.peek() != ',')
            break;
        expr_skip_blanks(s, 1);
    }
    expect_close_bracket(s);
    if (count > EXPR_MAX_ARGUMENTS) {
        expr_report(s, name + "(): wrong number of parameters!");
        return 0;
    }
    return call_function(s, name, args);
}

// Reads one operand with at most one sign in front. A doubled '-' or '+' is not a sign, because it
// may begin a decrement or increment of a constant.
int32_t primary(ExprState& s)
{
    char unary = 0;
    char c = s.cursor.peek();
    if ((c == '-' && s.cursor.peek(1) != '-') || (c == '+' && s.cursor.peek(1) != '+') ||
        c == '~') {
        unary = c;
        expr_skip_blanks(s, 1);
        c = s.cursor.peek();
    }
    int32_t v;
    if (c == '(') {
        v = bracketed(s);
    } else if (c == '%') {
        expr_skip_blanks(s, 1);
        v = digits(s, 2);
    } else if (c == '$') {
        expr_skip_blanks(s, 1);
        v = digits(s, 16);
    } else if ((c == '-' || c == '+') && s.cursor.peek(1) == c && [&] {
                   size_t p = s.cursor.pos + 2;
                   while (expr_is_blank(p < s.cursor.line.size() ? s.cursor.line[p] : 0))
                       ++p;
                   return expr_is_name_start(p < s.cursor.line.size() ? s.cursor.line[p] : 0);
               }()) {
        s.cursor.pos += 2;
        std::string name = expr_read_name(s);
        // The prefix form yields the changed value, the postfix form below the old one. With A at
        // 5, ++A gives 6 while A++ gives 5, and both store 6.
        v = add(expr_get_constant(s, name), c == '-' ? -1 : 1);
        expr_set_constant(s.constants, name, v);
    } else if (expr_is_name_start(c)) {
        std::string name = expr_read_name(s);
        // expr_read_name does not skip blanks behind the name, so a call needs its '(' directly
        // after it, and a postfix ++ or -- likewise.
        if (s.cursor.peek() == '(') {
            v = function_call(s, name);
        } else {
            v = expr_get_constant(s, name);
            char n = s.cursor.peek();
            if ((n == '-' || n == '+') && s.cursor.peek(1) == n) {
                s.cursor.pos += 2;
                expr_set_constant(s.constants, name, add(v, n == '-' ? -1 : 1));
            }
        }
    } else if (c >= '0' && c <= '9') {
        v = digits(s, 10);
    } else {
        expr_report(s, "missing number or Constant: '" + std::string(s.cursor.rest()) + "'");
        // Stepping over the offending character guarantees progress. The substitute 1 makes "5*"
        // evaluate to 5.
        if (!s.cursor.at_end())
            ++s.cursor.pos;
        return 1;
    }
    // The sign is applied only once the operand is complete, so it covers a bracket or call but
    // binds tighter than any binary operator.
    expr_skip_blanks(s);
    if (unary == '-')
        v = neg(v);
    else if (unary == '~')
        v = ~v;
    return v;
}

}  // namespace

// Keeps a pointer to build, which must outlive the state. The report function and resources are
// not touched; the owner sets them. Predefined constants come after the reset, which would
// otherwise discard them.
void expr_state_init(ExprState& state, const ExprBuild& build)
{
    state.build = &build;
    expr_constants_reset(state.constants, build.constant_capacity, build.name_limit);
    expr_strings_reset(state.strings, build.string_capacity, build.name_limit);
    for (const ExprConstantValue& c : build.predefined)
        expr_set_constant(state.constants, c.name, c.value);
    code_table_reset(state.codes);
    random_seed(state.random);
    state.cursor = {};
    state.page_suffix = false;
    state.current_page = 0;
    state.markup = build.text.markup;
    state.depth = 0;
}

// Text behind a zero byte is ignored, and the cursor returns to the start.
void expr_set_line(ExprState& state, std::string_view line)
{
    size_t zero = line.find('\0');
    state.cursor.line = zero == std::string_view::npos ? line : line.substr(0, zero);
    state.cursor.pos = 0;
}

void expr_report(ExprState& state, const std::string& message)
{
    if (state.report)
        state.report(message);
}

std::string expr_read_name(ExprState& state)
{
    expr_skip_blanks(state);
    ExprCursor& c = state.cursor;
    size_t start = c.pos;
    while (c.pos < c.line.size() && expr_is_name_char(c.line[c.pos]))
        ++c.pos;
    return std::string(c.line.substr(start, c.pos - start));
}

// An undefined name is reported and reads as 0, so the caller carries on.
int32_t expr_get_constant(ExprState& state, std::string_view name)
{
    if (const ConstantEntry* e = expr_find_constant(state.constants, name))
        return e->value;
    expr_report(state, "Constant \"" + std::string(name) + "\" not defined !");
    return 0;
}

// op is the character before the '='; '<' and '>' stand for the shifts. After a zero divisor or an
// unknown operator the old value is stored again. An undefined name counts as 0 after its report,
// so adding 3 stores 3.
int32_t expr_compound_assign(ExprState& state, std::string_view name, int32_t value, char op)
{
    int32_t old = expr_get_constant(state, name);
    int32_t result = old;
    switch (op) {
    case '+': result = add(old, value); break;
    case '-': result = sub(old, value); break;
    case '*': result = mul(old, value); break;
    case '/':
        if (value == 0)
            expr_report(state, "division by zero");
        else
            result = quotient(old, value);
        break;
    case '&': result = old & value; break;
    case '|': result = old | value; break;
    case '^': result = old ^ value; break;
    case '<': result = shl(old, value); break;
    case '>': result = sar(old, value); break;
    default: expr_report(state, std::string("unknown operand '") + op + "='"); break;
    }
    expr_set_constant(state.constants, name, result);
    return result;
}

int32_t evaluate_expression(ExprState& state)
{
    int32_t v;
    if (state.depth == 0) {
        // The outermost expression: a nesting too deep for the stack abandons the whole
        // expression with one message, the rest of the line taken as read.
        try {
            state.depth = 1;
            v = level1(state);
            state.depth = 0;
        } catch (const TooDeep&) {
            state.depth = 0;
            expr_report(state, "expression nested too deeply");
            state.cursor.pos = state.cursor.line.size();
            return 0;
        }
    } else {
        // The outermost expression has depth 1, so 255 nested brackets pass and the next one
        // throws. The skipped decrements do not matter, as the catch above resets the depth.
        if (state.depth >= MAX_DEPTH)
            throw TooDeep{};
        ++state.depth;
        v = level1(state);
        --state.depth;
    }
    // The value is returned even after this report and the character stays unread. With
    // page_suffix set, a '[' is left for the caller without a message.
    char c = state.cursor.peek();
    if (c == '{' || (c == '[' && !state.page_suffix))
        expr_report(state, std::string("Unknown Character '") + c + "'");
    return v;
}

int32_t evaluate_parameter(ExprState& state)
{
    int32_t v = evaluate_expression(state);
    // Checked only here, because a nested expression rightly ends at ')'.
    if (state.cursor.peek() == ')')
        expr_report(state, "missing opening bracket '('");
    return v;
}

// When the bracket is missing the cursor stays where it is, so reading resumes at the unexpected
// character.
bool expect_close_bracket(ExprState& state)
{
    if (state.cursor.peek() != ')') {
        expr_report(state, state.build->close_bracket_message);
        return false;
    }
    expr_skip_blanks(state, 1);
    return true;
}
