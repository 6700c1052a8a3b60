// Borders, resizing and rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "imaging/picture/border.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"
#include "imaging/picture/resize.h"
#include "imaging/picture/rotate.h"

namespace {

// ColorRef keeps red in the low byte, then green, then blue; the tests below rely on this when
// they take channels apart with shifts.
const ColorRef WHITE = rgb_colorref(255, 255, 255);
const ColorRef BLACK = 0;

// EXPECT_TRUE is used because ASSERT_TRUE returns without a value and so compiles only in void
// functions. A failed creation is therefore reported, but the test goes on with whatever d holds.
DibImage make(int w, int h, int bpp)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    return d;
}

// The colour goes in through dib_set_pixel, so the same call works for palette depths and direct
// colour. Tests that care about raw palette indices use dib_put_index instead.
DibImage filled(int w, int h, int bpp, ColorRef c)
{
    DibImage d = make(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, c);
    return d;
}

// A 24-bit picture whose every pixel has its own colour: red = x, green = y, blue = 7.
DibImage numbered(int w, int h)
{
    // The casts to uint8_t wrap at 256, so the colours are unique only up to 256 x 256; the
    // largest picture made here is 200 x 100. The constant blue lets the 135 degree test tell
    // source pixels from background.
    DibImage d = make(w, h, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, rgb_colorref(uint8_t(x), uint8_t(y), 7));
    return d;
}

// Compares colours only: pictures of different depth can be equal here. Tests that need the same
// stored bytes compare packed.
bool same_pixels(const DibImage& a, const DibImage& b)
{
    // The sizes must match first, because the loop uses a's coordinates to read b.
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (dib_pixel(a, x, y) != dib_pixel(b, x, y))
                return false;
    return true;
}

TEST(Border, CornerColourAndContentBox)
{
    DibImage d = filled(10, 10, 24, WHITE);
    BgrTriple c;
    ASSERT_EQ(dib_border_colour(d, c), 1);
    EXPECT_EQ(c, (BgrTriple{255, 255, 255}));
    DibBox box;
    EXPECT_EQ(dib_content_box(d, c, box), 1);  // all of the colour: empty box
    // The empty box is inverted: left and top are the width and height, right and bottom are -1.
    // These are the values from which a minimum and maximum search would start, and the call still
    // returns 1 because the border colour was present.
    EXPECT_EQ(box, (DibBox{10, 10, -1, -1}));
    EXPECT_TRUE(box.empty());

    dib_set_pixel(d, 3, 4, BLACK);
    EXPECT_EQ(dib_content_box(d, c, box), 1);
    // Right and bottom are inclusive, so a single pixel gives left == right and top == bottom.
    EXPECT_EQ(box, (DibBox{3, 4, 3, 4}));
    // BgrTriple{} is black. The picture's edges are white, so nothing can be trimmed, and the box
    // comes back as the whole picture, 0 to 9 both ways.
    EXPECT_EQ(dib_content_box(d, BgrTriple{}, box), 0);  // no black border
    EXPECT_EQ(box, (DibBox{0, 0, 9, 9}));

    // One corner now differs from the other three, so there is no common border colour. An empty
    // picture gives the same answer, 0.
    dib_set_pixel(d, 9, 9, BLACK);
    EXPECT_EQ(dib_border_colour(d, c), 0);
    EXPECT_EQ(dib_border_colour(DibImage{}, c), 0);
}

TEST(Border, Autocrop)
{
    DibImage one = filled(6, 5, 8, WHITE);
    EXPECT_TRUE(dib_autocrop(one));  // one colour: unchanged
    EXPECT_EQ(one.width(), 6);
    EXPECT_EQ(one.height(), 5);

    // Column 3 starts inside a byte at 1 bit (bit 3) and at 4 bits (second half of byte 1), so the
    // crop has to shift pixels there and cannot copy whole bytes.
    for (int bpp : {1, 4, 8, 16, 24}) {
        DibImage d = filled(10, 10, bpp, WHITE);
        dib_set_pixel(d, 3, 4, BLACK);
        ASSERT_TRUE(dib_autocrop(d)) << bpp;
        EXPECT_EQ(d.width(), 1) << bpp;
        EXPECT_EQ(d.height(), 1) << bpp;
        EXPECT_EQ(dib_pixel(d, 0, 0), BLACK) << bpp;
        EXPECT_EQ(d.bpp(), bpp);
    }
    // Corners that disagree mean no border colour. That counts as success with nothing to crop,
    // not as failure.
    DibImage corners = filled(4, 4, 24, WHITE);
    dib_set_pixel(corners, 0, 0, BLACK);
    EXPECT_TRUE(dib_autocrop(corners));
    EXPECT_EQ(corners.width(), 4);
}

