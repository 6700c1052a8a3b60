// The LOM450K-E's fonts and strings: the built-in fonts in colour and the strings' control
// codes, modes, rotations and pattern as golden screens; which numbers select which font;
// the colour escapes; the line table's limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lom450k_harness.h"
#include "engine/display/font_text.h"
#include "engine/display/lom450/lom450k_text.h"

namespace {

Bytes str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

Bytes zl(int x, int y, const std::string& s)
{
    return esc("ZL", cat({point(x, y), str(s)}));
}

// Every built-in font, one line each in its own colours (the proportional ones on a
// transparent background), font 23's digits and signs large.
TEST(Lom450kText, BuiltInFontsInColourScreen)
{
    KHarness h;
    struct Line {
        int font, y;
        const char* text;
    } lines[] = {
        {1, 2, "1: AgMWi 0123 {}"},
        {2, 9, "2: AgMWi 0123 {}"},
        {3, 16, "3: AgMWi 0123 {}"},
        {4, 25, "4: AgMWi 0123 {}"},
        {5, 34, "5: AgMWi 0123 {}"},
        {6, 47, "6: AgMWi 0123 {}"},
        {17, 66, "17: AgMWi 0123 {}"},
        {18, 79, "18: AgMWi 0123"},
        {19, 96, "19: AgMWi 012"},
        {20, 117, "20: AgWi 01"},
        {21, 144, "21: AgWi 01"},
        {22, 173, "22: AgWi"},
        {19, 214, "\xC4\xE9\xDF \xB5 \xB1 \xA7 \xF8"},
    };
    Bytes s = esc("DF", {8});
    for (const Line& l : lines) {
        const uint8_t fg = uint8_t(l.font % 7 + 1), bg = l.font > 6 ? 0x40 : 0;
        s = cat({s, esc("FZ", {fg, bg}), esc("ZF", {uint8_t(l.font)}), zl(2, l.y, l.text)});
    }
    h.run(cat(
        {s, esc("FZ", {7, 1}), esc("ZF", {23}), esc("ZR", cat({point(318, 2), str("-12.5%")}))}));
    EXPECT_TRUE(matches(h.m(), "lom450k_fonts"));
}

// Control codes, alignment, the four rotations, zoom, the link modes and the pattern.
TEST(Lom450kText, StringCodesModesAndPatternScreen)
{
    KHarness h;
    h.run(cat({esc("DF", {9}), esc("RF", cat({rect(160, 0, 319, 239), {0x01}})), esc("FZ", {7, 0}),
               esc("ZF", {18}),
               // Background 4 and foreground 2, then a transparent background; '\X' copies
               // the foreground into the target, '\W' restores it; '~' and '@' blink.
               zl(4, 4, "\\H\\4\\V\\2AB\\H\\TCD\\X\\1EF\\WGH"), zl(4, 24, "~blink~ @inv@ end"),
               zl(4, 44, "\\H\\O\\5x\\S\\6y\\I\\3z\\L\\Ew\\V\\Ft"), esc("ZZ", {2, 3}),
               esc("ZC", cat({point(240, 4), str("R\\|C|two")})), esc("ZZ", {1, 1}),
               esc("FZ", {3, 0x40}), esc("ZW", {1}), zl(140, 130, "up"), esc("ZW", {2}),
               zl(300, 235, "turned"), esc("ZW", {3}), zl(300, 110, "down"), esc("ZW", {0}),
               esc("FZ", {0x40, 0x40}), zl(170, 110, "inverted"), esc("FZ", {6, 2}), esc("ZV", {1}),
               zl(4, 70, "set"), esc("ZV", {2}), zl(40, 70, "clear"), esc("ZV", {5}),
               zl(90, 70, "rev"), esc("ZV", {4}), esc("ZF", {21}), esc("ZM", {5}),
               zl(4, 150, "Pattern"), esc("ZM", {40}), zl(4, 185, "Kept"), esc("ZM", {0}),
               esc("ZF", {17}), zl(120, 190, "none")}));
    EXPECT_TRUE(matches(h.m(), "lom450k_strings"));
}

TEST(Lom450kText, ColourEscapesSetTheTargetColour)
{
    KHarness h;
    // A glyph pixel and a gap pixel of the font 4 'A' (8 x 8): (4, 0) set, (0, 0) clear.
    struct Case {
        const char* text;
        uint8_t glyph, gap;
    } cases[] = {
        {"A", 7, 0},
        {"\\H\\4\\V\\2A", 2, 4},
        {"\\H\\TA", 7, 9},         // transparent background: the gaps keep colour 9
        {"\\V\\T\\H\\5A", 9, 5},   // transparent foreground
        {"\\H\\6\\XA", 7, 7},      // the background takes the foreground
        {"\\3\\S\\X\\WA", 7, 0},   // restored from the start
        {"\\H\\O\\1A", 7, 0x31},   // attribute 3 kept when the colour changes afterwards
        {"~A", 0x37, 0x30},        // both colours blink
        {"~~A", 7, 0},             // and stop
        {"@\\H\\2A", 0x27, 0x22},  // inverse blink on both
        {"\\A\\FA", 15, 0},        // hexadecimal digits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        h.run(cat({esc("DF", {9}), esc("ZF", {4}), zl(0, 0, std::string(c.text))}));
        EXPECT_EQ(c.glyph, h.pixel(4, 0));
        EXPECT_EQ(c.gap, h.pixel(0, 0));
    }
}

TEST(Lom450kText, FontNumbers)
{
    SimHarness h(SIM_LOM450K_E, 0, false);
    SimModule& m = h.m();
    // Font 17's record copied into the image as user font 7, and a pointer for number 24,
    // which has no font.
    const std::span<const uint8_t> f17 = lom450k_font_record(17);
    const uint32_t at = 20000;
    std::copy(f17.begin(), f17.end(), m.flash.bytes.begin() + at);
    for (uint32_t entry : {3u * 6u, 3u * 23u})
        for (uint32_t i = 0; i < 3; ++i)
            m.flash.bytes[entry + i] = uint8_t(at >> (8 * i));
    h.start();
    h.idle();
    struct Case {
        int selected, slot, number, width, height, gap;
    } cases[] = {
        {0, FONT_SLOT_STRING, 5, 7, 12, 0},  // power-on
        {17, FONT_SLOT_STRING, 17, 9, 12, 0},  {23, FONT_SLOT_STRING, 23, 37, 57, 0},
        {24, FONT_SLOT_STRING, 23, 37, 57, 0},  // none: the slot stays
        {6, FONT_SLOT_STRING, 6, 8, 16, 0},     // no line gap on this model
        {33, FONT_SLOT_STRING, 1, 4, 6, 0},     // 33 is 1
        {7, FONT_SLOT_STRING, 7, 9, 12, 0},     // from the image
        {16, FONT_SLOT_STRING, 7, 9, 12, 0},    // empty pointer
        {3, FONT_SLOT_TERMINAL, 3, 6, 8, 0},    // the terminal takes fixed pitch
        {19, FONT_SLOT_TERMINAL, 3, 6, 8, 0},   // but no proportional font
        {7, FONT_SLOT_TERMINAL, 3, 6, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        Display& d = m.display;
        DispGuard hold(d.mem_lock);
        if (c.selected)
            font_select(d, c.selected, c.slot);
        const FontSlot& s = d.slots[size_t(c.slot)];
        EXPECT_EQ(c.number, s.number);
        EXPECT_EQ(c.width, s.width);
        EXPECT_EQ(c.height, s.height);
        EXPECT_EQ(c.gap, s.gap);
    }
}

// The line table holds 303 bytes: a line is 3 bytes and 2 per character.
TEST(Lom450kText, LinesBeyondTheLineTableAreNotDrawn)
{
    KHarness h;
    auto drawn = [&h](int y1, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = 0; x < 320; ++x)
                n += h.pixel(x, y) != 0;
        return n;
    };
    // 60 and 49 characters take 123 + 101 bytes; 60 and 100 would take 123 + 203: the
    // second line is cut and dropped.
    h.run(cat({esc("ZF", {1}), zl(0, 0, std::string(60, 'A') + "|" + std::string(49, 'B')),
               zl(0, 20, std::string(60, 'A') + "|" + std::string(100, 'B'))}));
    EXPECT_GT(drawn(6, 11), 0);
    EXPECT_GT(drawn(20, 25), 0);
    EXPECT_EQ(0, drawn(26, 40));
    // One line of 400 characters never ends inside the table: nothing at all.
    h.run(cat({esc("DL"), zl(0, 100, std::string(400, 'C'))}));
    EXPECT_EQ(0, drawn(0, 239));
}

}  // namespace
