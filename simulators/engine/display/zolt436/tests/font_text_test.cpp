#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "engine/display/disp_draw.h"
#include "engine/display/font_fh7.h"
#include "engine/display/font_text.h"
#include "engine/display/zolt436/zolt436_device.h"

namespace {

std::span<const uint8_t> bytes(const char* s)
{
    return {reinterpret_cast<const uint8_t*>(s), std::strlen(s)};
}

// A proportional test font: codes 'A'..'C', 'A' 5 wide, 'B' absent, 'C' 10 wide; 7 rows high,
// line gap 2. Glyph rows are all ink so widths can be measured on the screen.
std::vector<uint8_t> test_font()
{
    std::vector<uint8_t> r(16, 0);
    r[0] = 'F';
    r[1] = 'H';
    r[2] = '7';
    r[4] = 'A';
    r[5] = 'C';
    r[6] = 10;
    r[7] = 7;
    r[8] = 16 + 9;
    r[10] = 2;
    const uint8_t table[9] = {5, 0, 0, 0, 7, 0, 10, 7, 0};
    r.insert(r.end(), table, table + 9);
    for (int i = 0; i < 7; ++i)
        r.push_back(0xF8);
    for (int i = 0; i < 7; ++i) {
        r.push_back(0xFF);
        r.push_back(0xC0);
    }
    return r;
}

// Puts `record` at `address` and points font n at it.
void install_font(DispFixture& f, int n, uint32_t address, const std::vector<uint8_t>& record)
{
    std::copy(record.begin(), record.end(), f.image.begin() + address);
    f.image[size_t(2 * n)] = uint8_t(address & 0xFF);
    f.image[size_t(2 * n + 1)] = uint8_t(address >> 8);
}

TEST(FontFh7, DamagedRecordsAreRefused)
{
    std::vector<uint8_t> good = test_font();
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool loads;
    } cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, true},
        {"signature", [](std::vector<uint8_t>& r) { r[2] = '8'; }, false},
        {"first after last", [](std::vector<uint8_t>& r) { r[4] = 'D'; }, false},
        {"table past the end", [](std::vector<uint8_t>& r) { r[5] = 255; }, false},
        {"data offset past the end",
         [](std::vector<uint8_t>& r) {
             r[8] = 0xFF;
             r[9] = 0xFF;
         },
         false},
        {"header cut", [](std::vector<uint8_t>& r) { r.resize(10); }, false},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> rec = good;
        c.damage(rec);
        DispSpanSource src(rec);
        FontSlot slot;
        EXPECT_EQ(c.loads, font_fh7_load(&src, 0, slot)) << c.name;
    }
    // A glyph whose rows would reach past the end is not drawn.
    std::vector<uint8_t> rec = good;
    rec[16 + 7] = 0xF0;  // 'C' at offset 0xF0 of the glyph data
    DispSpanSource src(rec);
    FontSlot slot;
    ASSERT_TRUE(font_fh7_load(&src, 0, slot));
    int w;
    uint32_t a;
    EXPECT_TRUE(font_fh7_glyph(slot, 'A', w, a));
    EXPECT_FALSE(font_fh7_glyph(slot, 'B', w, a)) << "width 0";
    EXPECT_FALSE(font_fh7_glyph(slot, 'C', w, a)) << "rows past the end";
    EXPECT_FALSE(font_fh7_glyph(slot, 'D', w, a)) << "outside the font";
}

TEST(FontSelect, MissingFontKeepsTheSlotAndPowerOnRereadsTheImage)
{
    DispFixture f;
    install_font(f, 3, 1000, test_font());
    font_select(f.d, 3, FONT_SLOT_STRING);
    EXPECT_EQ(7, f.d.slots[FONT_SLOT_STRING].height);
    font_select(f.d, 4, FONT_SLOT_STRING);  // no font 4: number taken, fields kept
    EXPECT_EQ(4, f.d.slots[FONT_SLOT_STRING].number);
    EXPECT_EQ(7, f.d.slots[FONT_SLOT_STRING].height);
    font_select(f.d, 19, FONT_SLOT_STRING);  // 19 mod 16 = 3
    EXPECT_EQ(3, f.d.slots[FONT_SLOT_STRING].number);
    // A new image puts another font 3 in place; after power-on the slot reads it afresh.
    std::vector<uint8_t> taller = test_font();
    taller[7] = 3;
    install_font(f, 3, 2000, taller);
    f.power_on();
    font_select(f.d, 3, FONT_SLOT_STRING);
    EXPECT_EQ(3, f.d.slots[FONT_SLOT_STRING].height);
    // The terminal keeps the built-in font.
    font_select(f.d, 3, FONT_SLOT_TERMINAL);
    EXPECT_EQ(8, f.d.slots[FONT_SLOT_TERMINAL].height);
}

