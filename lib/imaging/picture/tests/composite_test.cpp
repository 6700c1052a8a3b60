// Keyed pastes, the smoothing paste, the key mask and the 3 x 3 filters.
#include <gtest/gtest.h>

#include <algorithm>

#include "alloc_peak.h"
#include "imaging/picture/composite.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"
#include "imaging/picture/filter.h"

namespace {

const ColorRef KEY = rgb_colorref(0, 255, 0);
const ColorRef WHITE = rgb_colorref(255, 255, 255);
const ColorRef BLACK = 0;

DibImage filled(int w, int h, int bpp, ColorRef c)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, c);
    return d;
}

DibImage numbered(int w, int h)
{
    DibImage d = filled(w, h, 24, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, rgb_colorref(uint8_t(10 + x), uint8_t(10 + y), 99));
    return d;
}

int count_colour(const DibImage& d, ColorRef c)
{
    int n = 0;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            n += dib_pixel(d, x, y) == c;
    return n;
}

TEST(Paste, KeyedClipsOnEverySide)
{
    // (x, y) -> pixels of a 3 x 3 source landing in a 10 x 8 destination.
    const struct {
        int x, y, landed;
    } cases[] = {
        {9, 0, 3},    // only the left column
        {0, 7, 3},    // only the top row
        {-2, 0, 3},   // only the right column
        {0, -2, 3},   // only the bottom row
        {-2, -2, 1},  // one corner pixel
        {-3, 0, 0},  {10, 0, 0}, {0, 8, 0}, {-100000, -100000, 0}, {4, 4, 9},
    };
    for (const auto& c : cases) {
        DibImage dst = filled(10, 8, 24, WHITE), src = filled(3, 3, 24, BLACK);
        ASSERT_TRUE(dib_paste_keyed(dst, src, KEY, c.x, c.y));
        EXPECT_EQ(count_colour(dst, BLACK), c.landed) << c.x << "," << c.y;
    }
    DibImage dst = filled(10, 8, 24, WHITE), src = numbered(3, 3);
    ASSERT_TRUE(dib_paste_keyed(dst, src, KEY, 9, 0));
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(dib_pixel(dst, 9, y), dib_pixel(src, 0, y));
}

TEST(Paste, KeyPixelsAndAllKeySource)
{
    DibImage dst = numbered(6, 6), before, all_key = filled(3, 3, 24, KEY);
    ASSERT_TRUE(dib_duplicate(dst, before));
    ASSERT_TRUE(dib_paste_keyed(dst, all_key, KEY, 1, 1));
    EXPECT_EQ(dst.packed, before.packed);
    ASSERT_TRUE(dib_paste_key_pixels(dst, all_key, KEY, 1, 1));
    EXPECT_EQ(count_colour(dst, KEY), 9);

    // Mixed source: keyed paste takes the others, key-pixel paste only the key.
    DibImage src = filled(2, 1, 24, KEY);
    dib_set_pixel(src, 1, 0, BLACK);
    DibImage a = filled(4, 4, 24, WHITE), b = filled(4, 4, 24, WHITE);
    ASSERT_TRUE(dib_paste_keyed(a, src, KEY, 0, 0));
    ASSERT_TRUE(dib_paste_key_pixels(b, src, KEY, 0, 0));
    EXPECT_EQ(dib_pixel(a, 0, 0), WHITE);
    EXPECT_EQ(dib_pixel(a, 1, 0), BLACK);
    EXPECT_EQ(dib_pixel(b, 0, 0), KEY);
    EXPECT_EQ(dib_pixel(b, 1, 0), WHITE);

    // Palette pictures are converted to 24 bits first.
    DibImage p = filled(4, 4, 8, WHITE), q = filled(2, 2, 1, BLACK);
    ASSERT_TRUE(dib_paste_keyed(p, q, KEY, 1, 1));
    EXPECT_EQ(p.bpp(), 24);
    EXPECT_EQ(count_colour(p, BLACK), 4);
}

TEST(Paste, BlendPixelClamps)
{
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    uint8_t out[3] = {255, 255, 255};
    blend_pixel(out, white, black, 50);
    EXPECT_EQ(out[0], 128);  // 255 + 50 * (0 - 255) / 100, truncated toward zero
    blend_pixel(out, white, black, 50);
    EXPECT_EQ(out[0], 1);
    blend_pixel(out, white, black, 50);
    EXPECT_EQ(out[0], 0);  // a third neighbour: limited at 0, never wrapping to 129
    uint8_t up[3] = {250, 250, 250};
    blend_pixel(up, black, white, 100);
    EXPECT_EQ(up[2], 255);
}

