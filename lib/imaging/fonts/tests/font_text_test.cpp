// Font text: the reader's two passes and reports, the writer's exact text, the literal parsers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/fonts/font_text.h"
#include "modbmp_test_support.h"

namespace {

// The path is left out, because read_text passes the same one on each call.
struct Reported {
    std::string message;
    int line;
};

// Returns 1 when the text was read and 0 when it failed. The hook is passed even when reports is
// null, so the parser's reporting runs in either case.
int read_text(const std::string& text, ImageList& list, std::vector<Reported>* reports = nullptr)
{
    auto hook = [&](const std::string& m, const std::string&, int line) {
        if (reports)
            reports->push_back({m, line});
    };
    return bool(fxt_read_bytes(
        list, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        "t.fxt", hook));
}

TEST(FxtFile, CodeLinesOfEveryForm)
{
    struct Case {
        const char* text;
        int code;
        bool found;
    };
    // The byte 0xE9 must give 233 and not a negative number. 256 and -3 are valid results here,
    // because the limit of 0..255 belongs to fxt_parse. A lone "$" and "x" hold no number, which
    // only found can tell apart from a real 0.
    const Case cases[] = {{"65", 65, true},    {"$41", 65, true},     {"'A'", 65, true},
                          {"\"A\"", 65, true}, {"'\xE9'", 233, true}, {"$100", 256, true},
                          {"-3 x", -3, true},  {"$", 0, false},       {"x", 0, false}};
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(parse_char_code(c.text, &found), c.code) << c.text;
        EXPECT_EQ(found, c.found) << c.text;
    }
}

TEST(FxtFile, ParseNumberWalksTheText)
{
    const std::string t = "x=12,$1F,-3";
    size_t cur = 0;
    EXPECT_EQ(parse_number(t, cur), 12);
    EXPECT_EQ(parse_number(t, cur), 31);
    bool found = false;
    // This call reads the last number and leaves the cursor at the end, so the next one has
    // nothing to read and sets found to false.
    EXPECT_EQ(parse_number(t, cur, &found), -3);
    EXPECT_TRUE(found);
    EXPECT_EQ(cur, t.size());
    EXPECT_EQ(parse_number(t, cur, &found), 0);
    EXPECT_FALSE(found);
    const std::string u = "+7,8";
    cur = 0;
    EXPECT_EQ(parse_number(u, cur), 7);
    EXPECT_EQ(parse_number(u, cur), 8);
}

TEST(FxtFile, WriteThenReadGivesTheSameFont)
{
    ImageList list;
    // Codes 10, 65 and 67 span the 58 slots from 10 to 67, of which only three hold a picture.
    ASSERT_EQ(read_text("10\n#.\n.#\n\n65 'A'\n.#.\n#.#\n###\n\n67\n#\n#\n#\n", list), 1);
    EXPECT_EQ(list.first, 10);
    EXPECT_EQ(list.count, 58);
    EXPECT_TRUE(list.images[11].empty());
    EXPECT_EQ(list.images[65].width(), 3);
    EXPECT_EQ(list.images[65].height(), 3);
    EXPECT_EQ(list.images[65].x_ppm(), 2500);
    // The top row is ".#.", so x = 1 is ink and x = 0 is background.
    EXPECT_EQ(dib_get_index(list.images[65], 1, 0), 1u);
    EXPECT_EQ(dib_get_index(list.images[65], 0, 0), 0u);
    const std::string text = fxt_text(list);
    // The search finds the first code line, so the part before it is the whole header. The glyphs
    // measure 2x2, 3x3 and 1x3, hence various size with both maxima 3.
    EXPECT_EQ(text.substr(0, text.find("10  $0A")),
              "; First Nr    :  10\r\n; Last  Nr    :  67\r\n; Typ         : various size\r\n"
              "; max width   :   3\r\n; max height  :   3\r\n\r\n");
    EXPECT_NE(text.find("10  $0A\r\n#.\r\n.#\r\n\r\n"), std::string::npos);
    EXPECT_NE(text.find("65  $41  'A'\r\n.#.\r\n#.#\r\n###\r\n\r\n"), std::string::npos);
    ImageList back;
    // The written text has a header and CR LF line ends, which the first input lacked, so the
    // reader must cope with both.
    ASSERT_EQ(read_text(text, back), 1);
    EXPECT_EQ(back.first, list.first);
    EXPECT_EQ(back.count, list.count);
    // Going through all 256 slots also catches a picture in a slot that should be empty.
    for (int s = 0; s < 256; ++s)
        EXPECT_EQ(back.images[size_t(s)].packed, list.images[size_t(s)].packed) << s;

    modbmp_test::TempDir dir;
    ASSERT_TRUE(fxt_write(list, dir.file("f.fxt")));
    ImageList loaded;
    ASSERT_TRUE(fxt_load(loaded, dir.file("f.fxt")));
    EXPECT_EQ(loaded.images[67].packed, list.images[67].packed);
}