TEST(Border, ListUsesTheUnionOfTheContentBoxes)
{
    // The images sit in slots first to first + count - 1, here 1 to 3. Slot 2 stays empty and must
    // neither stop the call nor be filled by it.
    ImageList list;
    list.first = 1;
    list.count = 3;
    list.images[1] = filled(20, 20, 24, WHITE);
    list.images[3] = filled(20, 20, 24, WHITE);
    // The content of image 1 is (2, 2)-(5, 5), that of image 3 is (10, 1)-(10, 12). The union is
    // (2, 1)-(10, 12): 10 - 2 + 1 = 9 wide and 12 - 1 + 1 = 12 high. Both images get the same cut,
    // so they stay aligned with each other.
    for (int y = 2; y <= 5; ++y)
        for (int x = 2; x <= 5; ++x)
            dib_set_pixel(list.images[1], x, y, BLACK);
    for (int y = 1; y <= 12; ++y)
        dib_set_pixel(list.images[3], 10, y, BLACK);
    ASSERT_TRUE(imglist_remove_border(list));
    for (int s : {1, 3}) {
        EXPECT_EQ(list.images[s].width(), 9);  // (2, 1)-(10, 12)
        EXPECT_EQ(list.images[s].height(), 12);
    }
    // The new origin is old (2, 1). Image 1's first black pixel (2, 2) moves to (0, 1), and image
    // 3's (10, 1) moves to (8, 0).
    EXPECT_EQ(dib_pixel(list.images[1], 0, 1), BLACK);
    EXPECT_EQ(dib_pixel(list.images[1], 0, 0), WHITE);
    EXPECT_EQ(dib_pixel(list.images[3], 8, 0), BLACK);
    EXPECT_TRUE(list.images[2].empty());

    ImageList mono;
    mono.first = 1;
    mono.count = 1;
    mono.images[1] = filled(8, 8, 1, WHITE);
    dib_set_pixel(mono.images[1], 3, 3, BLACK);
    EXPECT_TRUE(imglist_remove_border(mono));
    EXPECT_EQ(mono.images[1].width(), 8);  // a 1-bit first image: nothing
}

// A zero side is derived from the other by the proportions: width 50 gives 50 * 100 / 200 = 25.
// With fit 1 both sides are limits and the smaller factor wins: for 400 x 50 the factors are 2 and
// 0.5, so the result is 100 x 50. With fit 0 and both sides given, the proportions are ignored.
TEST(Resize, TargetSizes)
{
    // (a, b, fit) -> size, from a 200 x 100 picture.
    const std::tuple<int, int, int, int, int> cases[] = {
        {50, 0, 0, 50, 25},    {0, 50, 0, 100, 50}, {50, 50, 1, 50, 25}, {50, 50, 0, 50, 50},
        {400, 50, 1, 100, 50}, {1, 0, 0, 1, 1},  // a derived size is at least 1
    };
    for (const auto& [a, b, fit, w, h] : cases) {
        for (int bpp : {1, 4, 8, 16, 24, 32}) {
            DibImage d = make(200, 100, bpp);
            ASSERT_TRUE(dib_resize(d, a, b, fit)) << a << " " << b << " " << fit;
            EXPECT_EQ(d.width(), w);
            EXPECT_EQ(d.height(), h);
            EXPECT_EQ(d.bpp(), bpp);
        }
        // The area-average scaler must follow the same size rule as dib_resize, so it runs through
        // the same table.
        DibImage s = numbered(200, 100);
        ASSERT_TRUE(dib_gdi_scale(s, a, b, fit));
        EXPECT_EQ(s.width(), w);
        EXPECT_EQ(s.height(), h);
    }
    DibImage d = make(200, 100, 24);
    // Refused are two zero sides, a negative side even when the other is zero, and a result that
    // is too large: width 70000 would need height 35000. The width check afterwards shows that d
    // was left as it was.
    EXPECT_FALSE(dib_resize(d, 0, 0, 0));
    EXPECT_FALSE(dib_resize(d, -3, 0, 1));
    EXPECT_FALSE(dib_gdi_scale(d, 0, -1, 0));
    EXPECT_FALSE(dib_resize(d, 70000, 0, 0));
    EXPECT_EQ(d.width(), 200);
    DibImage none;
    EXPECT_FALSE(dib_resize(none, 5, 5, 0));
    EXPECT_FALSE(dib_scale(none, 5, 5, 0, nullptr));
}

