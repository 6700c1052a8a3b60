/*
 * Holds the constant tables that tell the shared expression evaluator how four compilers differ:
 * which functions exist, how many arguments they take, how long names may be and how many
 * constants fit. Each build combines a function table with limits and the common text rules, and
 * an accessor hands it out by reference. The two LOM builds come from one constexpr helper and
 * differ only in name and predefined constants. Nothing here changes at run time.
 */
#include "zolt-family/series_dialects.h"

namespace {

constexpr const char* STRING_WH_MESSAGE = "wrong number of parameter! STRING_W/H(!NAME!,par,font)";
constexpr const char* MISSING_BRACKET = "missing bracket ')'";

// STRING_P(zoomX, zoomY, line gap [, space]); '@' and '~' (and '&') are markup.
constexpr ExprPackField TEXT_FIELDS[] = {
    {ExprTextField::ZoomX, 0, 7, 1},
    {ExprTextField::ZoomY, 4, 7, 1},
    {ExprTextField::LineGap, 12, 15},
    {ExprTextField::Space, 16, 255},
};
// The numbers in TEXT_FIELDS are the bit position, the largest stored value and, for the zooms,
// the amount taken off first. A zoom of 1 to 8 is thus stored as 0 to 7, and the fields fill bits
// 0-2, 4-6, 12-15 and 16-23 without overlapping.
constexpr ExprTextRules TEXT_RULES{.fields = TEXT_FIELDS, .markup = "@~&"};

// The two numbers of an entry are its smallest and largest argument count, so STRING_P with 3 and
// 4 may omit the space here.
constexpr ExprFunction ZOLT_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    expr_extent_function("PICTURE_", ExprResourceKind::Picture, 1),
    expr_text_pack_function(3, 4, true,
                            "wrong number of parameter! STRING_P(zoomX,zoomY,height[,space])"),
    expr_text_extent_function(3, 3, STRING_WH_MESSAGE),
};

// Pictures by page; STRING_P takes all four values.
constexpr ExprFunction ZOLT450_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    expr_extent_function("PICTURE_", ExprResourceKind::Picture, -1),
    expr_text_pack_function(4, 4, true,
                            "wrong number of parameter! STRING_P(zoomX,zoomY,height,space)"),
    expr_text_extent_function(3, 3, STRING_WH_MESSAGE),
};

constexpr ExprFunction LOM_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
};

constexpr ExprBuild ZOLT{
    .name = "Zolt",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = ZOLT_FUNCTIONS,
    .arithmetic = EXPR_ARITHMETIC_FUNCTIONS,
    .text = TEXT_RULES,
    .close_bracket_message = MISSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = false,
};
// extent_page_argument has to agree with the -1 in the PICTURE_ entry of ZOLT450_FUNCTIONS:
// together they let PICTURE_W(7,5) through with its page, where the Zolt build accepts one
// argument only.
constexpr ExprBuild ZOLT450{
    .name = "Zolt450",
    .constant_capacity = 2000,
    .string_capacity = 2000,
    .name_limit = 60,
    .functions = ZOLT450_FUNCTIONS,
    .arithmetic = EXPR_ARITHMETIC_FUNCTIONS,
    .text = TEXT_RULES,
    .close_bracket_message = MISSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = true,
};
// The built-in fonts of the LOM compiler's FONT keyword.
constexpr ExprConstantValue LOM_FONT_NAMES[] = {
    {"INTERN4x6", 1}, {"INTERN5x6", 2},  {"INTERN6x8", 3},
    {"INTERN8x8", 4}, {"INTERN8x16", 5}, {"INTERN7x12", 6},
};

// Numbers only: no string constants, LO and HI.
constexpr ExprBuild lom_numbers(const char* name, std::span<const ExprConstantValue> predefined)
{
    // predefined is a view that owns nothing, so the array behind it must outlive the build, as
    // the static LOM_FONT_NAMES does. The empty arithmetic set is what makes RANDOM an unknown
    // function in these dialects.
    return ExprBuild{
        .name = name,
        .constant_capacity = 1024,
        .string_capacity = 0,
        .name_limit = 29,
        .functions = LOM_FUNCTIONS,
        .arithmetic = {},
        .text = TEXT_RULES,
        .close_bracket_message = MISSING_BRACKET,
        .strconst_arg_negated = false,
        .extent_page_argument = false,
        .predefined = predefined,
    };
}
constexpr ExprBuild LOM450 = lom_numbers("LOM450", {});
// The LOM compiler's FONT keyword names its built-in fonts.
constexpr ExprBuild LOM = lom_numbers("LOM", LOM_FONT_NAMES);

}  // namespace

// The reference is to a constant with static storage, so it stays valid for the whole run.
const ExprBuild& zolt_expr_dialect()
{
    return ZOLT;
}
const ExprBuild& zolt450_expr_dialect()
{
    return ZOLT450;
}
const ExprBuild& lom_expr_dialect()
{
    return LOM;
}
const ExprBuild& lom450_expr_dialect()
{
    return LOM450;
}
