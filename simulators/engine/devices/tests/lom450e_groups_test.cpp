// The LOM450-E's frames, user patterns, bars, fonts and strings (golden screens), automatic
// display update, the hardcopy reply, and its I/O: input reports, bit and port macros, the
// matrix keyboard and the preparation before programming.
#include <gtest/gtest.h>

#include <atomic>

#include "disp_golden.h"
#include "lom450e_stream.h"
#include "sim_harness.h"
#include "engine/display/disp_draw.h"
#include "engine/cmd_touch.h"
#include "engine/sim_ports.h"
#include "engine/display/lom450/lom450e_cmds.h"

namespace {

Bytes str(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

void put24(SimModule& m, uint32_t at, uint32_t v)
{
    for (uint32_t i = 0; i < 3; ++i)
        m.flash.bytes[at + i] = uint8_t(v >> (8 * i));
}

// An "FH7" font at `at` of the image with glyphs for codes first..first + count - 1, each of
// `width` pixels (widths[i] overrides) and `height` rows, glyph bytes filled by fill(i, k).
template <class Fill>
void put_font(SimModule& m, uint32_t at, int first, const std::vector<int>& widths, int height,
              Fill fill)
{
    const int count = int(widths.size());
    const uint32_t table = at + 16;
    uint32_t data = table + 3 * uint32_t(count);
    uint8_t* b = m.flash.bytes.data();
    b[at] = 'F';
    b[at + 1] = 'H';
    b[at + 2] = '7';
    b[at + 3] = 1;
    b[at + 4] = uint8_t(first);
    b[at + 5] = uint8_t(first + count - 1);
    b[at + 6] = 24;
    b[at + 7] = uint8_t(height);
    b[at + 8] = uint8_t((data - at) & 0xFF);
    b[at + 9] = uint8_t((data - at) >> 8);
    uint32_t offset = 0;
    for (int i = 0; i < count; ++i) {
        const int bytes = (widths[size_t(i)] + 7) / 8 * height;
        b[table + 3 * uint32_t(i)] = uint8_t(widths[size_t(i)]);
        b[table + 3 * uint32_t(i) + 1] = uint8_t(offset & 0xFF);
        b[table + 3 * uint32_t(i) + 2] = uint8_t(offset >> 8);
        for (int k = 0; k < bytes; ++k)
            b[data + offset + uint32_t(k)] = fill(i, k);
        offset += uint32_t(bytes);
    }
}

TEST(Lom450eGroups, FramesBarsAndUserPatternsScreen)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    SimModule& m = h.m();
    // A pattern font at 9000 (code 17: 16 wide, diagonal stripes; code 18: 8 wide, refused)
    // and a frame font at 9200 (code 17: 24 wide, a thick corner-cut border).
    put24(m, 0, 9000);
    put_font(m, 9000, 17, {16, 8}, 16, [](int i, int k) {
        return uint8_t(i == 0 ? 0x80 >> ((k / 2 + k % 2 * 8) % 8) : 0xFF);
    });
    put24(m, 3, 9200);
    put_font(m, 9200, 17, {24}, 24, [](int, int k) {
        const int y = k / 3, x0 = k % 3 * 8;
        uint8_t v = 0;
        for (int x = x0; x < x0 + 8; ++x) {
            const int d = std::min({x, y, 23 - x, 23 - y});
            if (d < 3 && std::min(x, 23 - x) + std::min(y, 23 - y) > 2)
                v |= uint8_t(0x80 >> (x - x0));
        }
        return v;
    });
    h.start();
    Bytes s = cat({esc("TC", {0}), esc("DL")});  // no terminal cursor in the corner
    // The sixteen built-in frames over a set background ('RR' sets, 'RT' replaces and fills),
    // one from the frame font, and a window under 16 pixels that gets the pen rectangle.
    s = cat({s, esc("RS", rect(0, 0, 319, 20))});
    for (int n = 1; n <= 16; ++n) {
        const int x = 2 + 38 * ((n - 1) % 8), y = 24 + 38 * ((n - 1) / 8);
        s = cat({s, esc(n % 2 ? "RR" : "RT", with(rect(x, y, x + 35, y + 33), {uint8_t(n)}))});
    }
    s = cat({s, esc("RT", with(rect(2, 0, 60, 20), {11})),
             esc("RR", with(rect(70, 2, 110, 40), {17})),
             esc("RR", with(rect(120, 4, 130, 14), {3}))});
    // User pattern 17; code 18 (8 pixels wide) keeps 17's bytes; 'GM' 17 as a brush.
    s = cat({s, esc("RM", with(rect(2, 104, 60, 140), {17})),
             esc("RM", with(rect(64, 104, 120, 140), {18})), esc("GM", {17}), esc("GZ", {4, 4}),
             esc("GR", rect(126, 104, 180, 140))});
    // Bars in the four directions, one with a frame and a pattern, one needle.
    s = cat({s, esc("BR", cat({{1}, rect(2, 150, 150, 165), {0, 100, 1, 0}})), esc("BA", {1, 60}),
             esc("BL", cat({{2}, rect(2, 170, 150, 185), {0, 100, 1, 4}})), esc("BA", {2, 30}),
             esc("BO", cat({{3}, rect(160, 150, 180, 235), {0, 10, 0, 0}})), esc("BA", {3, 10}),
             esc("BU", cat({{4}, rect(190, 150, 210, 235), {0, 100, 3, 4}})), esc("BA", {4, 50}),
             esc("BA", {4, 50})});
    h.run(s);
    std::lock_guard lk(m.display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(m.display, "lom450e_frames_bars"));
}

// The six built-in fonts, zoom, the four rotations, alignment, a '|' line break and '\|'
// quoted, and blinking text ('@' inverse, '~' both planes) on picture B.
TEST(Lom450eGroups, FontsAndStringsScreen)
{
    SimHarness h(SIM_LOM450_E);
    Bytes s = cat({esc("TC", {0}), esc("DL")});  // no terminal cursor in the corner
    for (int n = 1; n <= 6; ++n)
        s = cat({s, esc("ZF", {uint8_t(n)}),
                 esc("ZL", cat({pt(4, 4 + 22 * (n - 1)),
                                str("Font " + std::to_string(n) + ": AgMW 0123 {}")}))});
    s = cat({s, esc("ZF", {4}), esc("ZZ", {2, 2}),
             esc("ZR", cat({pt(315, 140), str("R|two\\|one")})), esc("ZZ", {1, 1}), esc("ZW", {1}),
             esc("ZL", cat({pt(10, 235), str("up")})), esc("ZW", {2}),
             esc("ZL", cat({pt(120, 235), str("turned")})), esc("ZW", {3}),
             esc("ZL", cat({pt(150, 150), str("down")})), esc("ZW", {0}),
             esc("ZC", cat({pt(240, 200), str("x@inv@ ~both~")}))});
    h.run(s);
    Display& d = h.m().display;
    {
        std::lock_guard lk(d.mem_lock);
        EXPECT_TRUE(disp_matches_golden(d, "lom450e_fonts"));
    }
    // The centred line "x inv both" blinks: picture B differs from A under "inv" and "both"
    // but not under the "x".
    DispScreen screen;
    h.m().device.screen(h.m(), d.geo.full(), screen);
    int differs = 0, first = -1;
    for (int y = 200; y < 208; ++y)
        for (int x = 0; x < 320; ++x)
            if (screen.a[size_t(y * 320 + x)] != screen.b[size_t(y * 320 + x)]) {
                ++differs;
                if (first < 0 || x < first)
                    first = x;
            }
    EXPECT_GT(differs, 40);
    EXPECT_GE(first, 200);
}

// The strings' pattern: built in and from the image's pattern font, masking the set pixels
// of zoomed and turned text in the link modes; 0 draws plain text again.
TEST(Lom450eGroups, StringPatternScreen)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    SimModule& m = h.m();
    // Pattern font: glyph 20 of 16 pixels, horizontal stripes two rows high.
    put24(m, 0, 30000);
    put_font(m, 30000, 20, {16}, 16, [](int, int k) { return uint8_t(k / 4 % 2 ? 0 : 0xFF); });
    h.start();
    h.run(cat({esc("TC", {0}), esc("RS", rect(160, 0, 319, 239)), esc("ZF", {6}), esc("ZZ", {2, 2}),
               esc("ZM", {2}), esc("ZL", cat({pt(4, 4), str("Dots 2")})),
               esc("ZL", cat({pt(164, 4), str("Dots 2")})), esc("ZM", {20}),
               esc("ZL", cat({pt(4, 40), str("Font 20")})), esc("ZV", {3}),
               esc("ZL", cat({pt(164, 40), str("Font 20")})), esc("ZV", {4}), esc("ZM", {5}),
               esc("ZW", {1}), esc("ZL", cat({pt(10, 230), str("Up 5")})), esc("ZW", {0}),
               esc("ZZ", {1, 1}), esc("ZM", {0}), esc("ZL", cat({pt(60, 150), str("plain")}))}));
    std::lock_guard lk(m.display.mem_lock);
    EXPECT_TRUE(disp_matches_golden(m.display, "lom450e_string_pattern"));
}