TEST(FxtFile, TypeLinesOfTheHeader)
{
    ImageList mono, prop;
    // Background dots count towards the width, so "#." is as wide as "##".
    ASSERT_EQ(read_text("65\n##\n\n66\n#.\n", mono), 1);
    EXPECT_NE(fxt_text(mono).find(
                  "; Typ         : monospaced\r\n; width       :   2\r\n; height      :   1\r\n"),
              std::string::npos);
    // The single "#" makes the second glyph narrower while the heights still agree, so the font is
    // proportional.
    ASSERT_EQ(read_text("65\n##\n\n66\n#\n", prop), 1);
    EXPECT_NE(fxt_text(prop).find(
                  "; Typ         : proportional\r\n; max width   :   2\r\n; height      :   1\r\n"),
              std::string::npos);
}

TEST(FxtFile, ErrorsAreReportedWithTheirLines)
{
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, int>> want;
    };
    const Case cases[] = {
        {"65\n##\n\n##\n##\n\n66\n#\n", {{"missing ASCII NR. !", 4}}},
        // Each row whose length differs is reported at the line before it: rows of 5, 5, 6
        // and 6 dots on lines 2 to 5 at lines 3 and 4.
        {"65\n#####\n#####\n######\n", {{"wrong character width (ASCII NR. 65)", 3}}},
        {"65\n#####\n#####\n######\n######\n",
         {{"wrong character width (ASCII NR. 65)", 3},
          {"wrong character width (ASCII NR. 65)", 4}}},
        {"$100\n#\n", {{"ASCII-Code 256 not allowed (0..255) !", 1}}},
        // Code lines without a number; their rows stay silent.
        {"$G\n#\n\n'\n#\n",
         {{"ASCII NR. is not a number !", 1}, {"ASCII NR. is not a number !", 4}}},
        {"65\n#\n\n65\n#\n", {{"ASCII-Code 65 defined twice !", 4}}},
    };
    for (const Case& c : cases) {
        std::vector<Reported> got;
        ImageList list;
        EXPECT_EQ(read_text(c.text, list, &got), 0) << c.text;
        EXPECT_EQ(list.count, 0);
        // A differing count must end the test here, since the loop below uses the same index for
        // both lists.
        ASSERT_EQ(got.size(), c.want.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].message, c.want[i].first);
            EXPECT_EQ(got[i].line, c.want[i].second);
        }
    }
}

TEST(FxtFile, CommentsBlankLinesAndEmptyFonts)
{
    ImageList list;
    // The comment between the rows does not end glyph 65, so it has two rows. Code 66 has none and
    // leaves its slot empty.
    ASSERT_EQ(read_text("65\r\n##\r\n; note\r\n##\r\n\r\n66\r\n67\r\n#\r\n", list), 1);
    EXPECT_EQ(list.images[65].height(), 2);
    EXPECT_TRUE(list.images[66].empty());  // a code line followed by a code line
    EXPECT_EQ(list.images[67].height(), 1);
    EXPECT_EQ(read_text("; only a header\n\n", list), 0);
    // Both code lines are valid, but without rows there is no glyph, so the reading fails although
    // no error is reported.
    EXPECT_EQ(read_text("65\n66\n", list), 0);
    ImageList empty;
    EXPECT_EQ(fxt_text(empty), "");
}

TEST(FxtFile, CodesBelow32HaveNoCharacterPart)
{
    ImageList list;
    // Code 10 is a line feed, which in quotes would split the code line. The CR LF in front of
    // "10" comes from the blank line that ends the header.
    ASSERT_EQ(read_text("10\n#\n", list), 1);
    EXPECT_NE(fxt_text(list).find("\r\n10  $0A\r\n#\r\n"), std::string::npos);
}

}  // namespace
