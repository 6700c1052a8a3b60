#include "lomeditor/core/caret_line.h"
#include "lomeditor/core/search_state.h"

#include <gtest/gtest.h>

TEST(SearchState, FindOptionReadAndWritten)
{
    EXPECT_EQ(ide_parse_find_option("1,0,0,0,1,0"), FindOptions{});
    FindOptions o = ide_parse_find_option("0,1,1,1,2,12");
    EXPECT_EQ(o, (FindOptions{0, 1, 1, 1, FIND_BACKWARD, FIND_SCOPE_SELECTION}));
    EXPECT_EQ(ide_format_find_option(o), "0,1,1,1,2,12");
    // Missing or unreadable numbers keep their defaults; a direction other than 2 is forwards.
    EXPECT_EQ(ide_parse_find_option("0,x,1"), (FindOptions{0, 0, 1, 0, FIND_FORWARD, 0}));
    EXPECT_EQ(ide_parse_find_option("1,0,0,0,7,11").direction, FIND_FORWARD);
    EXPECT_EQ(ide_parse_find_option(""), FindOptions{});
}

TEST(SearchState, HistoryTakesTheTextOnTop)
{
    SearchHistory h{};
    for (const char* t : {"one", "two", "three"})
        ide_history_take(h, t);
    EXPECT_EQ(ide_history_list(h), (std::vector<std::string>{"three", "two", "one"}));
    EXPECT_EQ(h[0], "three");
    // The entry the text is a prefix of (any case) leaves the list; the first entry is
    // tried last.
    ide_history_take(h, "TW");
    EXPECT_EQ(ide_history_list(h), (std::vector<std::string>{"TW", "three", "one"}));
    ide_history_take(h, "t");
    EXPECT_EQ(ide_history_list(h), (std::vector<std::string>{"t", "TW", "one"}));
    // At most eight entries.
    for (int k = 0; k < 10; ++k)
        ide_history_take(h, "x" + std::to_string(k));
    EXPECT_EQ(ide_history_list(h).size(), 8u);
    EXPECT_EQ(ide_history_list(h).front(), "x9");
    EXPECT_EQ(ide_history_list(h).back(), "x2");
    // An empty text empties only the current one; a long one is cut to 255 characters.
    ide_history_take(h, "");
    EXPECT_TRUE(h[0].empty());
    EXPECT_EQ(h[1], "x9");
    ide_history_take(h, std::string(300, 'a'));
    EXPECT_EQ(h[1].size(), 255u);
}

TEST(SearchState, CountsAsSaved)
{
    struct Case {
        const char* bytes;
        TextCounts want;
    };
    const Case cases[] = {
        {"ab cd\r\ne", {2, 3, 5, 8}},
        {"", {1, 0, 0, 0}},
        {"\r\n\r\n", {3, 0, 0, 4}},
        {"\t\xE4\xF6\v\f x", {1, 2, 3, 7}},
    };
    for (const Case& c : cases) {
        TextCounts got;
        ide_count_text(got, c.bytes);
        EXPECT_EQ(got.lines, c.want.lines) << c.bytes;
        EXPECT_EQ(got.words, c.want.words) << c.bytes;
        EXPECT_EQ(got.characters, c.want.characters) << c.bytes;
        EXPECT_EQ(got.bytes, c.want.bytes) << c.bytes;
    }
    // All documents add up.
    TextCounts all;
    ide_count_text(all, "a\r\n");
    ide_count_text(all, "b c");
    EXPECT_EQ(all.lines, 3);
    EXPECT_EQ(all.words, 3);
}

TEST(CaretLine, FontLines)
{
    for (const char* l : {"WINFONT 1 \"Arial\"", "\twinfont", "Font 2 <a.fxt>", "fONTX"})
        EXPECT_TRUE(ide_is_font_line(l)) << l;
    for (const char* l : {"FON", "#ZF 1", "", "WINFO"})
        EXPECT_FALSE(ide_is_font_line(l)) << l;
}
