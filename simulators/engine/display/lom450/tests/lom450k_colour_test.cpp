// The LOM450K-E's colour frames ('RR', 'RT'), colour bars, touch keys with colour frames and
// touch-key pictures, and touch menus in its colours: golden screens and the pixels that show
// each rule.
#include <gtest/gtest.h>

#include <vector>

#include "lom450_image.h"
#include "lom450k_golden.h"
#include "engine/display/lom450/lom450k_frames.h"

namespace {

using lom450_test::pt;
using lom450_test::put24;
using lom450_test::put_bytes;
using lom450_test::rect;

Bytes with(const Bytes& a, std::initializer_list<uint8_t> b)
{
    Bytes r = a;
    r.insert(r.end(), b);
    return r;
}

struct KColour : SimHarness {
    // Not started, so that a test can fill the memory image first.
    KColour() : SimHarness(SIM_LOM450K_E, 0, false) {}
    void begin()
    {
        start();
        run(esc("TC", {0}));  // no terminal cursor in the corner
        replies();
    }
    uint8_t pixel(int x, int y) { return m().display.mem[size_t(y * 320 + x)]; }
    void touch(bool down, int x, int y)
    {
        m().device.pointer(m(), down, x, y);
        run(esc("="));
    }
};

// A 4-bit touch-key picture of w x h pixels: an outline of colour `edge` around colour `fill`.
Bytes key_picture(int w, int h, uint8_t edge, uint8_t fill)
{
    Bytes b = {'B', 'H', '7', uint8_t(w), 0, uint8_t(h), 0, 4, 2, 0, 0, 0, 255, 255, 255};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2) {
            auto v = [&](int px) {
                return px >= w ? 0 : (px == 0 || y == 0 || px == w - 1 || y == h - 1) ? edge : fill;
            };
            b.push_back(uint8_t(v(x) << 4 | v(x + 1)));
        }
    return b;
}