TEST(Paste, SmoothWithoutWeightsEqualsKeyed)
{
    DibImage src = numbered(5, 4);
    dib_set_pixel(src, 2, 1, KEY);
    dib_set_pixel(src, 0, 0, KEY);
    DibImage a = numbered(9, 9), b, s2;
    ASSERT_TRUE(dib_duplicate(a, b));
    ASSERT_TRUE(dib_duplicate(src, s2));
    ASSERT_TRUE(dib_paste_keyed(a, src, KEY, 6, -1));
    ASSERT_TRUE(dib_paste_smooth(&b, s2, KEY, 6, -1, PasteWeights{0, 0, 0, 0}));
    EXPECT_EQ(a.packed, b.packed);
}

TEST(Paste, SmoothBlendsAlongTheEdge)
{
    // A key pixel with a black source neighbour on its left over a white destination.
    DibImage dst = filled(4, 1, 24, WHITE), src = filled(2, 1, 24, BLACK);
    dib_set_pixel(src, 1, 0, KEY);
    ASSERT_TRUE(dib_paste_smooth(&dst, src, KEY, 1, 0, PasteWeights{50, 0, 0, 0}));
    EXPECT_EQ(dib_pixel(dst, 2, 0), rgb_colorref(128, 128, 128));
    EXPECT_EQ(dib_pixel(dst, 1, 0), BLACK);  // w2 = 0: the black pixel stays
    EXPECT_EQ(dib_pixel(dst, 0, 0), WHITE);

    // Two black neighbours: 255 - 127 - 127 = 1; three: 0, never wrapping.
    DibImage d2 = filled(3, 3, 24, WHITE), s3 = filled(3, 3, 24, KEY);
    dib_set_pixel(s3, 0, 1, BLACK);
    dib_set_pixel(s3, 2, 1, BLACK);
    ASSERT_TRUE(dib_paste_smooth(&d2, s3, KEY, 0, 0, PasteWeights{50, 0, 0, 0}));
    EXPECT_EQ(dib_pixel(d2, 1, 1), rgb_colorref(1, 1, 1));
    DibImage d3 = filled(3, 3, 24, WHITE);
    dib_set_pixel(s3, 1, 0, BLACK);
    ASSERT_TRUE(dib_paste_smooth(&d3, s3, KEY, 0, 0, PasteWeights{50, 0, 0, 0}));
    EXPECT_EQ(dib_pixel(d3, 1, 1), BLACK);

    // A non-key pixel next to a key pixel moves toward the destination under that key pixel;
    // diagonal weights act on diagonal neighbours only.
    DibImage d4 = filled(3, 3, 24, WHITE), s4 = filled(3, 3, 24, BLACK);
    dib_set_pixel(s4, 0, 0, KEY);
    ASSERT_TRUE(dib_paste_smooth(&d4, s4, KEY, 0, 0, PasteWeights{0, 0, 20, 10}));
    EXPECT_EQ(dib_pixel(d4, 0, 0), WHITE);                     // the key shows the destination
    EXPECT_EQ(dib_pixel(d4, 1, 0), rgb_colorref(51, 51, 51));  // 20 % of 255
    EXPECT_EQ(dib_pixel(d4, 1, 1), rgb_colorref(25, 25, 25));  // 10 %, diagonal
    EXPECT_EQ(dib_pixel(d4, 2, 2), BLACK);

    // Reaching beyond the destination on every side writes and reads nothing outside.
    DibImage d5 = filled(4, 4, 24, WHITE), s5 = numbered(8, 8);
    dib_set_pixel(s5, 3, 3, KEY);
    ASSERT_TRUE(dib_paste_smooth(&d5, s5, KEY, -2, -2, PasteWeights{30, 30, 30, 30}));
    EXPECT_EQ(d5.width(), 4);

    // Onto itself: a null destination pastes src over its own old pixels.
    DibImage self = numbered(4, 4);
    dib_set_pixel(self, 0, 0, KEY);
    ASSERT_TRUE(dib_paste_smooth(nullptr, self, KEY, 1, 1, PasteWeights{0, 0, 50, 0}));
    EXPECT_EQ(self.width(), 4);
}

