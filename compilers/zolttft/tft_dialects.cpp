/*
 * Describes the ZoltTFT expression dialect as constant data: the function table and the packing
 * layout feed one ExprBuild value, and the accessor hands out a reference to it. Everything is
 * fixed at compile time, so callers share one read-only description and no set-up call has to come
 * first.
 */
#include "zolttft/tft_dialects.h"

namespace {

constexpr const char* MISSING_CLOSING_BRACKET = "missing closing bracket ')'";

// STRING_P(zoomX, zoomY, addwidth, addheight, space, stringcode); no markup characters.
constexpr ExprPackField TFT_FIELDS[] = {
    {ExprTextField::ZoomX, 0, 7, 1},  {ExprTextField::ZoomY, 4, 7, 1},
    {ExprTextField::AddWidth, 8, 15}, {ExprTextField::AddHeight, 12, 15},
    {ExprTextField::Space, 16, 255},  {ExprTextField::StringCode, 24, 255},
};

// The two numbers are the least and most arguments: SET_RGB takes exactly 3, the text extent 3, or
// 4 with a page. The pack function's 6 has to agree with the six rows of TFT_FIELDS.
constexpr ExprFunction TFT_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {"GET_R", ExprOp::GetR, 1, 1},
    {"GET_G", ExprOp::GetG, 1, 1},
    {"GET_B", ExprOp::GetB, 1, 1},
    {"SET_RGB", ExprOp::SetRgb, 3, 3},
    expr_extent_function("PICTURE_", ExprResourceKind::Picture, -1),
    expr_extent_function("ANIMATION_", ExprResourceKind::Animation, -1),
    expr_extent_function("BUTTON_", ExprResourceKind::Button, -1),
    expr_extent_function("INSTRUMENT_", ExprResourceKind::Instrument, -1),
    expr_text_pack_function(6, 6, false,
                            "wrong number of parameter! "
                            "STRING_P(zoomX,zoomY,addwidth,addheight,space,stringcode)"),
    expr_text_extent_function(3, 4, "wrong number of parameter! STRING_W/H(str,par,font[,page])"),
};

// The tables referred to here have static storage, so they live as long as this value does.
constexpr ExprBuild ZOLTTFT{
    .name = "ZoltTFT",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = TFT_FUNCTIONS,
    .arithmetic = EXPR_ARITHMETIC_FUNCTIONS,
    .text = {.fields = TFT_FIELDS, .markup = "", .string_resources = true},
    .close_bracket_message = MISSING_CLOSING_BRACKET,
    .strconst_arg_negated = true,
    .extent_page_argument = true,
};

}  // namespace

const ExprBuild& zolttft_expr_dialect()
{
    return ZOLTTFT;
}