TEST(Resize, NearestNeighbourTakesTheSpecifiedPixels)
{
    DibImage d = numbered(7, 5);
    ASSERT_TRUE(dib_resize(d, 3, 9, 0));
    for (int l = 0; l < 9; ++l)        // storage rows
        for (int t = 0; t < 3; ++t) {  // columns
            // Both divisions round down, but rows are counted in storage order, which is
            // bottom-up. Storage row l is picture row 8 - l, and source storage row sr is picture
            // row 4 - sr. Picture row 1 is l = 7, sr = 35 / 9 = 3, so it takes source row 1;
            // counting from the top would give 1 * 5 / 9 = 0. Columns 0, 1, 2 take 0, 2, 4.
            const int sx = t * 7 / 3, sr = l * 5 / 9;
            EXPECT_EQ(dib_pixel(d, t, 8 - l), rgb_colorref(uint8_t(sx), uint8_t(4 - sr), 7));
        }
    // 1- and 4-bit pixels are moved one by one.
    DibImage m = filled(9, 3, 1, WHITE);
    // Doubling turns source pixel (8, 0) into columns 16 and 17 of rows 0 and 1. Column 8 is the
    // first pixel of the second byte, so a slip at the byte boundary would show in column 15 or
    // 16.
    dib_set_pixel(m, 8, 0, BLACK);
    ASSERT_TRUE(dib_resize(m, 18, 6, 0));
    EXPECT_EQ(dib_pixel(m, 17, 0), BLACK);
    EXPECT_EQ(dib_pixel(m, 16, 1), BLACK);
    EXPECT_EQ(dib_pixel(m, 15, 1), WHITE);
}

TEST(Resize, ShrinkListTouchesOnlyLargerImagesOfTheList)
{
    // Each image: its size and depth, and its size after imglist_shrink_to (40, 40, fit).
    struct Img {
        int w, h, bpp;
        int fit_w, fit_h;      // fit 1: inside 40 x 40 with its proportions
        int exact_w, exact_h;  // fit 0: exactly 40 x 40
    };
    // Derived sides are cut, not rounded: 30 x 90 gives 30 * 40 / 90 = 13, and 41 x 2 gives 2 * 40
    // / 41 = 1. One side over the limit is enough to trigger the resize, so with fit 0 the 41 x 2
    // image becomes 40 x 40 and its height grows.
    const Img images[] = {
        {100, 50, 24, 40, 20, 40, 40},  // wider
        {20, 10, 8, 20, 10, 20, 10},    // smaller: stays
        {30, 90, 4, 13, 40, 40, 40},    // higher
        {40, 40, 1, 40, 40, 40, 40},    // exactly the size: stays
        {41, 2, 16, 40, 1, 40, 40},     // one column too many
    };
    for (int fit : {1, 0}) {
        ImageList list;
        list.first = 2;
        list.count = 6;  // slots 2..7, slot 4 empty
        int slot = 2;
        // The five images go to slots 2, 3, 5, 6 and 7. The checking loop below must skip slot 4
        // in the same way, or the images would be compared with the wrong rows of the table.
        for (const Img& i : images) {
            if (slot == 4)
                ++slot;
            list.images[slot++] = make(i.w, i.h, i.bpp);
        }
        // Slots 1 and 8 are the direct neighbours of the range and larger than the limit, so an
        // off-by-one in the slot loop would shrink one of them.
        list.images[1] = make(100, 100, 24);  // not in the list's range
        list.images[8] = make(100, 100, 24);
        ASSERT_TRUE(imglist_shrink_to(list, 40, 40, fit));
        slot = 2;
        for (const Img& i : images) {
            if (slot == 4)
                ++slot;
            const DibImage& d = list.images[slot++];
            EXPECT_EQ(d.width(), fit ? i.fit_w : i.exact_w) << i.w << "x" << i.h << " fit " << fit;
            EXPECT_EQ(d.height(), fit ? i.fit_h : i.exact_h) << i.w << "x" << i.h << " fit " << fit;
            EXPECT_EQ(d.bpp(), i.bpp);
        }
        EXPECT_TRUE(list.images[4].empty());
        EXPECT_EQ(list.images[1].width(), 100);
        EXPECT_EQ(list.images[8].width(), 100);
    }

    // The pixels are dib_resize's.
    ImageList one;
    one.first = 1;
    one.count = 1;
    one.images[1] = numbered(70, 30);
    DibImage want;
    // The copy has to be made before the list is shrunk, since imglist_shrink_to replaces the
    // pixels in place. Both ways give 35 x 15.
    ASSERT_TRUE(dib_duplicate(one.images[1], want));
    ASSERT_TRUE(dib_resize(want, 35, 35, 1));
    ASSERT_TRUE(imglist_shrink_to(one, 35, 35, 1));
    EXPECT_TRUE(same_pixels(one.images[1], want));
}