// The smoothing paste step by step, pixel by pixel, as the reference for the real one.
DibImage smooth_reference(const DibImage& dst, const DibImage& src, int x, int y,
                          const PasteWeights& w)
{
    DibImage out;
    EXPECT_TRUE(dib_duplicate(dst, out));
    auto px = [](const DibImage& d, int cx, int cy) { return d.row(cy) + 3 * cx; };
    auto key_at = [&](int j, int i) { return dib_pixel(src, j, i) == KEY; };
    for (int i = 0; i < src.height(); ++i)
        for (int j = 0; j < src.width(); ++j) {
            const int X = x + j, Y = y + i;
            if (X < 0 || Y < 0 || X >= dst.width() || Y >= dst.height())
                continue;
            const bool is_key = key_at(j, i);
            const uint8_t* centre = is_key ? px(dst, X, Y) : px(src, j, i);
            uint8_t* q = out.row(Y) + 3 * X;
            std::copy_n(centre, 3, q);
            const int sets[2][4][2] = {{{-1, 0}, {1, 0}, {0, -1}, {0, 1}},
                                       {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}}};
            for (int pass = 0; pass < 2; ++pass) {
                const int wt = w[size_t((is_key ? 0 : 2) + pass)];
                if (!wt)
                    continue;
                for (const auto& d : sets[pass]) {
                    const int nj = j + d[0], ni = i + d[1];
                    if (nj < 0 || ni < 0 || nj >= src.width() || ni >= src.height() ||
                        key_at(nj, ni) == is_key)
                        continue;
                    if (is_key) {
                        blend_pixel(q, centre, px(src, nj, ni), wt);
                    } else if (X + d[0] >= 0 && Y + d[1] >= 0 && X + d[0] < dst.width() &&
                               Y + d[1] < dst.height()) {
                        blend_pixel(q, centre, px(dst, X + d[0], Y + d[1]), wt);
                    }
                }
            }
        }
    return out;
}

TEST(Paste, SmoothMatchesTheStepByStepRule)
{
    uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 12; ++round) {
        DibImage src = numbered(9 + round % 4, 7 + round % 3), dst = filled(12, 10, 24, 0);
        for (int yy = 0; yy < dst.height(); ++yy)
            for (int xx = 0; xx < dst.width(); ++xx)
                dib_set_pixel(dst, xx, yy, rgb_colorref(uint8_t(next()), uint8_t(next()), 40));
        for (int yy = 0; yy < src.height(); ++yy)
            for (int xx = 0; xx < src.width(); ++xx)
                if (next() % 3 == 0)
                    dib_set_pixel(src, xx, yy, KEY);
        const int x = int(next() % 16) - 6, y = int(next() % 14) - 5;
        const PasteWeights w{uint8_t(next() % 101), uint8_t(next() % 101), uint8_t(next() % 101),
                             uint8_t(next() % 101)};
        const DibImage want = smooth_reference(dst, src, x, y, w);
        ASSERT_TRUE(dib_paste_smooth(&dst, src, KEY, x, y, w));
        EXPECT_EQ(dst.packed, want.packed) << round;
        // Onto itself: every read sees the picture as it was before the paste.
        const DibImage self_want = smooth_reference(src, src, x, y, w);
        ASSERT_TRUE(dib_paste_smooth(nullptr, src, KEY, x, y, w));
        EXPECT_EQ(src.packed, self_want.packed) << round;
    }
}

TEST(Paste, SmoothWritesIntoTheDestinationWithoutACopyOfIt)
{
    // A save pastes onto every frame several times: a copy of the destination each time (or
    // a map of the source's kinds as large) was most of its cost. Only rows are kept aside.
    DibImage dst = numbered(240, 160), src = filled(240, 160, 24, BLACK);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if ((x / 7 + y / 5) % 3 == 0)
                dib_set_pixel(src, x, y, KEY);
    const PasteWeights w{30, 20, 30, 20};
    const DibImage want = smooth_reference(dst, src, 0, 0, w);
    ImgStatus pasted;
    const size_t largest =
        alloc_largest_block([&] { pasted = dib_paste_smooth(&dst, src, KEY, 0, 0, w); });
    ASSERT_TRUE(pasted);
    EXPECT_EQ(dst.packed, want.packed);
    EXPECT_LT(largest, dst.packed.size() / 8) << largest;
}

TEST(ApplyKey, FlagsThreeMarksNeighboursAndTheFrame)
{
    DibImage mask = filled(7, 7, 24, WHITE), d = filled(7, 7, 24, BLACK);
    dib_set_pixel(mask, 3, 3, KEY);
    ASSERT_TRUE(dib_apply_key(d, mask, KEY, 3));
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool want = x == 0 || y == 0 || x == 6 || y == 6 ||
                              (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1);
            EXPECT_EQ(dib_pixel(d, x, y), want ? KEY : BLACK) << x << "," << y;
        }
    DibImage small = filled(6, 7, 24, BLACK);
    EXPECT_FALSE(dib_apply_key(small, mask, KEY, 3));
}