struct Counting : RecordingObserver {
    std::atomic<int> changes{0};
    void on_display_changed(int, int, int, int) override { ++changes; }
};

TEST(Lom450eGroups, AutomaticDisplayUpdate)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    Counting seen;
    h.m().observer = &seen;
    h.start();
    auto changes_after = [&](const Bytes& b) {
        const int before = seen.changes;
        h.run(b);
        return seen.changes - before;
    };
    const Bytes draw = esc("RS", rect(0, 0, 9, 9));
    EXPECT_GT(changes_after(draw), 0);
    EXPECT_EQ(0, changes_after(cat({esc("DU", {0}), draw, esc("ZL", cat({pt(0, 20), str("A")}))})));
    EXPECT_EQ(1, changes_after(esc("DU", {2})));  // the whole screen once, still held
    EXPECT_EQ(0, changes_after(draw));
    EXPECT_EQ(1, changes_after(esc("DU", {1})));
    EXPECT_GT(changes_after(draw), 0);
}

TEST(Lom450eGroups, HardcopyIsABitmapFileOfTheDisplay)
{
    SimHarness h(SIM_LOM450_E);
    h.run(cat({esc("TC", {0}), esc("H")}));
    Bytes bmp = h.replies();
    ASSERT_EQ(9662u, bmp.size());
    EXPECT_EQ('B', bmp[0]);
    EXPECT_EQ('M', bmp[1]);
    auto u32 = [&](size_t at) {
        return uint32_t(bmp[at] | bmp[at + 1] << 8 | bmp[at + 2] << 16 |
                        uint32_t(bmp[at + 3]) << 24);
    };
    EXPECT_EQ(9662u, u32(2));
    EXPECT_EQ(62u, u32(10));
    EXPECT_EQ(320u, u32(18));
    EXPECT_EQ(240u, u32(22));
    EXPECT_EQ(9600u, u32(34));
    EXPECT_EQ(0x00FFFFFFu, u32(58));  // entry 1 white
    for (size_t i = 62; i < bmp.size(); ++i)
        ASSERT_EQ(255, bmp[i]) << i;
    // A set pixel is black; rows run from the bottom up.
    h.run(cat({esc("GP", pt(0, 0)), esc("GP", pt(319, 239)), esc("H")}));
    bmp = h.replies();
    ASSERT_EQ(9662u, bmp.size());
    EXPECT_EQ(0x7F, bmp[62 + 239 * 40]);
    EXPECT_EQ(0xFE, bmp[62 + 39]);
    EXPECT_EQ(255, bmp[62 + 239 * 40 + 1]);
}

