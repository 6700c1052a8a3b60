// The expression dialects of the Zolt and LOM series' compilers.
#include <gtest/gtest.h>

#include "expr_harness.h"
#include "zolt-family/series_dialects.h"

namespace {

TEST(Dialects, LomHasOnlyLoAndHiAndShortNames)
{
    ExprHarness h(lom_expr_dialect());
    // HI($1234) is $12, or 18, and LO(1) adds 1.
    EXPECT_EQ(h.eval("HI($1234)+LO(1)"), 19);
    EXPECT_EQ(h.eval("RANDOM(1,2)"), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{"unknown function \"RANDOM()\"!"});
    // Both names have 30 characters and differ only in the last. With 29 kept they are one
    // constant, so the second line replaces the value 1 with 2, and the lookup also shows that
    // case does not matter.
    h.constant_line("ABCDEFGHIJKLMNOPQRSTUVWXYZ123X=1");
    h.constant_line("ABCDEFGHIJKLMNOPQRSTUVWXYZ123Y=2");
    EXPECT_EQ(h.value("abcdefghijklmnopqrstuvwxyz123"), 2);
    EXPECT_EQ(h.state.constants.capacity, 1024u);
}

TEST(Dialects, BuiltInFontNamesAreTheLomCompilersOnly)
{
    ExprHarness lom(lom_expr_dialect());
    EXPECT_EQ(lom.value("INTERN8x8"), 4);
    ExprHarness lom450(lom450_expr_dialect());
    // A failed evaluation gives 0, which could also be a real result, so the message is checked as
    // well.
    EXPECT_EQ(lom450.eval("INTERN8x8"), 0);
    EXPECT_FALSE(lom450.messages.empty());
    EXPECT_EQ(lom450.eval("HI($1234)+LO(1)"), 19);
    EXPECT_EQ(lom450.state.constants.capacity, 1024u);
}

TEST(Dialects, Zolt450StringPackTakesFourAndExtentsTakePages)
{
    ExprHarness h(zolt450_expr_dialect());
    EXPECT_EQ(h.eval("STRING_P(1,1,0)"), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{
                              "wrong number of parameter! STRING_P(zoomX,zoomY,height,space)"});
    EXPECT_EQ(h.state.constants.capacity, 2000u);
    // Messages pile up across evaluations, so the earlier one is cleared before the next exact
    // comparison.
    h.messages.clear();
    EXPECT_EQ(h.eval("PICTURE_W(7,5)"), 0);  // a page argument: only "not available"
    EXPECT_EQ(h.messages, std::vector<std::string>{"PICTURE number 7 is not available!"});
}

TEST(Dialects, ZoltTakesOnePictureArgumentAndMeasuresWithMarkup)
{
    ExprHarness h(zolt_expr_dialect());
    EXPECT_EQ(h.eval("PICTURE_W(7,5)"), 0);
    // The zooms are stored less one: 1 + (2 << 4) + (4 << 12) + (5 << 16) = 1 + 32 + 16384 +
    // 327680.
    EXPECT_EQ(h.eval("STRING_P(2,3,4,5)"), 344097);
    // A missing bracket is reported, yet the value read so far is still returned.
    EXPECT_EQ(h.eval("(1"), 1);
    EXPECT_EQ(h.messages, (std::vector<std::string>{"PICTURE_W(): wrong number of parameters!",
                                                    "missing bracket ')'"}));
    EXPECT_EQ(h.state.markup, "@~&");
}

}  // namespace
