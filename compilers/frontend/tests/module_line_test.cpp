// The module line (model selection and title) and the default title.
#include <gtest/gtest.h>

#include "frontend/module_line.h"
#include "support/test_profile.h"

namespace {

// Compiles one source line in a fresh context and returns the context.
CompileContext& compile_one(FrontTest& t, const std::string& source)
{
    t.write("main.src", source);
    t.run({"main.src"});
    return *t.ctx;
}

}  // namespace

TEST(ModuleLine, ModelAndTitle)
{
    struct Case {
        std::string source;
        int row;
        std::string title;
        int32_t image_length;
    } cases[] = {
        {"Zolt436-D 'Test #1'\n", MODULE_ZOLT436_D, "Test ##1", 3632},
        {"zolt418-c <My title>\n", MODULE_ZOLT418_C, "My title", 5888},
        {"ZOLT422-D \"dq\"\n", MODULE_ZOLT422_D, "dq", 5888},
        {"  ZoltTFT68-R <a> 'b'\n", MODULE_ZOLTTFT68_R, "a", 5888},
        {"ZOLT418-C 'unclosed\n", MODULE_ZOLT418_C, "unclosed", 5888},
        {"ZOLT418-C <" + std::string(40, 'x') + ">\n", MODULE_ZOLT418_C, std::string(30, 'x'),
         5888},
        {"ZOLT418-C <" + std::string(20, '#') + ">\n", MODULE_ZOLT418_C, std::string(40, '#'),
         5888},
        {"ZOLT418-C <ab\xe4xy>\n", MODULE_ZOLT418_C, "ab", 5888},
        {"ZOLT418-C\n", MODULE_ZOLT418_C, "main.EEP", 5888},  // default title from the upload path
        {"ZOLTXYZ <t>\n", -1, "t", 0},                        // no row, title still read
        {"Zolt436-D <one>\nZolt418-C <two>\n", MODULE_ZOLT436_D, "two",
         3632},  // second changes no model
    };
    for (const Case& c : cases) {
        FrontTest t;
        CompileContext& ctx = compile_one(t, c.source);
        EXPECT_EQ(ctx.module_row, c.row) << c.source;
        EXPECT_EQ(ctx.title, c.title) << c.source;
        EXPECT_EQ(ctx.image.length, c.image_length) << c.source;
    }
}

TEST(ModuleLine, AssignmentIsNoModuleLine)
{
    // A '=' before the ';' makes any statement a constant line, also in a quoted title.
    FrontTest t;
    CompileContext& ctx = compile_one(t, "ZOLT418-C 'a=b'\nZOLT436-D ; x=y\n");
    EXPECT_EQ(ctx.module_row, MODULE_ZOLT436_D);
    EXPECT_EQ(ctx.error_count, 0);
}

TEST(ModuleLine, DefaultTitleFromPath)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    EXPECT_EQ(module_title_from_path(ctx, "dir\\sub/#x#.EEP"), "##x##.EEP");
    EXPECT_EQ(module_title_from_path(ctx, std::string(40, 'a')), std::string(30, 'a'));
    EXPECT_EQ(module_title_from_path(ctx, "/p/ab\xfc"
                                          "cd"),
              "ab");
}