TEST(Resize, ShrinkListFailureLeavesEveryImage)
{
    // Width 40 alone (height 0): every image is brought to width 40, and the narrow, high
    // second one would become 40 x 80000, larger than any picture. The first, which could be
    // resized, stays as it was too.
    ImageList list;
    list.first = 1;
    list.count = 2;
    list.images[1] = numbered(100, 50);
    // One bit per pixel keeps this tall picture small in memory. The failing image comes second on
    // purpose: if results were stored one by one, the first would already be 40 x 20 when the
    // failure is found.
    list.images[2] = make(10, 20000, 1);
    DibImage before;
    ASSERT_TRUE(dib_duplicate(list.images[1], before));
    EXPECT_FALSE(imglist_shrink_to(list, 40, 0, 0));
    EXPECT_TRUE(same_pixels(list.images[1], before));
    EXPECT_EQ(list.images[2].width(), 10);
    EXPECT_EQ(list.images[2].height(), 20000);

    // No size at all is refused; a list without images has nothing to do.
    EXPECT_FALSE(imglist_shrink_to(list, 0, 0, 1));
    EXPECT_EQ(list.images[1].width(), 100);
    ImageList empty;
    EXPECT_TRUE(imglist_shrink_to(empty, 10, 10, 1));
}

// Properties of the area-average scaler: size, a uniform colour stays uniform, a scale by a
// whole factor averages exact blocks, and a resize to the same size copies.
TEST(Resize, AreaAverageProperties)
{
    // Only the first entry names std::tuple; it fixes the element type and the braced entries
    // convert to it. The sizes cover shrinking, enlarging, a single source pixel and an unchanged
    // size.
    for (const auto& [w, h, nw, nh] :
         {std::tuple{200, 100, 37, 19}, {13, 7, 40, 29}, {1, 1, 5, 3}, {64, 48, 64, 48}}) {
        DibImage d = filled(w, h, 24, rgb_colorref(200, 17, 93));
        ASSERT_TRUE(dib_gdi_scale(d, nw, nh, 0));
        EXPECT_EQ(d.width(), nw);
        EXPECT_EQ(d.height(), nh);
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x)
                ASSERT_EQ(dib_pixel(d, x, y), rgb_colorref(200, 17, 93));
    }
    DibImage d = make(4, 2, 24);  // 2 x 2 blocks: (0, 100, 50, 250) and (10, 20, 30, 40)
    const int v[2][4] = {{0, 100, 10, 20}, {50, 250, 30, 40}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            dib_set_pixel(d, x, y, rgb_colorref(uint8_t(v[y][x]), 0, 0));
    // Each result pixel covers one 2 x 2 block: (0 + 100 + 50 + 250) / 4 = 100 and (10 + 20 + 30 +
    // 40) / 4 = 25.
    ASSERT_TRUE(dib_gdi_scale(d, 2, 1, 0));
    EXPECT_EQ(dib_pixel(d, 0, 0), rgb_colorref(100, 0, 0));
    EXPECT_EQ(dib_pixel(d, 1, 0), rgb_colorref(25, 0, 0));

    DibImage n = numbered(30, 20), copy;
    ASSERT_TRUE(dib_duplicate(n, copy));
    ASSERT_TRUE(dib_gdi_scale(n, 30, 20, 0));
    EXPECT_TRUE(same_pixels(n, copy));

    DibImage p = filled(10, 10, 8, rgb_colorref(255, 255, 255));  // palette pictures become 24-bit
    ASSERT_TRUE(dib_gdi_scale(p, 5, 5, 0));
    EXPECT_EQ(p.bpp(), 24);
    EXPECT_EQ(dib_pixel(p, 2, 2), WHITE);
}