TEST(FontLayout, LinesEscapesAndControlCodes)
{
    DispFixture f;
    install_font(f, 3, 1000, test_font());
    font_select(f.d, 3, FONT_SLOT_STRING);
    TextStyle style;
    struct Case {
        const char* text;
        size_t lines;
        int widest;
    } cases[] = {
        {"A|C", 2, 10},   {"A\\|C", 1, 15},  // '|' is not in the font: dropped, the line stays one
        {"~AB~C", 1, 15},                    // B absent (width 0 entry), '~' are control codes
        {"", 1, 0},       {"AAAA||A", 3, 20},
    };
    for (const Case& c : cases) {
        FontLayout l = font_string_layout(f.d, bytes(c.text), FONT_SLOT_STRING, style, false);
        EXPECT_EQ(c.lines, l.lines.size()) << c.text;
        EXPECT_EQ(c.widest, l.widest) << c.text;
    }
    style.zoom_x = 2;
    style.zoom_y = 3;
    FontLayout l = font_string_layout(f.d, bytes("A|C"), FONT_SLOT_STRING, style, false);
    EXPECT_EQ(20, l.widest);
    EXPECT_EQ(2 * 7 * 3 + 2, l.height);
    // Alignment letter for labels.
    l = font_string_layout(f.d, bytes("RAC"), FONT_SLOT_STRING, TextStyle{}, true);
    EXPECT_EQ('R', l.alignment);
    EXPECT_EQ(15, l.widest);
}

TEST(FontLayout, TableFullCutsTheUnfinishedLine)
{
    DispFixture f;
    std::string text(200, 'A');
    text += "|";
    text += std::string(500, 'A');
    FontLayout l =
        font_string_layout(f.d, bytes(text.c_str()), FONT_SLOT_STRING, TextStyle{}, false);
    ASSERT_EQ(1u, l.lines.size());
    EXPECT_EQ(200u, l.lines[0].entries.size());
}

TEST(FontReadString, EndsAndQuotes)
{
    auto read = [](std::string in) {
        size_t i = 0;
        return font_read_string([&]() -> int { return i < in.size() ? uint8_t(in[i++]) : -1; });
    };
    EXPECT_EQ(std::vector<uint8_t>({'A', 'B'}), read(std::string("AB\0CD", 5)));
    EXPECT_EQ(std::vector<uint8_t>({'A', '\\', '|', 'B'}), read("A\\|B\rX"));
    EXPECT_EQ(std::vector<uint8_t>({'A'}), read("A\\\nB"));
    EXPECT_EQ(FONT_STRING_MAX, read(std::string(3000, 'x')).size());
}

TEST(FontText, RightAlignedZoomedLineStartsAtTheOffset)
{
    DispFixture f;
    // Thirty pixels: 'C' 10 wide plus 'A' 5 wide plus 'C' 10 wide, and one more 'A' (5).
    install_font(f, 3, 1000, test_font());
    font_select(f.d, 3, FONT_SLOT_STRING);
    f.d.styles[FONT_SLOT_STRING].zoom_x = 2;
    font_string_draw(f.d, 100, 10, 'R', bytes("CACA"));
    EXPECT_EQ(0, disp_count_set(f.d, f.d.mem.data(), DispRect{0, 10, 40, 16}));
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 41, 10));
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 100, 10));
    EXPECT_EQ(0, disp_pixel_test(f.d, f.d.mem.data(), 101, 10));
}

TEST(FontText, RotationTwoRunsLeftwardsFromX)
{
    DispFixture f;
    install_font(f, 3, 1000, test_font());
    font_select(f.d, 3, FONT_SLOT_STRING);
    f.d.styles[FONT_SLOT_STRING].rotation = 2;
    f.d.win = DispRect{100, 50, 100, 50};
    FontLayout l =
        font_string_layout(f.d, bytes("AC"), FONT_SLOT_STRING, f.d.styles[FONT_SLOT_STRING], false);
    font_string_block(f.d, l, 'L', FONT_SLOT_STRING, f.d.styles[FONT_SLOT_STRING]);
    // The first character's right edge is at x; the line continues to the left.
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 100, 49));
    EXPECT_EQ(0, disp_pixel_test(f.d, f.d.mem.data(), 101, 49));
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 86, 49));
    EXPECT_EQ(0, disp_pixel_test(f.d, f.d.mem.data(), 85, 49));
}

TEST(FontText, TildeBlinksOnlyTheCharactersBetween)
{
    DispFixture f;
    install_font(f, 3, 1000, test_font());
    font_select(f.d, 3, FONT_SLOT_STRING);
    font_string_draw(f.d, 0, 0, 'L', bytes("~AC~A"));
    const uint8_t* pic = f.d.mem.data();
    const uint8_t* blink = pic + ZOLT_PLANE_BYTES;
    // A and C (0..14) are in the picture plane only, the last A (15..19) in both.
    EXPECT_EQ(1, disp_pixel_test(f.d, pic, 2, 3));
    EXPECT_EQ(0, disp_pixel_test(f.d, blink, 2, 3));
    EXPECT_EQ(1, disp_pixel_test(f.d, pic, 12, 3));
    EXPECT_EQ(0, disp_pixel_test(f.d, blink, 12, 3));
    EXPECT_EQ(1, disp_pixel_test(f.d, pic, 17, 3));
    EXPECT_EQ(1, disp_pixel_test(f.d, blink, 17, 3));
}

