// Words, names in angle brackets, quoted texts and full paths at the source cursor.
#include <gtest/gtest.h>

#include "frontend/source_names.h"
#include "frontend/source_reader.h"
#include "support/test_profile.h"

// Checks how names are picked off the current line and turned into full paths and file lists. The
// word, angle and quote tests set ctx.line and ctx.cursor by hand and look at where the cursor
// ends up. The path test needs an open source, because dot names resolve against that file's
// folder. The pattern tests need real files in the work folder, since the result lists what is on
// disk.
TEST(SourceNames, SkipWordStopsOnSeparators)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    struct Case {
        std::string line;
        size_t from, to;
    } cases[] =
        {
            {"FONT 1", 0, 4}, {"FONT\t1", 0, 4}, {"FONT,1", 0, 4}, {"FONT;1", 0, 4},
            {"FONT:1", 0, 4}, {"FONT<a>", 0, 4}, {"FONT", 0, 4},   {"A-B=C D", 0, 5},
            {"X ,", 1, 1},  // already on a separator: does not move
            {"", 0, 0},
        };
    for (const Case& c : cases) {
        ctx.line = c.line;
        ctx.cursor = c.from;
        source_skip_word(ctx);
        EXPECT_EQ(ctx.cursor, c.to) << c.line;
    }
}

TEST(SourceNames, AngleNamesAndQuotedTexts)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    struct Case {
        std::string line;
        bool angle_found;
        std::string angle;
        // The cursor rests on the character that ended the name, not behind it: in "X <a b>, 3"
        // that is the '>' at 6. An unclosed name ends at the line length, 11.
        size_t angle_cursor;
        bool quote_found;
        std::string quote;
    } cases[] = {
        {"X <a b>, 3", true, "a b", 6, false, ""},
        {"X <>", true, "", 3, false, ""},
        {"X <unclosed", true, "unclosed", 11, false, ""},
        {"X <ctl\tx>", true, "ctl", 6, false, ""},
        {"X \"q <n>\" \"r\"", true, "n", 7, true, "q <n>"},
        {"X \"only one", false, "", 0, false, ""},
        {"X <\xe4\xf6>", true, "\xe4\xf6", 5, false, ""},
    };
    for (const Case& c : cases) {
        // Both outputs start as "old" because a failed read must clear them: a miss expects "",
        // not the earlier text.
        std::string name = "old";
        ctx.line = c.line;
        ctx.cursor = 0;
        EXPECT_EQ(source_angle_name(ctx, name), c.angle_found) << c.line;
        EXPECT_EQ(name, c.angle) << c.line;
        EXPECT_EQ(ctx.cursor, c.angle_cursor) << c.line;
        // The angle read has moved the cursor. Left at 7 in the line with two quoted texts, the
        // next read would start inside the first one.
        ctx.cursor = 0;
        std::string text = "old";
        EXPECT_EQ(source_quoted_text(ctx, text), c.quote_found) << c.line;
        EXPECT_EQ(text, c.quote) << c.line;
    }
}

TEST(SourceNames, FullPaths)
{
    FrontTest t;
    t.write("proj/main.src", "\n");
    CompileContext& ctx = t.fresh();
    ctx.io.work_dir = "/w";
    // Gives the context a current frame, whose path the loop sets and whose folder is the base for
    // dot names.
    ASSERT_TRUE(source_open_include(ctx, t.work + "/proj/main.src", 1));
    const std::string src = t.work + "/proj/";
    struct Case {
        std::string path;  // PATH of the current file
        std::string name, full;
    } cases[] = {
        {"", "x.lmi", "/w/x.lmi"},
        {"", "sub\\x.lmi", "/w/sub/x.lmi"},
        {"", ".\\x.lmi", src + "x.lmi"},
        {"", "..\\up\\x.lmi", t.work + "/up/x.lmi"},
        {"", "\\abs\\x.lmi", "/abs/x.lmi"},
        {"", "C:\\a\\x.lmi", "C:/a/x.lmi"},  // a drive name is used as it is
        {"lib/", "sub\\x.lmi", "/w/lib/sub/x.lmi"},
        {"lib/", ".\\x.lmi", src + "x.lmi"},  // dot names take no PATH
        {"./lib/", "x.lmi", src + "lib/x.lmi"},
        {"/abs/", "x.lmi", "/abs/x.lmi"},
        {"", "a/./b/../c", "/w/a/c"},
    };
    for (const Case& c : cases) {
        ctx.frame().path = c.path;
        // Works on a copy, because source_full_path replaces its argument with the result.
        std::string name = c.name;
        EXPECT_TRUE(source_full_path(ctx, name)) << c.name;
        EXPECT_EQ(name, c.full) << c.path << " + " << c.name;
    }
    std::string long_name(600, 'x');
    EXPECT_FALSE(source_full_path(ctx, long_name));
    EXPECT_EQ(long_name, std::string(600, 'x'));
}

namespace {

TEST(SourceNames, PatternsStandForTheirFilesSorted)
{
    FrontTest t;
    for (const char* name : {"pic13.bmp", "PIC12.BMP", "pic1x.bmp", "pic123.bmp", "pics.txt",
                             "sub/pic14.bmp", "pic.bmp"})
        t.write(name, "x");
    CompileContext& ctx = t.fresh();
    ctx.line = "<pic??.bmp>";
    std::string name;
    // Each '?' takes exactly one character, so pic.bmp is too short and pic123.bmp too long;
    // letter case is ignored and sub is not searched. The first number comes from the '?' places
    // of the first sorted name, here "12".
    ASSERT_TRUE(source_file_name(ctx, name));
    EXPECT_EQ(ctx.files.dir, t.work + "/");
    EXPECT_EQ(ctx.files.names, (std::vector<std::string>{"PIC12.BMP", "pic13.bmp", "pic1x.bmp"}));
    EXPECT_EQ(ctx.files.first_number, 12);

    ctx.line = "<sub/*.BMP>";  // '*' without '?' is no pattern
    ctx.cursor = 0;
    ASSERT_TRUE(source_file_name(ctx, name));
    EXPECT_TRUE(ctx.files.names.empty());
    source_expand_pattern(ctx, t.work + "/sub/p?c*", ctx.files);
    EXPECT_EQ(ctx.files.names, std::vector<std::string>{"pic14.bmp"});
    EXPECT_EQ(ctx.files.first_number, -1);  // 'i' stands where the '?' does
    source_expand_pattern(ctx, t.work + "/none/?", ctx.files);
    EXPECT_TRUE(ctx.files.names.empty());
    EXPECT_EQ(ctx.error_count, 0);
}

TEST(SourceNames, PatternsKeepAtMostTheirLimit)
{
    FrontTest t;
    // The <= writes one file more than the limit. The names start at f1000, so the 256th and last
    // one kept is f1255; f1256 is dropped and counts as one error.
    for (size_t i = 0; i <= FILE_LIST_LIMIT; ++i)
        t.write("f" + std::to_string(1000 + i), "");
    CompileContext& ctx = t.fresh();
    source_expand_pattern(ctx, t.work + "/f????", ctx.files);
    EXPECT_EQ(ctx.files.names.size(), FILE_LIST_LIMIT);
    EXPECT_EQ(ctx.files.names.back(), "f1255");
    EXPECT_EQ(ctx.error_count, 1);
}

}  // namespace