// Every result pixel of the area-average scaler lies within one step of the exact average of
// the source area it covers.
TEST(Resize, AreaAverageIsTheCoveredAverage)
{
    DibImage src = make(23, 17, 24);
    uint32_t seed = 3;
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 23; ++x) {
            // A linear congruential generator with a fixed seed gives the same noise in each run,
            // so a failure can be repeated. Unsigned overflow wraps by definition. The low byte is
            // not used, because the low bits of such a generator repeat after few steps.
            seed = seed * 1664525u + 1013904223u;
            dib_set_pixel(
                src, x, y,
                rgb_colorref(uint8_t(seed >> 24), uint8_t(seed >> 16), uint8_t(seed >> 8)));
        }
    // The sizes shrink by fractional factors, keep the width while shrinking the height (23 x 4),
    // and enlarge (40 x 31).
    for (const auto& [nw, nh] : {std::pair{7, 5}, {10, 9}, {23, 4}, {40, 31}}) {
        DibImage d;
        ASSERT_TRUE(dib_duplicate(src, d));
        ASSERT_TRUE(dib_gdi_scale(d, nw, nh, 0));
        // Length of the part of the source cell from k to k + 1 that lies between a0 and a1; the
        // outer max turns a negative length, where they do not meet, into 0.
        auto overlap = [](double a0, double a1, int k) {
            return std::max(0.0, std::min(a1, k + 1.0) - std::max(a0, double(k)));
        };
        for (int y = 0; y < nh; ++y)
            for (int x = 0; x < nw; ++x) {
                // The source rectangle behind result pixel (x, y). For nw = 7 and x = 1 it runs
                // from 3.286 to 6.571: 0.714 of column 3, all of 4 and 5, and 0.571 of column 6.
                const double x0 = x * 23.0 / nw, x1 = (x + 1) * 23.0 / nw, y0 = y * 17.0 / nh,
                             y1 = (y + 1) * 17.0 / nh;
                double sum[3] = {0, 0, 0}, area = 0;
                for (int sy = 0; sy < 17; ++sy)
                    for (int sx = 0; sx < 23; ++sx) {
                        const double a = overlap(x0, x1, sx) * overlap(y0, y1, sy);
                        if (a == 0)
                            continue;
                        const ColorRef c = dib_pixel(src, sx, sy);
                        // The shift binds tighter than &, so this takes byte k of the colour: red,
                        // green, blue for k = 0, 1, 2.
                        for (int k = 0; k < 3; ++k)
                            sum[k] += a * double(c >> (8 * k) & 255);
                        area += a;
                    }
                const ColorRef got = dib_pixel(d, x, y);
                // Dividing by the summed area makes the weights add up to 1. The tolerance of one
                // step leaves room for the scaler's rounding to whole channel values.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(double(got >> (8 * k) & 255), sum[k] / area, 1.0)
                        << nw << "x" << nh << " " << x << "," << y;
            }
    }
}

