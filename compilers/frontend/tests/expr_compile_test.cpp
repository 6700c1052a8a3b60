// Constants, INFO lines and expressions in parameters, compiled through the whole front end.
#include <gtest/gtest.h>

#include "frontend/expr_context.h"
#include "support/test_profile.h"

namespace {

TEST(ExprCompile, ConstantsInfoAndErrorsReachTheLog)
{
    FrontTest t;
    t.write("part.lmi", "N++\r\n");
    t.write("main.zmc", "; constants\r\n"
                        "SPEED = 7\r\n"
                        "SPEED += 3 ; comment\r\n"
                        "INFO 'speed=',SPEED,'\\n'\r\n"
                        "X = 7 / 0\r\n"
                        "INFO !STR(-5,4)!,!HEXSTR(255,-4)!,!BINSTR(5,0)!\r\n"
                        "PICTURE 1 <a=b.bmp>\r\n"
                        "INFO PICTURE;,X\r\n"
                        "N = 0\r\n"
                        "INCLUDE <part.lmi>, 1+1\r\n"
                        "info 'N=',N,' X=',x\r\n");
    EXPECT_EQ(t.run({"main.zmc"}), 1);
    std::string log = t.log();
    EXPECT_NE(log.find("speed= 10 \r\n\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--->LINE 5: division by zero\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("00-5   FF 101\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("66\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("N= 2  X= 7\r\n"), std::string::npos) << log;
    EXPECT_EQ(t.ctx->error_count, 1);
}

// The 0 ends the string constant, so 'cut' is lost and !NAME! holds "abC005". Names are found with
// case ignored, as !copy! shows. The two malformed lines give one error each and do not stop the
// compile.
TEST(ExprCompile, StringConstantLinesAndTheirUse)
{
    FrontTest t;
    t.write("main.zmc", "!NAME!='ab',$43,!STR(5,3)!,0,'cut'\r\n"
                        "!COPY! = !NAME!,'+'\r\n"
                        "INFO !NAME!,!copy!\r\n"
                        "!BAD=1\r\n"
                        "!NOEQ!\r\n");
    EXPECT_EQ(t.run({"main.zmc"}), 1);
    std::string log = t.log();
    EXPECT_NE(log.find("abC005 abC005+\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("--->LINE 4: Wrong string-constant name (!NAME!)"), std::string::npos);
    EXPECT_NE(log.find("--->LINE 5: Wrong string-constant definition !"), std::string::npos);
    EXPECT_EQ(t.ctx->error_count, 2);
}

// The second run must not see the A = 1 and QQ = 5 of the first. Its search text has 65 alone on a
// line, which the "65 66" of the first run cannot match.
TEST(ExprCompile, EveryCompileStartsFromFreshTables)
{
    FrontTest t;
    t.write("main.zmc", "INFO A,B\r\nA = 1\r\nQQ = 5\r\n");
    EXPECT_EQ(t.run({"main.zmc"}), 0);
    EXPECT_NE(t.log().find("65 66\r\n"), std::string::npos);
    t.write("main.zmc", "INFO A\r\nINFO QQ\r\n");
    EXPECT_EQ(t.run({"main.zmc"}), 1);  // QQ is gone, A is 65 again
    EXPECT_NE(t.log().find("\r\n65\r\n"), std::string::npos) << t.log();
    EXPECT_NE(t.log().find("--->LINE 2: Constant \"QQ\" not defined !"), std::string::npos);
}

}  // namespace