TEST(Filter, OtherDepthsAndNoPictureAreRefusedUnchanged)
{
    for (int bpp : {1, 4, 8, 16}) {
        DibImage d = filled(5, 5, bpp, WHITE), before;
        dib_set_pixel(d, 2, 2, BLACK);
        ASSERT_TRUE(dib_duplicate(d, before));
        EXPECT_EQ(dib_filter_relief(d).error, ImgError::WRONG_PICTURE) << bpp;
        EXPECT_EQ(dib_filter_edges(d).error, ImgError::WRONG_PICTURE) << bpp;
        EXPECT_EQ(d.packed, before.packed) << bpp;
    }
    DibImage none;
    EXPECT_EQ(dib_filter_relief(none).error, ImgError::NO_PICTURE);
    EXPECT_EQ(dib_filter_edges(none).error, ImgError::NO_PICTURE);
}

TEST(Filter, UniformPictures)
{
    // Relief leaves a uniform picture alone; edges turns each channel p into p + 4p / 8 on
    // every pixel, the outermost rows and columns included (their outside neighbours repeat
    // them), so also on pictures too small to have an inside.
    struct Case {
        int w, h;
        uint8_t r, g, b;     // the picture's colour
        uint8_t er, eg, eb;  // after the edge filter
    };
    const Case cases[] = {
        {6, 5, 100, 200, 37, 150, 255, 55},
        {3, 3, 0, 255, 1, 0, 255, 1},
        {1, 1, 170, 171, 16, 255, 255, 24},
        {2, 7, 168, 169, 8, 252, 253, 12},
    };
    for (const Case& c : cases) {
        const ColorRef colour = rgb_colorref(c.r, c.g, c.b);
        DibImage d = filled(c.w, c.h, 24, colour), before;
        ASSERT_TRUE(dib_duplicate(d, before));
        ASSERT_TRUE(dib_filter_relief(d));
        EXPECT_EQ(d.packed, before.packed) << c.w << "x" << c.h;
        ASSERT_TRUE(dib_filter_edges(d));
        EXPECT_EQ(count_colour(d, rgb_colorref(c.er, c.eg, c.eb)), c.w * c.h) << c.w << "x" << c.h;
    }
}

TEST(Filter, ReliefOfOneBrightPixel)
{
    // Pass 1 leaves 10, 100 / 20, 10 at storage columns 1..2, rows 2..3 (rows count up from
    // the bottom). Pass 2 reads those: storage (3, 3), picture (3, 1), becomes
    // 0 + (2 * 100 + 1 * 10) / 10 = 21, storage (2, 3) 10 + (2 * 10 + 100 + 20) / 10 = 24 and
    // storage (1, 2) 10 - (100 + 20 + 2 * 10) / 10, below 0; picture (1, 3), the mirror image
    // of (3, 1), stays 0. The outermost rows and columns stay as they were.
    DibImage r = filled(5, 5, 24, BLACK);
    dib_set_pixel(r, 2, 2, rgb_colorref(100, 100, 100));
    ASSERT_TRUE(dib_filter_relief(r));
    const int want[5][5] = {
        {0, 0, 0, 0, 0}, {0, 20, 24, 21, 0}, {0, 0, 100, 10, 0}, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0},
    };
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const auto v = uint8_t(want[y][x]);
            EXPECT_EQ(dib_pixel(r, x, y), rgb_colorref(v, v, v)) << x << "," << y;
        }
}

TEST(Filter, EdgesAtTheBorderRepeatTheOutermostPixels)
{
    // A bright top-left corner on black. The corner itself meets its own value at four of the
    // nine places (itself, the two outside neighbours beside it and the outside one on the
    // diagonal): 80 + (1 + 2 + 2 - 8) * 80 / 8 = 50. Its neighbours on the edge see it once
    // beside them and once more in the repeated row or column beyond: (2 + 1) * 80 / 8 = 30.
    // With nothing outside the picture these would be 0 and 20.
    DibImage e = filled(3, 3, 24, BLACK);
    dib_set_pixel(e, 0, 0, rgb_colorref(80, 80, 80));
    ASSERT_TRUE(dib_filter_edges(e));
    const int want[3][3] = {{50, 30, 0}, {30, 10, 0}, {0, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            const auto v = uint8_t(want[y][x]);
            EXPECT_EQ(dib_pixel(e, x, y), rgb_colorref(v, v, v)) << x << "," << y;
        }
}

}  // namespace