TEST(Resize, ScaleKeepsKeyPixelsSharp)
{
    const BgrTriple key{0, 255, 0};
    const ColorRef k = colorref_of(key);
    for (int bpp : {16, 24}) {
        DibImage d = make(40, 40, 24);
        // A chessboard of 10 x 10 cells, half key and half a gradient. The gradient's green is 40
        // and the key's is 255, so no gradient pixel equals the key.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                dib_set_pixel(
                    d, x, y,
                    (x / 10 + y / 10) % 2 ? k : rgb_colorref(uint8_t(6 * x), 40, uint8_t(6 * y)));
        if (bpp == 16) {
            // The conversion gets the key too, since the checks below compare 16-bit pixels with
            // the exact key colour.
            ASSERT_TRUE(dib_to_16(d, 0, &key));
        }
        // The nearest-neighbour result serves as the mask that says which result pixels must be
        // key. It has to be taken from d before dib_scale changes it.
        DibImage mask;
        ASSERT_TRUE(dib_duplicate(d, mask));
        ASSERT_TRUE(dib_resize(mask, 25, 25, 0));
        ASSERT_TRUE(dib_scale(d, 25, 25, 0, &key));
        EXPECT_EQ(d.bpp(), bpp);
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 25; ++x) {
                // The outermost pixels are expected to be key whatever the mask says: (0, 0) lies
                // in a gradient cell and must still come out as key. Handling them first also
                // keeps x + dx and y + dy within 0 to 24 in the search below.
                const bool edge = x == 0 || y == 0 || x == 24 || y == 24;
                if (edge || dib_pixel(mask, x, y) == k) {
                    EXPECT_EQ(dib_pixel(d, x, y), k) << x << "," << y;
                } else {
                    bool near_key = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            near_key |= dib_pixel(mask, x + dx, y + dy) == k;
                    // A pixel next to a key pixel may come out either way, so it is not checked.
                    // Only where none of the nine mask pixels is key must the result differ from
                    // the key.
                    if (!near_key) {
                        EXPECT_NE(dib_pixel(d, x, y), k) << x << "," << y;
                    }
                }
            }
    }
    DibImage pal = filled(8, 8, 8, WHITE);  // up to 8 bits: nearest neighbour
    ASSERT_TRUE(dib_scale(pal, 4, 4, 0, &key));
    EXPECT_EQ(pal.bpp(), 8);
    EXPECT_EQ(pal.width(), 4);
}

TEST(Rotate, RightAngles)
{
    DibImage src = numbered(3, 2), dst;
    // dib_rotate_right counts its angle counterclockwise: with 90 the top-right source pixel goes
    // to the top left. With 270 the result's (0, 0) is source (0, 1), the bottom-left pixel, which
    // is a clockwise quarter turn.
    ASSERT_TRUE(dib_rotate_right(dst, src, 90));
    EXPECT_EQ(dst.width(), 2);
    EXPECT_EQ(dst.height(), 3);
    EXPECT_EQ(dib_pixel(dst, 0, 0), dib_pixel(src, 2, 0));  // the source's top-right pixel
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dib_pixel(dst, x, y), dib_pixel(src, 2 - y, x));
    ASSERT_TRUE(dib_rotate_right(dst, src, 270));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(dib_pixel(dst, x, y), dib_pixel(src, y, 1 - x));
    ASSERT_TRUE(dib_rotate_right(dst, src, 180));
    EXPECT_EQ(dib_pixel(dst, 0, 0), dib_pixel(src, 2, 1));
    EXPECT_FALSE(dib_rotate_right(dst, src, 45));

    // Every depth keeps exactly its pixels: four quarter turns give the picture back.
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        // Neither 13 nor 5 pixels fill whole bytes at 1 bit, so partial bytes occur in both
        // orientations. The largest index, 13, still fits into 4 bits. Comparing packed covers the
        // unused bits at the row ends as well as the pixels.
        DibImage p = make(13, 5, bpp), q;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 13; ++x)
                if ((x * 3 + y * 5) % 4 == 0)
                    dib_put_index(p, x, y, bpp == 1 ? 1 : uint32_t(x + 1));
        ASSERT_TRUE(dib_duplicate(p, q));
        for (int k = 0; k < 4; ++k)
            ASSERT_TRUE(dib_rotate_in_place(q, 90));
        EXPECT_EQ(q.packed, p.packed) << bpp;
    }
}