TEST(FontText, TextScreens)
{
    DispFixture f;
    font_select(f.d, 0, FONT_SLOT_STRING);
    font_string_draw(f.d, 2, 2, 'L', bytes("A|B"));
    font_string_draw(f.d, 40, 2, 'L', bytes("A\\|B"));
    font_string_draw(f.d, 2, 24, 'L', bytes("Built-in 8x8: 0123456789 !?#%&"));
    font_string_draw(f.d, 2, 34, 'L', bytes("abcdefghijklmnopqrstuvwxyz"));
    font_string_draw(f.d, 2, 44, 'L', bytes("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    f.d.styles[FONT_SLOT_STRING].zoom_x = 2;
    f.d.styles[FONT_SLOT_STRING].zoom_y = 2;
    font_string_draw(f.d, 238, 56, 'R', bytes("Zoom|right"));
    font_string_draw(f.d, 60, 56, 'C', bytes("~Blink~|@inv@"));
    f.d.styles[FONT_SLOT_STRING].zoom_x = 1;
    f.d.styles[FONT_SLOT_STRING].zoom_y = 1;
    for (int r = 1; r <= 3; ++r) {
        f.d.styles[FONT_SLOT_STRING].rotation = uint8_t(r);
        font_string_draw(f.d, 60 + 50 * r, 126 - (r == 2 ? 20 : 0), 'L', bytes("Rot"));
    }
    f.d.styles[FONT_SLOT_STRING].rotation = 0;
    f.d.styles[FONT_SLOT_STRING].mode = DISP_MODE_REPLACE_INV;
    font_string_draw(f.d, 2, 110, 'L', bytes("Inverse"));
    EXPECT_TRUE(disp_matches_golden(f.d, "text_strings"));
}

}  // namespace

namespace {

// The built-in font's glyph of code c as 8 rows (bit 7 leftmost).
std::array<uint8_t, 8> builtin_glyph(int c)
{
    std::span<const uint8_t> r = zolt436_font_record();
    const size_t data = size_t(r[8]) | size_t(r[9]) << 8;
    std::array<uint8_t, 8> g{};
    for (size_t row = 0; row < 8; ++row)
        g[row] = r[data + 8 * size_t(c - r[4]) + row];
    return g;
}

// Every printable glyph of the built-in font has ink, leaves its cell's last column free of
// ink (so that letters stay apart) and differs from every other; 'i' and 'j' keep their
// dots apart from their stems; 'M' and 'W' show their middle strokes as gaps.
TEST(FontBuiltin, PrintableGlyphsAreDistinctAndApart)
{
    std::map<std::array<uint8_t, 8>, int> seen;
    for (int c = 33; c <= 126; ++c) {
        const auto g = builtin_glyph(c);
        int ink = 0;
        for (uint8_t row : g) {
            ink += __builtin_popcount(row);
            EXPECT_EQ(0, row & 0x01) << "code " << c;
        }
        EXPECT_GT(ink, 0) << "code " << c;
        const auto [at, fresh] = seen.emplace(g, c);
        EXPECT_TRUE(fresh) << "code " << c << " looks like " << at->second;
    }
    for (int c : {'i', 'j'}) {
        const auto g = builtin_glyph(c);
        int first = 0;
        while (g[size_t(first)] == 0)
            ++first;
        EXPECT_EQ(0, g[size_t(first) + 1]) << char(c) << ": no gap under the dot";
    }
    for (int c : {'M', 'W'}) {
        const auto g = builtin_glyph(c);
        int solid_rows = 0;  // 4 or more dots in one run
        for (uint8_t row : g) {
            const unsigned run = row ? unsigned(row) >> __builtin_ctz(row) : 0;
            solid_rows += run >= 15 && (run & (run + 1)) == 0;
        }
        EXPECT_EQ(0, solid_rows) << char(c) << " has solid rows";
    }
}

// A sheet of the printable glyphs, 24 a row, for the eye (the golden at zoom 3 is how it
// was checked) and against unnoticed changes.
TEST(FontBuiltin, GlyphSheet)
{
    DispFixture f;
    font_select(f.d, 0, FONT_SLOT_STRING);
    std::string line;
    for (int c = 32; c <= 126; ++c) {
        if (c == '|' || c == '\\' || c == '~' || c == '@')
            line += '\\';  // shown as itself, not as an escape of the string
        line += char(c);
        if ((c - 31) % 24 == 0 || c == 126) {
            font_string_draw(f.d, 4, 4 + 12 * ((c - 32) / 24), 'L', bytes(line.c_str()));
            line.clear();
        }
    }
    EXPECT_TRUE(disp_matches_golden(f.d, "builtin_font_sheet"));
}

}  // namespace
