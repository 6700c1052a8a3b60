/*
 * Describes five dialects of the expression language as constant data: table capacities,
 * significant name length, built-in functions with their argument counts, and error wording. Each
 * build object points at one function table, and the accessors at the end return references to
 * these objects. They exist for the whole run, so an evaluator state can keep a plain pointer to
 * its build. expr_state_init takes the capacities and name limit from it, while function calls and
 * bracket checks consult the rest during evaluation. Table order is part of the behaviour, because
 * the first matching row takes a call.
 */
#include "frontend/expr_build.h"

namespace {

constexpr const char* STRING_P_ZOLT_MESSAGE =
    "wrong number of parameter! STRING_P(zoomX,zoomY,height[,space])";
// Shared by both tables that take exactly three arguments here, so a change of wording shows in
// each of them.
constexpr const char* STRING_WH_ZOLT_MESSAGE =
    "wrong number of parameter! STRING_W/H(!NAME!,par,font)";
// Two wordings of one error; expect_close_bracket reports whichever the build names.
constexpr const char* MISSING_BRACKET = "missing bracket ')'";
constexpr const char* MISSING_CLOSING_BRACKET = "missing closing bracket ')'";

// The arithmetic functions every build with more than LO and HI shares, in test order.
#define EXPR_COMMON_TAIL                                                                           \
    {"RANDOM", ExprOp::Random, 2, 3}, {"MOD", ExprOp::Mod, 2, 2}, {"SIN", ExprOp::Sin, 2, 2},      \
        {"COS", ExprOp::Cos, 2, 2}, {"TAN", ExprOp::Tan, 2, 2}, {"MIN", ExprOp::Min, 2, -1},       \
        {"MAX", ExprOp::Max, 2, -1},                                                               \
    {                                                                                              \
        "AVG", ExprOp::Avg, 2, -1                                                                  \
    }

// The two STRING_ rows must keep their order. STRING_W fails the first row's selector P and falls
// through to the second, whose missing selector accepts any last character; placed first, that row
// would also take STRING_P. PICTURE_ accepts a single argument here.
const ExprFunction ZOLT_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {.name = "PICTURE_", .op = ExprOp::Extent, .min_args = 1, .max_args = 1, .prefix = true},
    {.name = "STRING_",
     .op = ExprOp::StringPack,
     .min_args = 3,
     .max_args = 4,
     .prefix = true,
     .selectors = "P",
     .selector_case_sensitive = true,
     .count_message = STRING_P_ZOLT_MESSAGE},
    {.name = "STRING_",
     .op = ExprOp::StringExtent,
     .min_args = 3,
     .max_args = 3,
     .prefix = true,
     .count_message = STRING_WH_ZOLT_MESSAGE},
    EXPR_COMMON_TAIL,
};

// Differs from ZOLT_FUNCTIONS in two counts: PICTURE_ has no upper bound, and STRING_P needs all
// four arguments. STRING_P(1,1,16) is therefore accepted there but is a count error here.
const ExprFunction ZOLT450_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {.name = "PICTURE_", .op = ExprOp::Extent, .min_args = 1, .max_args = -1, .prefix = true},
    {.name = "STRING_",
     .op = ExprOp::StringPack,
     .min_args = 4,
     .max_args = 4,
     .prefix = true,
     .selectors = "P",
     .selector_case_sensitive = true,
     .count_message = "wrong number of parameter! STRING_P(zoomX,zoomY,height,space)"},
    {.name = "STRING_",
     .op = ExprOp::StringExtent,
     .min_args = 3,
     .max_args = 3,
     .prefix = true,
     .count_message = STRING_WH_ZOLT_MESSAGE},
    EXPR_COMMON_TAIL,
};

const ExprFunction LOM_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
};