TEST(Lom450kFrames, BuiltInAndImageFramesInTheirColours)
{
    KColour h;
    // Frame 21 of the image: values in 4-pixel diagonal stripes; frame 22 has no entry.
    Bytes frame(LOM450K_FRAME_BYTES, 0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            frame[size_t(y * 6 + x / 4)] |= uint8_t((((x + y) / 4) & 3) << (6 - 2 * (x & 3)));
    put24(h.m(), LOM450K_FRAME_TABLE + 3 * 21, 20000);
    put_bytes(h.m(), 20000, frame);
    h.begin();
    // Value 0 red, 1 orange, 2 green, 3 transparent.
    Bytes s = cat({esc("FD", {7, 0}), esc("DL"), esc("FR", {2, 9, 3, 0x40})});
    for (int n = 1; n <= 20; ++n) {
        const int x = 2 + 39 * ((n - 1) % 8), y = 2 + 40 * ((n - 1) / 8);
        s = cat({s, esc("RT", with(rect(x, y, x + 35, y + 36), {uint8_t(n)}))});
    }
    // The image frame, then frame 22 (none) drawing the frame loaded before, frame 4 by 'RR'
    // (only its value-1 pixels, in the second colour), and a window under 16 pixels that gets
    // the pen rectangle.
    s = cat({s, esc("RT", with(rect(170, 90, 220, 130), {21})),
             esc("RT", with(rect(230, 90, 270, 130), {22})),
             esc("RR", with(rect(2, 130, 60, 180), {4})),
             esc("RT", with(rect(80, 150, 92, 160), {1})),
             esc("RT", with(rect(100, 140, 160, 200), {0}))});
    h.run(s);
    EXPECT_TRUE(lom450k_matches_golden(h.m(), "lom450k_frames"));
    // Frame 4 has value 1 on its outer ring, value 2 below it and value 3 inside: 'RR' drew the
    // ring alone over the black display.
    EXPECT_EQ(9, h.pixel(30, 130));
    EXPECT_EQ(0, h.pixel(30, 131));
    EXPECT_EQ(0, h.pixel(30, 155));
    // Frame 22 has no entry and frame 0 is none: each drew the frame loaded before it again
    // (21's stripes; 1's ring around the inside of value 0).
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(h.pixel(170 + i, 90 + i / 2), h.pixel(230 + i, 90 + i / 2)) << i;
    EXPECT_EQ(9, h.pixel(100, 140));
    EXPECT_EQ(2, h.pixel(130, 170));
}

TEST(Lom450kBars, ColourBarsGrowShrinkInvertAndClear)
{
    KColour h;
    h.begin();
    Bytes s = cat({esc("FD", {7, 0}), esc("DL"), esc("FB", {4, 2, 1})});
    // Framed bars, one plain and one in pattern 4, growing right and left.
    s = cat({s, esc("BR", cat({{1}, rect(10, 10, 150, 30), {0, 100, 1, 0}})), esc("BA", {1, 60}),
             esc("BL", cat({{2}, rect(10, 40, 150, 60), {0, 100, 1, 4}})), esc("BA", {2, 30})});
    // An upward bar that grows to the top and shrinks back, a framed downward needle.
    s = cat({s, esc("FB", {7, 3, 0}), esc("BO", cat({{3}, rect(170, 10, 190, 120), {0, 10, 0, 0}})),
             esc("BA", {3, 10}), esc("BA", {3, 4}),
             esc("BU", cat({{4}, rect(200, 10, 220, 120), {0, 100, 3, 4}})), esc("BA", {4, 50})});
    // A transparent bar colour inverts the background; bar 6 is deleted with its rectangle
    // filled in the clear colour.
    s = cat({s, esc("FB", {7, 0x40, 0}),
             esc("BR", cat({{5}, rect(10, 70, 150, 90), {0, 100, 0, 0}})), esc("BA", {5, 50}),
             esc("FB", {7, 5, 0}), esc("BR", cat({{6}, rect(10, 100, 150, 120), {0, 100, 0, 0}})),
             esc("BA", {6, 100}), esc("FD", {7, 8}), esc("BD", {6, 1}), esc("BA", {6, 20})});
    h.run(s);
    EXPECT_TRUE(lom450k_matches_golden(h.m(), "lom450k_bars"));
    struct Case {
        int x, y;
        uint8_t want;
        const char* why;
    } cases[] = {
        {10, 10, 4, "bar 1's frame colour"},
        {11, 20, 2, "bar 1 grown in the bar colour"},
        {149, 20, 1, "bar 1's background beyond its end"},
        {180, 20, 0, "bar 3 shrunk back to the background"},
        {180, 110, 3, "bar 3 below its end"},
        {20, 80, 7, "bar 5 inverted the black background"},
        {140, 80, 0, "bar 5 beyond its end"},
        {80, 110, 8, "bar 6 deleted in the clear colour, and setting it drew nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, h.pixel(c.x, c.y)) << c.why;
    h.run(esc("BS", {3}));
    EXPECT_EQ((Bytes{0x1B, 'B', 2, 3, 4}), h.replies());
}

TEST(Lom450kTouch, KeyFramesAndKeyPicturesShowTheirStates)
{
    KColour h;
    // Touch-key picture 1: image 2 released (as the whole load-picture command), image 3
    // pressed (without the command's first 7 bytes).
    Bytes released = cat({{0x1B, 'u', 'l', 0, 0, 0, 0}, key_picture(30, 20, 6, 3)});
    put24(h.m(), LOM450K_KEY_PICTURE_TABLE + 3 * 2, 21000);
    put_bytes(h.m(), 21000, released);
    put24(h.m(), LOM450K_KEY_PICTURE_TABLE + 3 * 3, 21500);
    put_bytes(h.m(), 21500, key_picture(30, 20, 2, 5));
    h.begin();
    h.run(cat({esc("FD", {7, 0}), esc("DL"), esc("FE", {1, 6, 0x40, 2}), esc("AE", {5}),
               esc("AT", with(rect(20, 20, 120, 60), {'k', 0, 0})),
               esc("AU", cat({pt(150, 20), {1, 'p', 0, 0}})),
               esc("AU", cat({pt(200, 20), {9, 'q', 0, 0}}))}));
    EXPECT_TRUE(lom450k_matches_golden(h.m(), "lom450k_touch"));
    EXPECT_EQ(6, h.pixel(40, 20));  // frame 5's outline in the second colour
    EXPECT_EQ(1, h.pixel(70, 40));  // its inside in the first
    EXPECT_EQ(3, h.pixel(160, 30));
    EXPECT_EQ(0, h.pixel(205, 25));  // picture 9 has no image: nothing drawn
    const std::vector<uint8_t> before = h.m().display.mem;

    h.touch(true, 70, 40);
    EXPECT_EQ(6, h.pixel(70, 40));  // pressed: inverted (1 -> 6)
    h.touch(false, 70, 40);
    h.touch(true, 165, 30);
    EXPECT_EQ(5, h.pixel(165, 30));  // pressed: image 3
    EXPECT_EQ(2, h.pixel(150, 20));
    h.touch(false, 165, 30);
    EXPECT_EQ((Bytes{0x1B, 'A', 1, 'k', 0x1B, 'A', 1, 'p'}), h.replies());
    EXPECT_TRUE(before == h.m().display.mem) << "released keys show as before";

    // Removing a key with clearing fills it with the clear colour.
    h.run(cat({esc("FD", {7, 8}), esc("AL", {'k', 1})}));
    EXPECT_EQ(8, h.pixel(70, 40));
    EXPECT_EQ(8, h.pixel(20, 20));
}

TEST(Lom450kTouch, MenuBoxInTheMenuColoursAndTheBackgroundComesBack)
{
    KColour h;
    h.begin();
    // Menu colours: text white, inside blue, outline yellow, taken by the menu key (a later
    // 'FN' does not change its box); a line spacing so that the items have height with any
    // font.
    h.run(cat({esc("FD", {7, 0}), esc("DL"), esc("RF", with(rect(0, 120, 319, 239), {0x0A})),
               esc("FN", {7, 1, 6}), esc("NY", {6}), esc("AE", {0}),
               esc("AM", with(rect(20, 100, 120, 118), {'m', 'n', 1})),
               text_bytes("File|Open|Save"), Bytes{0}, esc("FN", {2, 3, 4})}));
    const std::vector<uint8_t> before = h.m().display.mem;
    h.touch(true, 70, 110);
    h.touch(false, 70, 110);
    const MenuBox box = h.m().display.menu_box;
    ASSERT_EQ(2, box.count);
    EXPECT_EQ(119, box.box.y1);  // below the key
    EXPECT_EQ(6, h.pixel(box.box.x1, box.box.y1));
    EXPECT_EQ(6, h.pixel(box.box.x2, box.box.y2));
    EXPECT_EQ(1, h.pixel(box.inner.x1, box.inner.y2));
    h.run(esc("NN"));
    EXPECT_EQ(1 ^ 7, h.pixel(box.inner.x1, box.inner.y1));  // item 1 selected: inverted
    h.run(esc("NS"));
    EXPECT_EQ((Bytes{0x1B, 'A', 1, 'm', 0x1B, 'N', 1, 1}), h.replies());
    EXPECT_TRUE(before == h.m().display.mem) << "the box's background and the key come back";
}

}  // namespace
