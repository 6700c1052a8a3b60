/*
 * Describes the Wexo expression language as constant data for the shared expression code: the
 * functions with their parameter counts, the bit fields of packed text settings, the limits and
 * the messages.
 */
#include "wexo/wexo_dialect.h"

namespace {

constexpr const char* MISSING_CLOSING_BRACKET = "missing closing bracket ')'";

// The Wexo compiler's functions and texts are those of the Zolt series' EEPROM compilers:
// STRING_P(zoomX, zoomY, line gap [, space]), '@', '~' and '&' as markup.
constexpr ExprPackField WEXO_FIELDS[] = {
    {ExprTextField::ZoomX, 0, 7, 1},
    {ExprTextField::ZoomY, 4, 7, 1},
    {ExprTextField::LineGap, 12, 15},
    {ExprTextField::Space, 16, 255},
};

// The two numbers are the fewest and the most parameters. STRING_P packs by WEXO_FIELDS, and
// STRING_W/H take the result as their second parameter: STRING_P(1,1,2) gives 2 << 12, as a zoom
// of 1 is stored as 0.
constexpr ExprFunction WEXO_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    expr_extent_function("PICTURE_", ExprResourceKind::Picture, 1),
    expr_text_pack_function(3, 4, true,
                            "wrong number of parameter! STRING_P(zoomX,zoomY,height[,space])"),
    expr_text_extent_function(3, 3, "wrong number of parameter! STRING_W/H(!NAME!,par,font)"),
};

constexpr ExprBuild WEXO{
    .name = "Wexo",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = WEXO_FUNCTIONS,
    .arithmetic = EXPR_ARITHMETIC_FUNCTIONS,
    .text = {.fields = WEXO_FIELDS, .markup = "@~&"},
    .close_bracket_message = MISSING_CLOSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = false,
};

}  // namespace

const ExprBuild& wexo_expr_dialect()
{
    return WEXO;
}
