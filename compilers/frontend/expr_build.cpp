#include "frontend/expr_build.h"

namespace {

constexpr const char* STRING_P_ZOLT_MESSAGE =
    "wrong number of parameter! STRING_P(zoomX,zoomY,height[,space])";
constexpr const char* STRING_WH_ZOLT_MESSAGE =
    "wrong number of parameter! STRING_W/H(!NAME!,par,font)";
constexpr const char* MISSING_BRACKET = "missing bracket ')'";
constexpr const char* MISSING_CLOSING_BRACKET = "missing closing bracket ')'";

// The arithmetic functions every build with more than LO and HI shares, in test order.
#define EXPR_COMMON_TAIL                                                  \
    {"RANDOM", ExprOp::Random, 2, 3}, {"MOD", ExprOp::Mod, 2, 2},         \
    {"SIN", ExprOp::Sin, 2, 2}, {"COS", ExprOp::Cos, 2, 2},               \
    {"TAN", ExprOp::Tan, 2, 2}, {"MIN", ExprOp::Min, 2, -1},              \
    {"MAX", ExprOp::Max, 2, -1}, {"AVG", ExprOp::Avg, 2, -1}

const ExprFunction ZOLT_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {"PICTURE_", ExprOp::Extent, 1, 1, true},
    {"STRING_", ExprOp::StringPack, 3, 4, true, "P", true, STRING_P_ZOLT_MESSAGE},
    {"STRING_", ExprOp::StringExtent, 3, 3, true, nullptr, false, STRING_WH_ZOLT_MESSAGE},
    EXPR_COMMON_TAIL,
};

const ExprFunction ZOLT450_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {"PICTURE_", ExprOp::Extent, 1, -1, true},
    {"STRING_", ExprOp::StringPack, 4, 4, true, "P", true,
     "wrong number of parameter! STRING_P(zoomX,zoomY,height,space)"},
    {"STRING_", ExprOp::StringExtent, 3, 3, true, nullptr, false, STRING_WH_ZOLT_MESSAGE},
    EXPR_COMMON_TAIL,
};

const ExprFunction LOM_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
};

const ExprFunction ZOLTTFT_FUNCTIONS[] = {
    {"LO", ExprOp::Lo, 1, 1},
    {"HI", ExprOp::Hi, 1, 1},
    {"GET_R", ExprOp::GetR, 1, 1},
    {"GET_G", ExprOp::GetG, 1, 1},
    {"GET_B", ExprOp::GetB, 1, 1},
    {"SET_RGB", ExprOp::SetRgb, 3, 3},
    {"PICTURE_", ExprOp::Extent, 1, -1, true, nullptr, false, nullptr, ExprResourceKind::Picture},
    {"ANIMATION_", ExprOp::Extent, 1, -1, true, nullptr, false, nullptr,
     ExprResourceKind::Animation},
    {"BUTTON_", ExprOp::Extent, 1, -1, true, nullptr, false, nullptr, ExprResourceKind::Button},
    {"INSTRUMENT_", ExprOp::Extent, 1, -1, true, nullptr, false, nullptr,
     ExprResourceKind::Instrument},
    {"STRING_", ExprOp::StringPack, 6, 6, true, "P", false,
     "wrong number of parameter! "
     "STRING_P(zoomX,zoomY,addwidth,addheight,space,stringcode)"},
    {"STRING_", ExprOp::StringExtent, 3, 4, true, nullptr, false,
     "wrong number of parameter! STRING_W/H(str,par,font[,page])"},
    EXPR_COMMON_TAIL,
};

#undef EXPR_COMMON_TAIL

const ExprBuild ZOLT{"Zolt", 5000, 5000, 80, ZOLT_FUNCTIONS, ExprStringPack::Zolt,
                     MISSING_BRACKET, false, false};
const ExprBuild ZOLT450{"Zolt450", 2000, 2000, 60, ZOLT450_FUNCTIONS, ExprStringPack::Zolt,
                        MISSING_BRACKET, false, true};
const ExprBuild LOM{"LOM", 1024, 0, 29, LOM_FUNCTIONS, ExprStringPack::Zolt, MISSING_BRACKET,
                    false, false};
const ExprBuild ZOLTTFT{"ZoltTFT", 5000, 5000, 80, ZOLTTFT_FUNCTIONS, ExprStringPack::Tft,
                        MISSING_CLOSING_BRACKET, true, true};
// The Wexo compiler's function set is the Zolt compiler's.
const ExprBuild WEXO{"Wexo", 5000, 5000, 80, ZOLT_FUNCTIONS, ExprStringPack::Zolt,
                     MISSING_CLOSING_BRACKET, false, false};

}  // namespace

const ExprBuild& expr_build_zolt() { return ZOLT; }
const ExprBuild& expr_build_zolt450() { return ZOLT450; }
const ExprBuild& expr_build_lom() { return LOM; }
const ExprBuild& expr_build_zolttft() { return ZOLTTFT; }
const ExprBuild& expr_build_wexo() { return WEXO; }
