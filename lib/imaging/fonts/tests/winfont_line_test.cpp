// The WINFONT line of every compiler and of the font import.
#include <gtest/gtest.h>

#include <string>

#include "imaging/fonts/winfont_line.h"

namespace {

TEST(WinfontLine, Parameters)
{
    struct Case {
        const char* text;
        int charset, bold, size, ranges, first0, last0, first1, last1;
    };
    // After the character set and the bold flag, codes come either as ranges joined by "+" or as
    // two plain fields, first and last, with the size behind them. A "$" marks hexadecimal, so
    // $41-$5A is 65 to 90. Fields left out give size 24 and codes 32 to 127.
    const Case cases[] = {
        {"", 0, 0, 24, 1, 32, 127, 0, 0},
        {",0,1,32-127+160-255,16", 0, 1, 16, 2, 32, 127, 160, 255},
        {",0,0,48,57,12", 0, 0, 12, 1, 48, 57, 0, 0},
        {",-33,0,$41-$5A", -33, 0, 24, 1, 65, 90, 0, 0},
        {",204,0,192", 204, 0, 24, 1, 192, 192, 0, 0},  // a lone code: that one code
    };
    for (const Case& c : cases) {
        // A new import for each row keeps values of the row before from passing as defaults.
        WinFontImport imp;
        std::string message;
        ASSERT_TRUE(winfont_parse_params(c.text, imp, message)) << c.text;
        EXPECT_EQ(imp.charset, c.charset) << c.text;
        EXPECT_EQ(imp.bold, c.bold) << c.text;
        EXPECT_EQ(imp.size, c.size) << c.text;
        ASSERT_EQ(imp.range_count, c.ranges) << c.text;
        EXPECT_EQ(imp.ranges[0].first_code, c.first0);
        EXPECT_EQ(imp.ranges[0].last_code, c.last0);
        // Rows with one range carry zeros for the second, which are not compared.
        if (c.ranges > 1) {
            EXPECT_EQ(imp.ranges[1].first_code, c.first1);
            EXPECT_EQ(imp.ranges[1].last_code, c.last1);
        }
    }
    // The lone codes 1 to 31 make 31 ranges, one above the limit.
    std::string many = ",0,0,1";
    for (int i = 2; i <= 31; ++i)
        many += "+" + std::to_string(i);
    WinFontImport imp;
    std::string message;
    EXPECT_FALSE(winfont_parse_params(many, imp, message));
    EXPECT_EQ(message, "too many code ranges (max. 30) !");
    // Both kinds of slash become underscores, while dots stay.
    EXPECT_EQ(font_file_part("../a/b\\c"), ".._a_b_c");
}

TEST(WinfontLine, FaceNameAndNumbers)
{
    WinFontImport imp;
    std::string message;
    ASSERT_TRUE(winfont_parse_line(" \"DejaVu Sans\",0,1,48,57,12 ; digits", imp, message));
    EXPECT_EQ(imp.face, "DejaVu Sans");
    EXPECT_EQ(imp.bold, 1);
    EXPECT_EQ(imp.ranges[0].first_code, 48);
    EXPECT_EQ(imp.ranges[0].last_code, 57);
    EXPECT_EQ(imp.size, 12);
    // A face without its closing quote ends at the line's end; no quote at all is refused.
    ASSERT_TRUE(winfont_parse_line("\"Open", imp, message));
    EXPECT_EQ(imp.face, "Open");
    // The import still held 12 from the line before, so 24 shows that parsing restores the
    // default.
    EXPECT_EQ(imp.size, 24);
    EXPECT_FALSE(winfont_parse_line(" 12,16", imp, message));
    EXPECT_EQ(message, "Cannot found a Filename !");
}

}  // namespace
