// The built-in functions, chosen from the build's function table.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "frontend/expr_eval.h"
#include "platform/ascii.h"

namespace {

constexpr double PI = 3.141592653589793;

// For a prefix entry the name may stop early: with a table name ABC, both ABW and ABCW pass with
// selector W, but ABCDW is too long.
bool matches(const ExprFunction& f, std::string_view name)
{
    if (!f.prefix)
        return expr_names_equal(name, f.name);
    // Every character but the last equals the start of the prefix; the last selects.
    size_t n = name.size();
    if (n < 2 || n - 1 > std::strlen(f.name))
        return false;
    if (!expr_names_equal(name.substr(0, n - 1), std::string_view(f.name, n - 1)))
        return false;
    if (!f.selectors)
        return true;
    // strchr also finds the terminating zero, so a zero byte as the last character has to be ruled
    // out separately. Unless the entry is case-sensitive, the selector is upper-cased first, so
    // its selector list must hold capitals.
    char last = name[n - 1];
    return std::strchr(f.selectors, f.selector_case_sensitive ? last : ascii_upper(last)) !=
               nullptr &&
           last != '\0';
}

// The angle is in tenths of a degree: sine of 900 with factor 1000 is sin(90 degrees) * 1000 =
// 1000.
int32_t trig(double (*fn)(double), int32_t angle, int32_t factor)
{
    double r = fn(angle / 10.0 * PI / 180.0) * factor;
    // Converting a double outside the int32_t range is undefined in C++, so this test must come
    // first. The bounds lie one beyond the range because truncation brings values such as
    // 2147483647.5 back inside.
    if (!(r > -2147483649.0 && r < 2147483648.0))  // also NaN
        return INT32_MIN;
    return static_cast<int32_t>(r);  // toward zero
}

int32_t not_available(ExprState& s, std::string_view name, int32_t number)
{
    // Drops the last two characters of the name, so PIC_W is reported as PIC.
    std::string what(name.substr(0, name.size() >= 2 ? name.size() - 2 : 0));
    expr_report(s, what + " number " + std::to_string(number) + " is not available!");
    return 0;
}

int32_t extent(ExprState& s, const ExprFunction& f, std::string_view name,
               std::span<const int32_t> args)
{
    char sel = ascii_upper(name.back());
    int32_t page = args.size() >= 2 && s.build->extent_page_argument ? args[1] : s.current_page;
    int32_t v = 0;
    if ((sel == 'W' || sel == 'H') && s.resources)
        v = s.resources->resource_extent(f.kind, args[0], page, sel);
    // An extent of 0 stands for a missing resource, so it leads to the error message too.
    return v != 0 ? v : not_available(s, name, args[0]);
}

int32_t string_extent(ExprState& s, std::string_view name, std::span<const int32_t> args)
{
    const ExprTextRules& rules = s.build->text;
    int32_t str = args[0], par = args[1], font_number = args[2];
    int32_t page = args.size() >= 4 ? args[3] : s.current_page;
    char sel = name.back();
    const ExprMeasure how{rules.fields, s.markup};
    // The string constant the argument names (a negated index where the dialect gives one).
    const int64_t index = s.build->strconst_arg_negated ? -int64_t(str) : int64_t(str);
    const std::string* constant = index >= 0 && uint64_t(index) < s.strings.entries.size()
                                      ? &s.strings.entries[size_t(index)].text
                                      : nullptr;
    if (!rules.string_resources && !constant)
        return 0;
    const ExprFont* font = s.resources ? s.resources->font(font_number, page) : nullptr;
    if (!font) {
        expr_report(s, "font number " + std::to_string(font_number) + " is not available!");
        return 0;
    }
    std::string text;
    // Where the dialect has STRING resources, a number from 1 up picks the resource even if a
    // constant has that index. When neither applies the text stays empty, which still measures one
    // line high.
    if (rules.string_resources && str >= 1) {
        if (s.resources)
            text = s.resources->string_resource(str, page).substr(0, 255);
        // A STRING resource's text is measured as it stands: no string code.
        for (const ExprPackField& f : rules.fields)
            if (f.field == ExprTextField::StringCode)
                par = int32_t(uint32_t(par) & ~(f.mask << (f.shift & 31)));
    } else if (constant) {
        text = *constant;
    }
    return expr_measure_text(*font, text, par, sel, how, s.resources, page);
}

// The cases index their arguments unchecked and rely on call_function having tested the count, so
// an entry's min_args must cover what its case reads. Min, Max and Avg need at least 1.
int32_t compute(ExprState& s, const ExprFunction& f, std::string_view name,
                std::span<const int32_t> a)
{
    switch (f.op) {
    case ExprOp::Lo: return a[0] & 255;
    case ExprOp::Hi: return (a[0] >> 8) & 255;
    case ExprOp::GetR: return (a[0] >> 16) & 255;
    case ExprOp::GetG: return (a[0] >> 8) & 255;
    case ExprOp::GetB: return a[0] & 255;
    // Red goes into the high byte: arguments 1, 2, 3 give 0x010203.
    case ExprOp::SetRgb: return (a[0] & 255) << 16 | (a[1] & 255) << 8 | (a[2] & 255);
    case ExprOp::Extent: return extent(s, f, name, a);
    case ExprOp::StringPack: return expr_pack_text(s.build->text.fields, a);
    case ExprOp::StringExtent: return string_extent(s, name, a);
    case ExprOp::Random: return random_no_repeat(s.random, a[0], a[1], a.size() >= 3 ? a[2] : 0);
    case ExprOp::Mod:
        if (a[1] == 0) {
            expr_report(s, "division by zero");
            return 0;
        }
        // The remainder by -1 is 0 for every dividend, but computing -2147483648 % -1 would
        // overflow. Otherwise the sign follows the dividend: -7 and 3 give -1.
        return a[1] == -1 ? 0 : a[0] % a[1];
    case ExprOp::Sin: return trig(std::sin, a[0], a[1]);
    case ExprOp::Cos: return trig(std::cos, a[0], a[1]);
    case ExprOp::Tan: return trig(std::tan, a[0], a[1]);
    case ExprOp::Min: return *std::min_element(a.begin(), a.end());
    case ExprOp::Max: return *std::max_element(a.begin(), a.end());
    case ExprOp::Avg: {
        // The sum wraps in unsigned arithmetic, where signed overflow would be undefined. It is
        // divided as a signed number, so -3 over two arguments gives -1.
        uint32_t total = 0;
        for (int32_t v : a)
            total += static_cast<uint32_t>(v);
        return static_cast<int32_t>(total) / static_cast<int32_t>(a.size());
    }
    }
    return 0;
}

}  // namespace

int32_t call_function(ExprState& state, std::string_view name, std::span<const int32_t> args)
{
    // The dialect's own table goes before the arithmetic one, and the first matching entry
    // decides: a wrong argument count there is an error, not a reason to search on. Table order
    // therefore matters when a prefix entry also fits another name.
    for (std::span<const ExprFunction> table : {state.build->functions, state.build->arithmetic}) {
        for (const ExprFunction& f : table) {
            if (!matches(f, name))
                continue;
            int n = static_cast<int>(args.size());
            // A negative max_args means no upper limit.
            if (n < f.min_args || (f.max_args >= 0 && n > f.max_args)) {
                expr_report(state, f.count_message
                                       ? std::string(f.count_message)
                                       : std::string(name) + "(): wrong number of parameters!");
                return 0;
            }
            return compute(state, f, name, args);
        }
    }
    expr_report(state, "unknown function \"" + std::string(name) + "()\"!");
    return 0;
}
