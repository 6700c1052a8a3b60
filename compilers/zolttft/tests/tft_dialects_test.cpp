// The expression dialect of the ZoltTFT compiler.
#include <gtest/gtest.h>

#include "expr_harness.h"
#include "zolttft/tft_dialects.h"

namespace {

TEST(Dialects, ZoltTftFunctions)
{
    ExprHarness h(zolttft_expr_dialect());
    EXPECT_EQ(h.eval("SET_RGB(0,1,2)"), 258);
    EXPECT_EQ(h.eval("GET_G(SET_RGB(0,1,2))"), 1);
    EXPECT_EQ(h.eval("GET_R($123456)+GET_B($123456)"), 0x12 + 0x56);
    EXPECT_EQ(h.eval("STRING_P(1,1,0,0,0,0)"), 0);
    EXPECT_EQ(h.eval("STRING_P(2,1,1,0,0,0)"), 257);
    EXPECT_EQ(h.eval("string_p(1,1,0,0,0,65)"), 65 << 24);
    EXPECT_EQ(h.eval("MIN(!X!,5)"), 1);  // no string X: index -1, given negated
    EXPECT_EQ(h.messages, std::vector<std::string>{"string-constant !X! not defined !"});
    h.messages.clear();
    EXPECT_EQ(h.eval("STRING_P(1,1,0)"), 0);
    EXPECT_EQ(h.eval("(1"), 1);
    EXPECT_EQ(h.eval("BUTTON_W(4)"), 0);
    EXPECT_EQ(h.eval("INSTRUMENT_H(4,2)"), 0);
    EXPECT_EQ(
        h.messages,
        (std::vector<std::string>{
            "wrong number of parameter! STRING_P(zoomX,zoomY,addwidth,addheight,space,stringcode)",
            "missing closing bracket ')'", "BUTTON number 4 is not available!",
            "INSTRUMENT number 4 is not available!"}));
    EXPECT_EQ(h.state.markup, "");
}

}  // namespace
