#include "imaging/hardcopy/hc_compose.h"

#include <gtest/gtest.h>

namespace {

constexpr ComposeColours MONO = {{0, 0, 0}, {255, 255, 255}, {255, 255, 255}};
constexpr ComposeColours WHITE_BLUE = {{210, 210, 210}, {230, 0, 0}, {253, 32, 37}};
constexpr ComposeColours BLACK_AMBER = {{25, 25, 25}, {27, 167, 230}, {57, 180, 232}};

DibImage mono(int w, int h)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, 1, nullptr));
    dib_put_index(d, 0, 0, 1);
    return d;
}

BgrTriple at(const DibImage& d, int x, int y)
{
    return bgr_of(dib_pixel(d, x, y));
}

// A 24-bit frame of one colour with a magenta window (wx, wy, ww, wh).
DibImage frame(int w, int h, int wx, int wy, int ww, int wh, BgrTriple fill)
{
    DibImage f;
    EXPECT_TRUE(dib_alloc(f, w, h, 24, 0));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool inside = x >= wx && x < wx + ww && y >= wy && y < wy + wh;
            dib_set_pixel(f, x, y, colorref_of(inside ? COMPOSE_WINDOW : fill));
        }
    return f;
}

TEST(HcCompose, SchemesRecolourOnlyShallowPictures)
{
    // Scheme 0 without a frame only turns.
    Composed c;
    ASSERT_TRUE(compose_hardcopy(mono(8, 4), {.picture_angle = 90}, c));
    EXPECT_EQ(c.picture.bpp(), 1);
    EXPECT_EQ(c.picture.width(), 4);
    EXPECT_FALSE(c.framed);
    // Black/Amber on 1 bit: amber background, near-black dots.
    ASSERT_TRUE(compose_hardcopy(mono(8, 4), {.colours = BLACK_AMBER, .recolour = true}, c));
    EXPECT_EQ(at(c.picture, 0, 0), BLACK_AMBER.pixel);
    EXPECT_EQ(at(c.picture, 1, 0), BLACK_AMBER.background);
    // A 24-bit picture stays as it is.
    DibImage deep;
    ASSERT_TRUE(dib_alloc(deep, 3, 3, 24, 0));
    dib_set_pixel(deep, 1, 1, rgb_colorref(1, 2, 3));
    ASSERT_TRUE(compose_hardcopy(deep, {.colours = BLACK_AMBER, .recolour = true}, c));
    EXPECT_EQ(dib_pixel(c.picture, 1, 1), rgb_colorref(1, 2, 3));
    EXPECT_EQ(dib_pixel(c.picture, 0, 0), 0u);
}

TEST(HcCompose, FourBitGreysLieBetweenBackgroundAndPixel)
{
    DibImage grey;
    ASSERT_TRUE(dib_alloc(grey, 4, 1, 4, 4));
    for (int i = 0; i < 4; ++i)
        dib_put_index(grey, i, 0, uint32_t(i));
    Composed c;
    ASSERT_TRUE(compose_hardcopy(grey, {.colours = WHITE_BLUE, .recolour = true}, c));
    const BgrTriple want[4] = {{230, 0, 0}, {223, 73, 73}, {216, 147, 147}, {210, 210, 210}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(at(c.picture, i, 0), want[i]) << i;
}

TEST(HcCompose, NinePartFrameGrowsAroundThePicture)
{
    // 30 x 30, parts of 10, window 10 x 10 in the middle: the canvas is 30 - 10 + 240 by
    // 30 - 10 + 128 and the corners keep their size.
    DibImage f = frame(30, 30, 10, 10, 10, 10, {0, 200, 0});
    dib_set_pixel(f, 0, 0, rgb_colorref(9, 9, 9));
    dib_set_pixel(f, 9, 9, rgb_colorref(8, 8, 8));
    Composed c;
    ASSERT_TRUE(compose_hardcopy(mono(240, 128), {.colours = MONO, .frame = &f}, c));
    ASSERT_TRUE(c.framed && c.window_found);
    EXPECT_EQ(c.picture.width(), 260);
    EXPECT_EQ(c.picture.height(), 148);
    EXPECT_EQ(dib_pixel(c.picture, 0, 0), rgb_colorref(9, 9, 9));
    EXPECT_EQ(dib_pixel(c.picture, 9, 9), rgb_colorref(8, 8, 8));
    EXPECT_EQ(at(c.picture, 10, 10), (BgrTriple{0, 0, 0}));  // the picture's first dot
    EXPECT_EQ(at(c.picture, 11, 10), (BgrTriple{255, 255, 255}));
    EXPECT_EQ(at(c.picture, 255, 140), (BgrTriple{0, 200, 0}));  // the stretched edge
}

TEST(HcCompose, StretchedFrameKeyCanvasAndCyan)
{
    // A 100 x 60 frame: window 48 x 32 at (26, 14); keyed outside (red) and a cyan mark.
    const BgrTriple key = {0, 0, 255};
    DibImage f = frame(100, 60, 26, 14, 48, 32, {90, 90, 90});
    dib_set_pixel(f, 0, 0, colorref_of(key));
    dib_set_pixel(f, 5, 5, colorref_of(COMPOSE_PAINT));
    Composed c;
    ASSERT_TRUE(compose_hardcopy(
        mono(24, 16), {.colours = WHITE_BLUE, .halftone = true, .frame = &f, .frame_key = key}, c));
    ASSERT_EQ(c.picture.width(), 100);
    ASSERT_EQ(c.frame_canvas.width(), 100);
    EXPECT_EQ(at(c.frame_canvas, 0, 0), key);                    // the outside stays known
    EXPECT_EQ(at(c.picture, 0, 0), (BgrTriple{255, 255, 255}));  // shown white
    EXPECT_EQ(at(c.picture, 5, 5), WHITE_BLUE.frame);
    // An exact double is drawn plainly: dot (0, 0) covers 2 x 2 in the scheme's pixel colour.
    for (auto [x, y] : {std::pair{26, 14}, {27, 15}})
        EXPECT_EQ(at(c.picture, x, y), WHITE_BLUE.pixel) << x << "," << y;
    EXPECT_EQ(at(c.picture, 28, 14), WHITE_BLUE.background);
}

TEST(HcCompose, FrameWithoutWindowIsDrawnUnderThePicture)
{
    DibImage f = frame(30, 30, 0, 0, 0, 0, {0, 200, 0});
    Composed c;
    ASSERT_TRUE(compose_hardcopy(mono(8, 4), {.colours = MONO, .frame = &f}, c));
    EXPECT_FALSE(c.window_found);
    EXPECT_EQ(c.picture.width(), 8);
    EXPECT_EQ(at(c.picture, 1, 0), (BgrTriple{255, 255, 255}));
}

}  // namespace