// The turn by any angle, pixel by pixel as the rule says, as the reference for the real one.
DibImage rotate_reference(const DibImage& src, int degrees)
{
    // Turns the clockwise angle into the opposite one, in the range 0 to 359. The remainder of a
    // negative number is negative in C++, which the added 360 absorbs: -10 gives 370 % 360 = 10,
    // and 0 gives 0.
    const int b = (360 - degrees % 360) % 360;
    const double th = 3.141592653589793 * b / 180, c = std::cos(th), s = std::sin(th);
    // The last column and row, not the width and height: the corners turned below are those of
    // pixel positions, hence the + 1 when the result's size is computed.
    const double d = src.width() - 1, e = src.height() - 1;
    // nearbyint follows the current rounding mode, by default halves to the even number. Another
    // rounding here could move single pixels and break the exact comparison with dib_rotate.
    auto rnd = [](double v) { return int(std::nearbyint(v)); };
    // The turned corners (0, 0), (0, e), (d, e) and (d, 0), in storage coordinates; ys uses the
    // same order. Their minima and maxima give the bounding box.
    const int xs[4] = {0, rnd(-e * s), rnd(d * c - e * s), rnd(d * c)};
    const int ys[4] = {0, rnd(e * c), rnd(d * s + e * c), rnd(d * s)};
    const int minx = *std::min_element(xs, xs + 4), maxx = *std::max_element(xs, xs + 4);
    const int miny = *std::min_element(ys, ys + 4), maxy = *std::max_element(ys, ys + 4);
    DibImage out;
    // Depth 0 with src as the model: the new picture takes its format from the source.
    EXPECT_TRUE(dib_create(out, maxx - minx + 1, maxy - miny + 1, 0, &src));
    const int h = out.height();
    for (int i = 0; i < h; ++i)
        for (int j = 0; j < out.width(); ++j) {
            // Goes from result to source with the inverse rotation, so each result pixel is set
            // from exactly one place and no holes appear. Adding minx and miny moves the box back
            // to where the turned corners lie.
            const int R = j + minx, S = i + miny;
            const int x = rnd(R * c + S * s), y = rnd(S * c - R * s);
            const bool inside = x >= 0 && x <= d && y >= 0 && y <= e;
            // Storage row y of the source is picture row height - 1 - y.
            if (inside) {
                dib_put_index(out, j, h - 1 - i, dib_get_index(src, x, src.height() - 1 - y));
            } else if (src.bpp() >= 4) {
                // Outside the source the picture's top-left pixel supplies the background. At 1
                // bit nothing is written, so the pixel keeps the value of a newly created picture.
                dib_put_index(out, j, h - 1 - i, dib_get_index(src, 0, 0));
            }
        }
    // The caller compares packed as a whole, so the resolution has to agree too, not just the
    // pixels.
    out.set_x_ppm(src.x_ppm());
    return out;
}

TEST(Rotate, AnyAngleFollowsTheRule)
{
    for (int bpp : {1, 4, 8, 16, 24}) {
        DibImage src = make(70, 45, bpp);  // more than one 64-pixel tile
        for (int y = 0; y < 45; ++y)
            for (int x = 0; x < 70; ++x)
                dib_put_index(src, x, y,
                              bpp == 1 ? uint32_t((x / 3 + y / 2) & 1)
                                       : uint32_t((x * 7 + y * 13) % (bpp == 4 ? 16 : 256)));
        // Angles from all four quarters, some one degree beside a right angle, where rounding
        // matters most, and a negative one.
        for (int deg : {1, 17, 30, 45, 89, 91, 135, 200, 333, -10}) {
            DibImage got;
            ASSERT_TRUE(dib_rotate(got, src, deg));
            const DibImage want = rotate_reference(src, deg);
            EXPECT_EQ(got.packed, want.packed) << bpp << " bits, " << deg << " degrees";
        }
    }
}

