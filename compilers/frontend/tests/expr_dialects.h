// Two expression dialects for the front end's own tests, fuzz targets and benchmarks: a
// plain one (no pages, string constants by index, '@', '~' and '&' as markup) and a paged one
// (page arguments, colour functions, negated string-constant indexes, STRING resources).
#pragma once

#include "frontend/expr_build.h"

namespace test_dialects {

// After the field come its lowest bit, its mask and an amount taken off before masking (0 if left
// out). STRING_P(2,3,4,5) packs 1 + (2<<4) + (4<<12) + (5<<16), and a zoom of 0 wraps to 7.
inline constexpr ExprPackField PLAIN_FIELDS[] = {
    {ExprTextField::ZoomX, 0, 7, 1},
    {ExprTextField::ZoomY, 4, 7, 1},
    {ExprTextField::LineGap, 12, 15},
    {ExprTextField::Space, 16, 255},
};

// The two numbers behind an operation are the least and greatest argument counts, so LO(1,2) is
// refused.
inline constexpr ExprFunction PLAIN_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    expr_extent_function("PICTURE_", ExprResourceKind::Picture, 1),
    expr_text_pack_function(3, 4, true,
                            "wrong number of parameter! STRING_P(zoomX,zoomY,height[,space])"),
    expr_text_extent_function(3, 3, "wrong number of parameter! STRING_W/H(!NAME!,par,font)"),
};

// Six fields for the six arguments of the pack function below. Their bit ranges must not overlap;
// StringCode takes bits 24 to 31 and so reaches the sign bit of a 32-bit result.
inline constexpr ExprPackField PAGED_FIELDS[] = {
    {ExprTextField::ZoomX, 0, 7, 1},  {ExprTextField::ZoomY, 4, 7, 1},
    {ExprTextField::AddWidth, 8, 15}, {ExprTextField::AddHeight, 12, 15},
    {ExprTextField::Space, 16, 255},  {ExprTextField::StringCode, 24, 255},
};

inline constexpr ExprFunction PAGED_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"SET_RGB", ExprOp::SetRgb, 3, 3},
    {"GET_G", ExprOp::GetG, 1, 1},
    expr_extent_function("PICTURE_", ExprResourceKind::Picture, -1),
    expr_extent_function("BUTTON_", ExprResourceKind::Button, -1),
    expr_text_pack_function(6, 6, false, nullptr),
    expr_text_extent_function(3, 4, "STRING_W/H: wrong count"),
};

// The capacity includes the 26 predefined letters A to Z, which leaves room for 4974 other
// constants.
inline constexpr ExprBuild PLAIN{
    .name = "plain",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = PLAIN_FUNCTIONS,
    .arithmetic = EXPR_ARITHMETIC_FUNCTIONS,
    .text = {.fields = PLAIN_FIELDS, .markup = "@~&"},
    .close_bracket_message = "missing bracket ')'",
    .strconst_arg_negated = false,
    .extent_page_argument = false,
};

// Designated initializers must follow the member order of ExprBuild, and members left out, such as
// the markup here, take their defaults. The low limits fill up after few definitions.
inline constexpr ExprBuild PAGED{
    .name = "paged",
    .constant_capacity = 100,
    .string_capacity = 100,
    .name_limit = 20,
    .functions = PAGED_FUNCTIONS,
    .arithmetic = EXPR_ARITHMETIC_FUNCTIONS,
    .text = {.fields = PAGED_FIELDS, .string_resources = true},
    .close_bracket_message = "missing closing bracket ')'",
    .strconst_arg_negated = true,
    .extent_page_argument = true,
};

}  // namespace test_dialects
