// What differs between the dialects of the expression language: table sizes, name lengths,
// messages, the set of built-in functions and how texts are packed and measured. A dialect
// is plain data that each compiler folder owns; the evaluator reads it and holds no
// per-dialect code paths of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// What a built-in function computes.
enum class ExprOp {
    Lo,            // v & 255
    Hi,            // (v >> 8) & 255
    GetR,          // (c >> 16) & 255
    GetG,          // (c >> 8) & 255
    GetB,          // c & 255
    SetRgb,        // r, g, b packed into 0xRRGGBB
    Extent,        // width or height of a stored resource (picture, animation, ...)
    StringPack,    // STRING_P: packed text parameter (fields per dialect)
    StringExtent,  // STRING_W / STRING_H: a string drawn in a stored font
    Random,
    Mod,
    Sin,
    Cos,
    Tan,
    Min,
    Max,
    Avg,
};

// Kinds of stored resources whose size the extent functions give.
enum class ExprResourceKind { Picture, Animation, Button, Instrument };

// One entry of a dialect's function table. Entries are tested in order; the first whose
// name and selector match takes the call.
struct ExprFunction {
    const char* name;  // the whole name, or the prefix ("PICTURE_") when prefix is set
    ExprOp op;
    int min_args;
    int max_args;         // -1: no upper bound (up to the 200 arguments a call holds)
    bool prefix = false;  // matched by its beginning: every character of the called name
                          // but the last must equal the start of name; the last selects
    const char* selectors = nullptr;  // prefix entries: last characters that select this
                                      // entry (nullptr: any)
    bool selector_case_sensitive = false;
    const char* count_message = nullptr;  // wrong count; nullptr: "%s(): wrong number of
                                          // parameters!" with the name as written
    ExprResourceKind kind = ExprResourceKind::Picture;  // for ExprOp::Extent
};

// Rows of the usual kinds for a dialect's table.
// NAME_W / NAME_H(number [, page ...]): the width or height of a stored resource of the kind.
constexpr ExprFunction expr_extent_function(const char* prefix, ExprResourceKind kind, int max_args)
{
    return {.name = prefix,
            .op = ExprOp::Extent,
            .min_args = 1,
            .max_args = max_args,
            .prefix = true,
            .kind = kind};
}
// STRING_P(...): the packed text parameter; only an upper-case P selects it when
// case_sensitive is set (a lower-case p then measures).
constexpr ExprFunction expr_text_pack_function(int min_args, int max_args, bool case_sensitive,
                                               const char* count_message)
{
    return {.name = "STRING_",
            .op = ExprOp::StringPack,
            .min_args = min_args,
            .max_args = max_args,
            .prefix = true,
            .selectors = "P",
            .selector_case_sensitive = case_sensitive,
            .count_message = count_message};
}
// STRING_W / STRING_H(str, par, font ...): a text measured in a stored font.
constexpr ExprFunction expr_text_extent_function(int min_args, int max_args,
                                                 const char* count_message)
{
    return {.name = "STRING_",
            .op = ExprOp::StringExtent,
            .min_args = min_args,
            .max_args = max_args,
            .prefix = true,
            .count_message = count_message};
}

// The arithmetic functions most dialects share, tested after a dialect's own.
inline constexpr ExprFunction EXPR_ARITHMETIC_FUNCTIONS[] = {
    {"RANDOM", ExprOp::Random, 2, 3}, {"MOD", ExprOp::Mod, 2, 2},  {"SIN", ExprOp::Sin, 2, 2},
    {"COS", ExprOp::Cos, 2, 2},       {"TAN", ExprOp::Tan, 2, 2},  {"MIN", ExprOp::Min, 2, -1},
    {"MAX", ExprOp::Max, 2, -1},      {"AVG", ExprOp::Avg, 2, -1},
};

// What one field of the packed text parameter means when a text is measured.
enum class ExprTextField : uint8_t {
    ZoomX,       // horizontal zoom (1..8)
    ZoomY,       // vertical zoom (1..8)
    LineGap,     // dots between lines, added for every line break
    AddWidth,    // twice this behind every character
    AddHeight,   // twice this on every line
    Space,       // 0: a blank is a character; 1: as wide as '8'; more: that many dots
    StringCode,  // a character that makes the rest of the text STRING resource numbers
};

// One field of the packed value: the argument minus bias, masked, at bit shift.
struct ExprPackField {
    ExprTextField field;
    uint8_t shift;
    uint32_t mask;
    int32_t bias = 0;
};

// How a dialect packs (STRING_P) and measures (STRING_W/H) texts.
struct ExprTextRules {
    std::span<const ExprPackField> fields;  // STRING_P's arguments in their order; a field
                                            // the dialect lacks reads as 0 (zooms as 1)
    const char* markup = "";  // characters measured as nothing unless a '\' precedes them
    // STRING_W/H's first argument: a number 1.. names a STRING resource and anything else a
    // string constant (as the string-constant argument gives it), looked up after the font.
    // Off: it is a string constant, and one that does not exist measures 0 without looking
    // at the font.
    bool string_resources = false;
};

struct ExprConstantValue {
    const char* name;
    int32_t value;
};

struct ExprBuild {
    const char* name;  // for messages of tests
    size_t constant_capacity;
    size_t string_capacity;  // 0: the dialect has no string constants
    size_t name_limit;       // characters of a name that count
    std::span<const ExprFunction> functions;
    std::span<const ExprFunction> arithmetic;  // tested after functions
    ExprTextRules text;
    const char* close_bracket_message;
    bool strconst_arg_negated;  // a !NAME! argument gives minus its index (else its index)
    bool extent_page_argument;  // the extent functions take an optional page argument
    // Constants every compile starts with besides A..Z.
    std::span<const ExprConstantValue> predefined = {};
};