TEST(Lom450eGroups, InputChangesReportOrStartBitMacros)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    SimModule& m = h.m();
    const ImageTables& t = m.model.tables;
    // Bit macro 12 (bit 3 going high) beeps.
    put_macro(m, t.bit, 12, esc("J", {7}), 20000);
    m.beep_enabled = true;
    h.input_reports = true;
    h.start();
    // Power-on reports the inputs once (no macro for the levels of all-zero inputs).
    EXPECT_EQ((Bytes{0x1B, 'P', 1, 0}), h.replies());
    h.run(esc("YR", {0}));
    EXPECT_EQ((Bytes{0x1B, 'Y', 2, 0, 0}), h.replies());

    // Bit 1 goes high: no macro, ESC 'P' 1 with the new byte.
    sim_port_set_input(m, 0x02);
    sim_tick(m);
    h.idle();
    EXPECT_EQ((Bytes{0x1B, 'P', 1, 0x02}), h.replies());
    // Bit 3 goes high: its macro runs, nothing is sent.
    sim_port_set_input(m, 0x0A);
    sim_tick(m);
    h.idle();
    EXPECT_TRUE(h.replies().empty());
    EXPECT_EQ(std::vector<int>{7}, h.observer.take_beeps());
    // With scanning off nothing is reported; 'YR' reads the inverted inputs bit by bit.
    h.run(cat({esc("YA", {0}), esc("YI", {1}), esc("YR", {4}), esc("YR", {1})}));
    EXPECT_EQ((Bytes{0x1B, 'Y', 2, 4, 0, 0x1B, 'Y', 2, 1, 1}), h.replies());
    sim_port_set_input(m, 0x00);
    sim_tick(m);
    h.idle();
    EXPECT_TRUE(h.replies().empty());
}