// One Extent row per resource kind, since the kind comes from the row that matched and not from
// the arguments. The selector P ignores case here, so STRING_p packs as well instead of falling
// through to the measuring row.
const ExprFunction ZOLTTFT_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {"GET_R", ExprOp::GetR, 1, 1},
    {"GET_G", ExprOp::GetG, 1, 1},
    {"GET_B", ExprOp::GetB, 1, 1},
    {"SET_RGB", ExprOp::SetRgb, 3, 3},
    {.name = "PICTURE_",
     .op = ExprOp::Extent,
     .min_args = 1,
     .max_args = -1,
     .prefix = true,
     .kind = ExprResourceKind::Picture},
    {.name = "ANIMATION_",
     .op = ExprOp::Extent,
     .min_args = 1,
     .max_args = -1,
     .prefix = true,
     .kind = ExprResourceKind::Animation},
    {.name = "BUTTON_",
     .op = ExprOp::Extent,
     .min_args = 1,
     .max_args = -1,
     .prefix = true,
     .kind = ExprResourceKind::Button},
    {.name = "INSTRUMENT_",
     .op = ExprOp::Extent,
     .min_args = 1,
     .max_args = -1,
     .prefix = true,
     .kind = ExprResourceKind::Instrument},
    {.name = "STRING_",
     .op = ExprOp::StringPack,
     .min_args = 6,
     .max_args = 6,
     .prefix = true,
     .selectors = "P",
     .count_message = "wrong number of parameter! "
                      "STRING_P(zoomX,zoomY,addwidth,addheight,space,stringcode)"},
    {.name = "STRING_",
     .op = ExprOp::StringExtent,
     .min_args = 3,
     .max_args = 4,
     .prefix = true,
     .count_message = "wrong number of parameter! STRING_W/H(str,par,font[,page])"},
    EXPR_COMMON_TAIL,
};

#undef EXPR_COMMON_TAIL

const ExprBuild ZOLT{
    .name = "Zolt",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = ZOLT_FUNCTIONS,
    .string_pack = ExprStringPack::Zolt,
    .close_bracket_message = MISSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = false,
};
const ExprBuild ZOLT450{
    .name = "Zolt450",
    .constant_capacity = 2000,
    .string_capacity = 2000,
    .name_limit = 60,
    .functions = ZOLT450_FUNCTIONS,
    .string_pack = ExprStringPack::Zolt,
    .close_bracket_message = MISSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = true,
};
// A string capacity of 0 also makes function_call stop treating '!' as the start of a string
// constant argument.
const ExprBuild LOM{
    .name = "LOM",
    .constant_capacity = 1024,
    .string_capacity = 0,
    .name_limit = 29,
    .functions = LOM_FUNCTIONS,
    .string_pack = ExprStringPack::Zolt,
    .close_bracket_message = MISSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = false,
};
// With strconst_arg_negated set, a !NAME! argument of index 5 reaches the function as -5, which
// keeps it apart from a positive number written in the same place.
const ExprBuild ZOLTTFT{
    .name = "ZoltTFT",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = ZOLTTFT_FUNCTIONS,
    .string_pack = ExprStringPack::Tft,
    .close_bracket_message = MISSING_CLOSING_BRACKET,
    .strconst_arg_negated = true,
    .extent_page_argument = true,
};
// The Wexo compiler's function set is the Zolt compiler's.
const ExprBuild WEXO{
    .name = "Wexo",
    .constant_capacity = 5000,
    .string_capacity = 5000,
    .name_limit = 80,
    .functions = ZOLT_FUNCTIONS,
    .string_pack = ExprStringPack::Zolt,
    .close_bracket_message = MISSING_CLOSING_BRACKET,
    .strconst_arg_negated = false,
    .extent_page_argument = false,
};

}  // namespace

// The accessors are the only way to these builds from outside, as the objects sit in an unnamed
// namespace. Each returns the same object on every call.
const ExprBuild& expr_build_zolt()
{
    return ZOLT;
}
const ExprBuild& expr_build_zolt450()
{
    return ZOLT450;
}
const ExprBuild& expr_build_lom()
{
    return LOM;
}
const ExprBuild& expr_build_zolttft()
{
    return ZOLTTFT;
}
// Shares the function table of ZOLT, so a change to that table changes this dialect too; only the
// name and the bracket message differ.
const ExprBuild& expr_build_wexo()
{
    return WEXO;
}
