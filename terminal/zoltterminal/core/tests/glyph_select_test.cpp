/*
 * Checks how typed code ranges change a table of 256 glyph bases, and how finishing a selection
 * then picks one ASCII width for the whole table.
 */
#include "zoltterminal/core/glyph_select.h"

#include <gtest/gtest.h>

#include "zoltterminal/core/glyph_table.h"

namespace {

TEST(GlyphSelect, RangeTable)
{
    struct Case {
        const char* text;
        int first, last;  // codes set (first > last: none)
    };
    // Both ends belong to the range, and $ or 0x makes a number hexadecimal. Text without a number
    // counts as code 0, but a start above 255, a reversed range or a leading minus sets nothing.
    const Case cases[] = {
        {"0 - 32", 0, 32},
        {"65", 65, 65},
        {"$41", 65, 65},
        {"0x41", 65, 65},
        {"$10-$19", 16, 25},
        {"300", 1, 0},
        {"20-10", 1, 0},
        {"-5", 1, 0},
        {"", 0, 0},
        {"abc", 0, 0},
        {"250 - 300", 250, 255},  // cut to the codes that
                                  // exist
        {" 7 ", 7, 7},
        {"- 5", 1, 0},
    };
    for (const Case& c : cases) {
        GlyphBases g;
        // Filled with a base other than the one applied, so a code changed outside the range shows
        // up.
        g.fill(GLYPH_ASCII_NARROW);
        int set = glyph_apply_range(g, c.text, GLYPH_HEX);
        // The call returns how many codes it set: "250 - 300" gives 255 - 250 + 1 = 6.
        int want = c.first > c.last ? 0 : c.last - c.first + 1;
        EXPECT_EQ(set, want) << c.text;
        for (int code = 0; code < 256; ++code) {
            bool in = code >= c.first && code <= c.last;
            EXPECT_EQ(g[size_t(code)], in ? GLYPH_HEX : GLYPH_ASCII_NARROW)
                << c.text << " code " << code;
        }
    }
}

TEST(GlyphSelect, DoneEvensOutTheAsciiWidth)
{
    GlyphBases ascii;
    ascii.fill(GLYPH_ASCII_NARROW);
    GlyphBases g = ascii;
    glyph_finish(g, false);
    EXPECT_EQ(g, ascii);  // only ASCII: nothing changes
    // One decimal glyph makes the table mixed; with false, the ASCII codes then become wide.
    g[65] = GLYPH_DEC;
    glyph_finish(g, false);
    EXPECT_EQ(g[0], GLYPH_ASCII_WIDE);
    EXPECT_EQ(g[65], GLYPH_DEC);
    // With true the wide ASCII codes go back to narrow, and the decimal one is again left alone.
    glyph_finish(g, true);
    EXPECT_EQ(g[0], GLYPH_ASCII_NARROW);
    EXPECT_EQ(g[65], GLYPH_DEC);
}

}  // namespace