TEST(Lom450eGroups, MatrixKeyboardLinesAndKeys)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    SimModule& m = h.m();
    put_macro(m, m.model.tables.matrix, 5, esc("J", {3}), 20000);
    m.beep_enabled = true;
    h.start();
    h.replies();
    const SimDevice& dev = m.device;
    // 'YM' 2 3 0: bit 7 is a keyboard line, 'YW' 0 FF changes bits 0-4 only.
    h.run(cat({esc("YM", {2, 3, 0}), esc("YW", {8, 1}), esc("YW", {0, 0xFF})}));
    EXPECT_EQ(0x1F, sim_port_output(m));
    // The panel: 2 columns, 3 rows; button 9 (row 1, column 0) is key 3; column 2 hidden.
    struct Label {
        int button, label;
    } labels[] = {{1, 1}, {2, 2}, {3, -1}, {9, 3}, {18, 6}, {25, -1}};
    for (const Label& l : labels)
        EXPECT_EQ(l.label, dev.keyboard_label(m, l.button)) << l.button;
    // Key 4 (no macro) is reported, key 5 runs its macro, the release (0) sends nothing.
    dev.keyboard_press(m, 10);
    h.idle();
    EXPECT_EQ((Bytes{0x1B, 'M', 1, 4}), h.replies());
    dev.keyboard_press(m, 17);
    h.idle();
    dev.keyboard_press(m, 0);
    h.idle();
    EXPECT_TRUE(h.replies().empty());
    EXPECT_EQ(std::vector<int>{3}, h.observer.take_beeps());
    // Lines above 8 switch the keyboard off: every button hidden, every line an output.
    h.run(cat({esc("YM", {9, 1, 0}), esc("YW", {0, 0xFF})}));
    EXPECT_EQ(-1, dev.keyboard_label(m, 1));
    EXPECT_EQ(0xFF, sim_port_output(m));
}

// Before programming the port scan stops and the keyboard's input lines go to 0: an input
// change during the upload is not reported, and a key is no longer on a line.
TEST(Lom450eGroups, ProgrammingStopsScanAndKeyboard)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    SimModule& m = h.m();
    h.input_reports = true;
    h.start();
    h.run(esc("YM", {2, 2, 0}));
    h.replies();
    h.run(program_record(m.model, 20000, 2, 'W', {1, 2}));
    EXPECT_EQ(-1, m.device.keyboard_label(m, 1));
    sim_port_set_input(m, 0x01);
    sim_tick(m);
    h.idle();
    EXPECT_TRUE(h.replies().empty());
    EXPECT_EQ(1, m.flash.bytes[20000]);
}

TEST(Lom450eGroups, TouchGridCells)
{
    struct Case {
        int first, last;
        DispRect want;
    } cases[] = {
        {12, 25, {33, 31, 158, 88}},     {25, 12, {33, 31, 158, 88}}, {0, 1, {1, 1, 30, 28}},
        {80, 200, {289, 211, 318, 238}}, {10, 71, {1, 1, 318, 238}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, touch_grid_rect(c.first, c.last)) << c.first << " " << c.last;
}

// Keys over grid cells and a rectangle with their frames and labels, a switch, and an open
// touch menu; touching a key sends its code, a free area the 5-byte 'H' with x as a word.
TEST(Lom450eGroups, TouchKeysMenusAndReplies)
{
    SimHarness h(SIM_LOM450_E);
    SimModule& m = h.m();
    h.replies();
    h.run(cat({esc("TC", {0}), esc("DL"), esc("AC", cat({{1, 12, 'a', 0}, str("Grid")})),
               esc("AE", {7}), esc("AG", cat({{24, 35, 's', 0}, str("Switch")})), esc("AE", {0}),
               esc("AT", with(rect(200, 10, 300, 40), {'k', 0})), str("Key"),
               esc("AH", rect(0, 150, 319, 239)), esc("AF", {3}),
               esc("AM", with(rect(200, 50, 300, 80), {'m', 0, 1})), str("Menu|one|two|three"),
               esc("NF", {4}), esc("ND", cat({pt(40, 100), {2}, str("first|second|third")}))}));
    {
        std::lock_guard lk(m.display.mem_lock);
        EXPECT_TRUE(disp_matches_golden(m.display, "lom450e_touch"));
    }
    h.run(esc("NA"));
    auto touch = [&](bool down, int x, int y) {
        m.device.pointer(m, down, x, y);
        h.idle();
    };
    touch(true, 250, 20);
    touch(false, 250, 20);
    EXPECT_EQ((Bytes{0x1B, 'A', 1, 'k'}), h.replies());
    touch(true, 300, 200);
    touch(false, 300, 200);
    EXPECT_EQ((Bytes{0x1B, 'H', 5, 1, 0x2C, 0x01, 200, 0, 0x1B, 'H', 5, 0, 0x2C, 0x01, 200, 0}),
              h.replies());
}

}  // namespace
