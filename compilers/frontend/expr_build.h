// What differs between the compilers that share the expression evaluator: table sizes,
// name lengths, messages and the set of built-in functions. A build is plain data; the
// evaluator reads it and holds no per-compiler code paths of its own.
#pragma once

#include <cstddef>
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
    StringPack,    // STRING_P: packed text parameter (layout per build)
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

// How STRING_P packs its arguments, and so how STRING_W/H unpack and measure.
enum class ExprStringPack {
    Zolt,  // zoomX, zoomY, line gap [, space]; '@' and '~' (and '&') are markup
    Tft,   // zoomX, zoomY, addwidth, addheight, space, stringcode; no markup characters
};

// One entry of a build's function table. Entries are tested in order; the first whose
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

struct ExprBuild {
    const char* name;
    size_t constant_capacity;
    size_t string_capacity;  // 0: the build has no string constants
    size_t name_limit;       // characters of a name that count
    std::span<const ExprFunction> functions;
    ExprStringPack string_pack;
    const char* close_bracket_message;
    bool strconst_arg_negated;  // a !NAME! argument gives minus its index (else its index)
    bool extent_page_argument;  // the extent functions take an optional page argument
};

// The compilers of the suite.
const ExprBuild& expr_build_zolt();     // Zolt compiler
const ExprBuild& expr_build_zolt450();  // Zolt450 compiler
const ExprBuild& expr_build_lom();      // LOM and LOM450 compilers
const ExprBuild& expr_build_zolttft();  // ZoltTFT compiler
const ExprBuild& expr_build_wexo();     // Wexo compiler