TEST(Rotate, AnyAngle)
{
    DibImage src = numbered(9, 5), dst, ref;
    // Full turns must give an exact copy of the stored bytes, with no resampling and no change of
    // size.
    for (int deg : {0, 360, -360, 720}) {
        ASSERT_TRUE(dib_rotate(dst, src, deg));
        EXPECT_EQ(dst.packed, src.packed) << deg;
    }
    ASSERT_TRUE(dib_rotate(dst, src, 90));  // a quarter turn clockwise
    // The two functions count in opposite directions, so 90 here matches 270 there. 450 is reduced
    // by a full turn to 90.
    ASSERT_TRUE(dib_rotate_right(ref, src, 270));
    EXPECT_EQ(dst.packed, ref.packed);
    ASSERT_TRUE(dib_rotate(dst, src, -90));
    ASSERT_TRUE(dib_rotate_right(ref, src, 90));
    EXPECT_EQ(dst.packed, ref.packed);
    ASSERT_TRUE(dib_rotate(dst, src, 450));
    ASSERT_TRUE(dib_rotate_right(ref, src, 270));
    EXPECT_EQ(dst.packed, ref.packed);

    // 45 degrees: the corners outside the turned picture take the source's top-left colour.
    DibImage sq = filled(21, 21, 24, rgb_colorref(10, 20, 30));
    dib_set_pixel(sq, 0, 0, rgb_colorref(200, 0, 0));
    ASSERT_TRUE(dib_rotate(dst, sq, 45));
    // The last index is 20 and 20 * 0.7071 rounds to 14, so the turned corners reach 14 to either
    // side: 14 + 14 + 1 = 29. Position (14, 14) is the centre and lies inside the source.
    EXPECT_EQ(dst.width(), 29);
    EXPECT_EQ(dst.height(), 29);
    EXPECT_EQ(dib_pixel(dst, 0, 0), rgb_colorref(200, 0, 0));
    EXPECT_EQ(dib_pixel(dst, 28, 28), rgb_colorref(200, 0, 0));
    EXPECT_EQ(dib_pixel(dst, 14, 14), rgb_colorref(10, 20, 30));

    // 135 degrees: the result is the whole bounding box of the turned corners (0, 0), (8, -8),
    // (-13, -28), (-21, -21); every source row and column shows in it, none is cut.
    DibImage big = numbered(30, 12);
    // Blue 9 instead of 7 keeps background pixels out of the sets below. Column 0 and row 0 are
    // still found through their other pixels.
    dib_set_pixel(big, 0, 0, rgb_colorref(0, 0, 9));  // the background colour
    ASSERT_TRUE(dib_rotate(dst, big, 135));
    EXPECT_EQ(dst.width(), 30);
    EXPECT_EQ(dst.height(), 29);
    std::set<int> columns, rows;
    for (int y = 0; y < dst.height(); ++y)
        for (int x = 0; x < dst.width(); ++x) {
            const ColorRef c = dib_pixel(dst, x, y);
            if ((c >> 16) != 7)
                continue;  // background
            columns.insert(int(c & 255));
            rows.insert(int(c >> 8 & 255));
        }
    EXPECT_EQ(columns.size(), 30u);
    EXPECT_EQ(rows.size(), 12u);

    // Palette pictures: background index of the top-left pixel; 1 bit: 0.
    DibImage pal = make(10, 6, 8);
    // Index 5 occurs only at the top left, so finding it in the result's corner shows that the
    // index itself was used as background.
    dib_put_index(pal, 0, 0, 5);
    for (int y = 1; y < 6; ++y)
        dib_put_index(pal, 3, y, 9);
    ASSERT_TRUE(dib_rotate(dst, pal, 30));
    EXPECT_EQ(dst.bpp(), 8);
    EXPECT_EQ(dib_get_index(dst, 0, 0), 5u);
    DibImage mono = filled(10, 6, 1, BLACK);
    ASSERT_TRUE(dib_rotate(dst, mono, 30));
    EXPECT_EQ(dib_get_index(dst, 0, 0), 0u);

    // Into itself, and a failure leaves the picture.
    DibImage self = numbered(9, 5);
    // Source and destination are the same object, so the source must stay readable until the
    // result is complete.
    ASSERT_TRUE(dib_rotate(self, self, 90));
    EXPECT_EQ(self.width(), 5);
    DibImage none;
    EXPECT_FALSE(dib_rotate_in_place(none, 33));
}

}  // namespace
