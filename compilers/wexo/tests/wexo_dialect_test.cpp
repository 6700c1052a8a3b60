// The expression dialect of the Wexo compiler.
#include <gtest/gtest.h>

#include "expr_harness.h"
#include "wexo/wexo_dialect.h"

namespace {

TEST(Dialects, WexoTakesUpperCaseP)
{
    ExprHarness h(wexo_expr_dialect());
    EXPECT_EQ(h.eval("STRING_P(2,3,4,5)"), 344097);
    EXPECT_EQ(h.eval("STRING_p(2,3,4)"), 0);  // measured, not packed: no string 2
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.eval("(1"), 1);
    EXPECT_EQ(h.messages, std::vector<std::string>{"missing closing bracket ')'"});
    EXPECT_EQ(h.state.markup, "@~&");
}

}  // namespace
