// Whole-list operations: one depth and table, common palettes, appending, difference frames.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>

#include "alloc_peak.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/imglist_stack.h"
#include "imaging/picture/palette.h"

namespace {

const BgrTriple GREEN{0, 255, 0};

DibImage picture(int w, int h, int seed)
{  // 24-bit, a few colours
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, 24, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y,
                          rgb_colorref(uint8_t(40 * ((x + seed) % 4)), uint8_t(60 * (y % 3)),
                                       uint8_t(17 * seed)));
    return d;
}

ImageList list_of(std::initializer_list<int> slots, int w = 6, int h = 4)
{
    ImageList l;
    l.first = uint16_t(*slots.begin());
    for (int s : slots) {
        l.images[s] = picture(w, h, s);
        l.count = uint16_t(s - l.first + 1);
    }
    return l;
}

bool same_table_everywhere(const ImageList& l)
{
    const DibImage* first = nullptr;
    for (const DibImage& d : l.images) {
        if (d.empty())
            continue;
        if (!first)
            first = &d;
        else if (!dib_same_palette(*first, d))
            return false;
    }
    return true;
}

TEST(SetDepth, Cases)
{
    ImageList l = list_of({1, 2, 3});
    l.images[2].set_x_ppm(1234);  // a glyph's code or a frame's position survives
    ASSERT_TRUE(imglist_set_depth(l, 8, 24));
    for (int s : {1, 2, 3})
        EXPECT_EQ(l.images[s].bpp(), 8);
    EXPECT_TRUE(same_table_everywhere(l));
    EXPECT_EQ(l.images[2].x_ppm(), 1234);

    ImageList copy;
    ASSERT_TRUE(imglist_copy(l, copy));
    ASSERT_TRUE(imglist_set_depth(l, 8, 0));  // already 8 bits: nothing
    for (int s : {1, 2, 3})
        EXPECT_EQ(l.images[s].packed, copy.images[s].packed);
    ASSERT_TRUE(imglist_set_depth(l, 8, 16));  // mode 16 rebuilds with RGB565 entries
    EXPECT_NE(l.images[1].packed, copy.images[1].packed);
    EXPECT_TRUE(same_table_everywhere(l));

    // The bitmap editor always rebuilds: a default-palette picture gets a table of its colours.
    ImageList ed;
    ed.first = 1;
    ed.count = 1;
    ASSERT_TRUE(dib_create(ed.images[1], 4, 4, 8, nullptr));
    dib_put_index(ed.images[1], 1, 1, 200);
    ImageList ed_copy;
    ASSERT_TRUE(imglist_copy(ed, ed_copy));
    ASSERT_TRUE(imglist_set_depth(ed, 8, 0));
    EXPECT_EQ(ed.images[1].packed, ed_copy.images[1].packed);
    ASSERT_TRUE(imglist_set_depth(ed, 8, 0, ListDepthOptions{.rebuild = true}));
    EXPECT_NE(ed.images[1].packed, ed_copy.images[1].packed);
    EXPECT_EQ(dib_pixel(ed.images[1], 1, 1), dib_pixel(ed_copy.images[1], 1, 1));

    // Deepening a 4-bit list keeps its table as the 8-bit table.
    ImageList four = list_of({1, 2});
    ASSERT_TRUE(imglist_set_depth(four, 4, 24));
    DibImage table4;
    ASSERT_TRUE(dib_duplicate(four.images[1], table4));
    ASSERT_TRUE(imglist_set_depth(four, 8, 24));
    EXPECT_EQ(four.images[1].bpp(), 8);
    for (uint32_t i = 0; i < dib_table_entries(table4); ++i)
        EXPECT_EQ(dib_palette_entry(four.images[1], i), dib_palette_entry(table4, i)) << i;

    ImageList t = list_of({0, 1});
    t.transparent = 1;
    t.key = GREEN;
    ASSERT_TRUE(imglist_set_depth(t, 1, 0));
    EXPECT_EQ(t.transparent, 0);
    EXPECT_EQ(t.images[1].bpp(), 1);

    ASSERT_TRUE(imglist_set_depth(four, 24, 0));
    for (int s : {1, 2})
        EXPECT_EQ(four.images[s].bpp(), 24);

    ImageList h = list_of({1, 2});
    const ListDepthOptions plain{.builder = PaletteBuilder::Plain};
    ASSERT_TRUE(imglist_set_depth(h, 16, 1, plain));
    EXPECT_EQ(h.images[2].bpp(), 16);

    ImageList empty;
    EXPECT_FALSE(imglist_set_depth(empty, 8, 0));
    EXPECT_FALSE(imglist_set_depth(h, 12, 0));
}

TEST(SetDepth, ReduceOnlyGoesDown)
{
    // Steps on one list: the depth asked for, and the depth the images have afterwards. Each
    // change is what imglist_set_depth (bpp, no mode) gives a copy of the list.
    const std::pair<int, int> steps[] = {{24, 24}, {16, 16}, {24, 16}, {16, 16},
                                         {8, 8},   {8, 8},   {16, 8},  {1, 1}};
    const ListDepthOptions plain{.builder = PaletteBuilder::Plain};
    ImageList l = list_of({1, 2, 3});
    for (const auto& [bpp, after] : steps) {
        ImageList want;
        ASSERT_TRUE(imglist_copy(l, want));
        if (bpp < want.images[1].bpp()) {
            ASSERT_TRUE(imglist_set_depth(want, bpp, 0, plain));
        }
        ASSERT_TRUE(imglist_reduce_depth(l, bpp, plain)) << bpp;
        for (int s : {1, 2, 3}) {
            EXPECT_EQ(l.images[s].bpp(), after) << bpp;
            EXPECT_EQ(l.images[s].packed, want.images[s].packed) << bpp << " slot " << s;
        }
    }
    // Nothing to reduce without a first image; a depth that is none is still refused.
    ImageList empty;
    EXPECT_TRUE(imglist_reduce_depth(empty, 8));
    ImageList deep = list_of({1, 2});
    EXPECT_FALSE(imglist_reduce_depth(deep, 12));
    EXPECT_EQ(deep.images[1].bpp(), 24);
}

TEST(SetDepth, PlainPicturesToRgb565StayWithinTheirBlocks)
{
    // A list of large 24-bit frames taken to 16 bits never holds the old images and the new
    // ones at once: each is packed within its own block when all can be, as the rows of all of
    // them would map it. Narrow ones go through new images, to the same bytes.
    auto rgb565_of = [](const DibImage& src) {
        DibImage out;
        EXPECT_TRUE(dib_create(out, src.width(), src.height(), 16, nullptr));
        out.set_x_ppm(src.x_ppm());
        out.set_y_ppm(src.y_ppm());
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                dib_put_index(out, x, y, rgb565_pack(bgr_of(dib_pixel(src, x, y))));
        return out;
    };
    struct Case {
        int width;
        bool within;
    };
    for (Case c : {Case{40, true}, Case{5, false}}) {
        ImageList l = list_of({1, 2, 3}, c.width, 30);
        l.images[2].set_x_ppm(77);
        std::array<DibImage, 4> want;
        for (int s : {1, 2, 3})
            want[size_t(s)] = rgb565_of(l.images[s]);
        ImgStatus done;
        const size_t largest = alloc_largest_block([&] { done = imglist_set_depth(l, 16, 0); });
        ASSERT_TRUE(done) << c.width;
        for (int s : {1, 2, 3})
            EXPECT_EQ(l.images[s].packed, want[size_t(s)].packed) << c.width << " slot " << s;
        if (c.within) {
            EXPECT_LT(largest, want[1].packed.size());
        }
    }
}

TEST(MinPalette, ListAndPair)
{
    ImageList l = list_of({1, 2, 3});
    ASSERT_EQ(imglist_min_palette(l), 1);
    EXPECT_LE(l.images[1].bpp(), 8);
    EXPECT_TRUE(same_table_everywhere(l));

    ImageList one = list_of({1});
    EXPECT_EQ(imglist_min_palette(one), 12);  // 4 reds x 3 greens

    // A transparent list with a green key and an opaque one end with one new shared key.
    ImageList a = list_of({1, 2}), b = list_of({1}, 5, 5);
    dib_set_pixel(a.images[1], 0, 0, colorref_of(GREEN));
    a.transparent = 1;
    a.key = GREEN;
    ASSERT_TRUE(imglist_set_depth(a, 8, 24));
    ASSERT_TRUE(imglist_min_palette_pair(a, b));
    EXPECT_EQ(a.transparent, 1);
    EXPECT_EQ(b.transparent, 1);
    EXPECT_EQ(a.key, b.key);
    EXPECT_NE(a.key, GREEN);
    EXPECT_TRUE(dib_same_palette(a.images[1], b.images[1]));
    EXPECT_EQ(dib_pixel(a.images[1], 0, 0), colorref_of(a.key));  // the old key pixel
    std::set<ColorRef> used;
    for (const ImageList* l2 : {&a, &b})
        for (const DibImage& d : l2->images)
            if (!d.empty())
                for (int y = 0; y < d.height(); ++y)
                    for (int x = 0; x < d.width(); ++x)
                        used.insert(dib_pixel(d, x, y));
    EXPECT_EQ(used.count(colorref_of(GREEN)), 0u);
    EXPECT_TRUE(imglist_min_palette_pair(a, b));  // now the same palette: nothing
}

TEST(MinPalette, PairFindsTheKeyOfSixteenBitImages)
{
    // A key that RGB565 cannot hold exactly is found at the images' own precision.
    const BgrTriple odd{3, 250, 9};
    ImageList a = list_of({1}), b = list_of({1}, 3, 3);
    dib_set_pixel(a.images[1], 2, 2, colorref_of(odd));
    ASSERT_TRUE(dib_to_16(a.images[1], 0, nullptr));
    a.transparent = 1;
    a.key = odd;
    ASSERT_TRUE(imglist_min_palette_pair(a, b));
    EXPECT_EQ(dib_pixel(a.images[1], 2, 2), colorref_of(a.key));
    EXPECT_NE(a.key, odd);
}

TEST(Append, SlotRules)
{
    const struct {
        std::vector<int> dst, src;
        int result;
        std::vector<int> slots;  // where dst holds images afterwards
    } cases[] = {
        {{1, 2, 3, 4, 5}, {1, 2}, 8, {1, 2, 3, 4, 5, 6, 7}},
        {{1, 40}, {65, 66, 90}, 91, {1, 40, 65, 66, 90}},  // a font keeps its codes
        {{1, 250}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 261, {1, 250, 251, 252, 253, 254, 255}},
    };
    for (const auto& c : cases) {
        ImageList dst, src;
        dst.first = uint16_t(c.dst.front());
        for (int s : c.dst) {
            dst.images[s] = picture(2, 2, s);
            dst.count = uint16_t(s - dst.first + 1);
        }
        dst.delay[size_t(c.dst.back())] = 7;
        src.first = uint16_t(c.src.front());
        for (int s : c.src) {
            src.images[s] = picture(3, 3, s);
            src.count = uint16_t(s - src.first + 1);
        }
        src.delay[size_t(c.src.front())] = 2;
        EXPECT_EQ(imglist_append(dst, src), c.result);
        std::vector<int> got;
        for (int s = 0; s < IMGLIST_SLOTS; ++s)
            if (!dst.images[s].empty())
                got.push_back(s);
        EXPECT_EQ(got, c.slots);
        EXPECT_EQ(dst.first + dst.count, std::min(c.result, 256));
        EXPECT_EQ(src.count, 0);
        for (const DibImage& d : src.images)
            EXPECT_TRUE(d.empty());
        EXPECT_EQ(dst.first + dst.current, c.slots[c.dst.size()]);  // the first appended image
        EXPECT_EQ(dst.current_delay, 2);
    }
    // An empty source adds nothing and scans nothing beyond the last slot.
    ImageList dst = list_of({250, 255}), src;
    src.first = 200;
    src.count = 56;
    EXPECT_EQ(imglist_append(dst, src), 256);
    EXPECT_EQ(dst.count, 6);
}

TEST(FrameDelta, Boxes)
{
    for (int bpp : {16, 24}) {
        ImageList l;
        l.count = 4;
        for (int i = 0; i < 4; ++i) {
            l.images[i] = picture(16, 12, 1);
            if (bpp == 16) {
                ASSERT_TRUE(dib_to_16(l.images[i], 0, nullptr));
            }
        }
        l.images[0].set_x_ppm(2500);
        // Frame 3 differs exactly in the box (5, 7)-(9, 8), but not at (6, 7).
        for (int y = 7; y <= 8; ++y)
            for (int x = 5; x <= 9; ++x)
                if (!(x == 6 && y == 7))
                    dib_set_pixel(l.images[3], x, y, rgb_colorref(255, 255, 255));
        ASSERT_TRUE(imglist_frame_delta(l)) << bpp;
        EXPECT_EQ(l.transparent, 0);
        const ColorRef key =
            bpp == 16 ? colorref_of(rgb565_expand(rgb565_pack(l.key))) : colorref_of(l.key);
        for (int i : {1, 2}) {
            EXPECT_EQ(l.images[i].width(), 1);
            EXPECT_EQ(l.images[i].height(), 1);
            EXPECT_EQ(l.images[i].x_ppm(), 0);
            EXPECT_EQ(l.images[i].y_ppm(), 0);
            EXPECT_EQ(dib_pixel(l.images[i], 0, 0), key);
        }
        const DibImage& f = l.images[3];
        EXPECT_EQ(f.width(), 5);
        EXPECT_EQ(f.height(), 2);
        EXPECT_EQ(f.x_ppm(), 5);
        EXPECT_EQ(f.y_ppm(), 7);
        EXPECT_EQ(dib_pixel(f, 1, 0), key);
        EXPECT_EQ(dib_pixel(f, 0, 0), rgb_colorref(255, 255, 255));
        EXPECT_EQ(dib_pixel(f, 4, 1), rgb_colorref(255, 255, 255));
        EXPECT_EQ(l.images[0].x_ppm(), 0);
        EXPECT_EQ(l.images[0].width(), 16);
    }
    // A transparent list keeps its key; frames of another size are refused, nothing changed.
    ImageList t;
    t.count = 2;
    t.transparent = 1;
    t.key = GREEN;
    t.images[0] = picture(8, 8, 1);
    t.images[1] = picture(8, 7, 1);
    ImageList before;
    ASSERT_TRUE(imglist_copy(t, before));
    EXPECT_FALSE(imglist_frame_delta(t));
    EXPECT_EQ(t.images[1].packed, before.images[1].packed);
    t.images[1] = picture(8, 8, 2);
    ASSERT_TRUE(imglist_frame_delta(t, KeySearch::FromBlack));
    EXPECT_EQ(t.key, GREEN);
    ImageList pal = list_of({0, 1});
    ASSERT_TRUE(imglist_set_depth(pal, 8, 24));
    EXPECT_TRUE(imglist_frame_delta(pal));  // below 16 bits: nothing
    EXPECT_EQ(pal.images[1].width(), 6);
}

// 255 frames of 6 x 130 dots, together 33 150 rows: higher than one picture may be. On a grey
// ground frame i has a dot at (i % 6, i % 130) in one of three colours; only the last frame
// holds the first key candidate. Every colour is an exact RGB565 colour.
std::unique_ptr<ImageList> tall_frames()
{
    const ColorRef ground = rgb_colorref(132, 130, 132);
    const ColorRef dots[3] = {rgb_colorref(255, 0, 0), rgb_colorref(0, 0, 255),
                              rgb_colorref(0, 255, 0)};
    auto l = std::make_unique<ImageList>();
    l->count = 255;
    for (int i = 0; i < 255; ++i) {
        DibImage& d = l->images[size_t(i)];
        EXPECT_TRUE(dib_create(d, 6, 130, 24, nullptr));
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 6; ++x)
                dib_set_pixel(d, x, y, ground);
        const ColorRef dot = i == 254 ? colorref_of(dib_first_key_candidate()) : dots[i % 3];
        dib_set_pixel(d, i % 6, i % 130, dot);
    }
    return l;
}

TEST(TallLists, EveryOperationTakesFramesHigherThanOnePicture)
{
    const auto frames = tall_frames();
    BgrTriple key;
    ASSERT_TRUE(imglist_free_key_colour(*frames, key));
    EXPECT_NE(key, dib_first_key_candidate());  // the last frame was looked at

    const struct {
        int bpp, mode;
        bool exact;  // every dot keeps its colour
    } depths[] = {{24, 0, true}, {16, 0, true}, {16, 1, true},
                  {8, 24, true}, {4, 16, true}, {1, 0, false}};
    auto l = std::make_unique<ImageList>();
    for (const auto& c : depths) {
        ASSERT_TRUE(imglist_copy(*frames, *l));
        ASSERT_TRUE(imglist_set_depth(*l, c.bpp, c.mode)) << c.bpp;
        EXPECT_TRUE(same_table_everywhere(*l)) << c.bpp;
        for (int i = 0; i < 255; ++i) {
            const DibImage& d = l->images[size_t(i)];
            ASSERT_EQ(d.bpp(), c.bpp);
            for (int y = 0; c.exact && y < d.height(); ++y)
                for (int x = 0; x < d.width(); ++x)
                    ASSERT_EQ(dib_pixel(d, x, y), dib_pixel(frames->images[size_t(i)], x, y))
                        << c.bpp << " frame " << i;
        }
    }

    ASSERT_TRUE(imglist_copy(*frames, *l));
    ASSERT_EQ(imglist_min_palette(*l), 1);
    EXPECT_EQ(l->images[254].bpp(), 4);  // five colours
    EXPECT_TRUE(same_table_everywhere(*l));
    EXPECT_EQ(dib_pixel(l->images[254], 254 % 6, 254 % 130),
              colorref_of(dib_first_key_candidate()));

    ASSERT_TRUE(imglist_copy(*frames, *l));
    ImageList keyed = list_of({1}, 3, 3);
    keyed.transparent = 1;
    keyed.key = bgr_of(dib_pixel(keyed.images[1], 0, 0));
    ASSERT_TRUE(imglist_min_palette_pair(*l, keyed));
    EXPECT_EQ(l->key, keyed.key);
    EXPECT_TRUE(dib_same_palette(l->images[0], keyed.images[1]));

    // Frame 254 differs from frame 0 in its dot and frame 0's.
    ASSERT_TRUE(imglist_copy(*frames, *l));
    ASSERT_TRUE(imglist_set_depth(*l, 16, 0));
    ASSERT_TRUE(imglist_frame_delta(*l));
    const DibImage& last = l->images[254];
    EXPECT_EQ(last.width(), 3);
    EXPECT_EQ(last.height(), 125);
    EXPECT_EQ(dib_pixel(last, 2, 124), colorref_of(dib_first_key_candidate()));
    EXPECT_EQ(dib_pixel(last, 1, 1), colorref_of(rgb565_expand(rgb565_pack(l->key))));
}

TEST(TallLists, ALayoutBeyondTheBoundIsRefusedAtOnce)
{
    // 32767 dots wide below two images 32767 rows high: two thousand million dots to visit.
    ImageList l;
    l.first = 1;
    l.count = 3;
    ASSERT_TRUE(dib_create(l.images[1], 32767, 1, 24, nullptr));
    ASSERT_TRUE(dib_create(l.images[2], 1, 32767, 24, nullptr));
    ASSERT_TRUE(dib_create(l.images[3], 1, 32767, 24, nullptr));
    ImageList before;
    ASSERT_TRUE(imglist_copy(l, before));
    EXPECT_EQ(imglist_set_depth(l, 8, 24).error, ImgError::TOO_LARGE);
    EXPECT_EQ(imglist_min_palette(l), 0);
    BgrTriple key;
    EXPECT_EQ(imglist_free_key_colour(l, key).error, ImgError::TOO_LARGE);
    for (int s : {1, 2, 3})
        EXPECT_EQ(l.images[size_t(s)].packed, before.images[size_t(s)].packed);
}

// The whole-list operations treat the images as one picture of all of them: the same result
// as the picture operation on their real stack (which small lists can have), cut back.
TEST(ListOps, AsTheirPictureOperationOnTheStackOfAllImages)
{
    // Images of different widths and depths: black lies beside the narrower ones.
    ImageList mixed = list_of({1, 2, 3});
    mixed.images[2] = picture(4, 3, 9);
    ASSERT_TRUE(dib_to_16(mixed.images[2], 0, nullptr));
    mixed.images[3] = picture(9, 2, 5);
    dib_set_pixel(mixed.images[3], 2, 1, colorref_of(GREEN));
    ASSERT_TRUE(dib_to_8(mixed.images[3], 24, nullptr, nullptr));
    mixed.transparent = 1;
    mixed.key = GREEN;
    // A black key: the black beside the narrower image is the key colour too.
    ImageList dark;
    dark.first = 1;
    dark.count = 2;
    uint32_t seed = 7;
    for (int s : {1, 2}) {
        DibImage& d = dark.images[size_t(s)];
        ASSERT_TRUE(dib_create(d, s == 1 ? 6 : 14, 9, 24, nullptr));
        for (int y = 0; y < d.height(); ++y)
            for (int x = 0; x < d.width(); ++x) {
                seed = seed * 1103515245 + 12345;
                dib_set_pixel(d, x, y, (seed >> 8) & 0xFFFFFF);
            }
    }
    ASSERT_TRUE(dib_to_16(dark.images[1], 0, nullptr));
    ASSERT_TRUE(dib_to_4(dark.images[2], 24, nullptr, nullptr));
    dark.transparent = 1;
    dark.key = BgrTriple{0, 0, 0};
    ImageList four = list_of({0, 1, 2}, 7, 3);
    ASSERT_TRUE(imglist_set_depth(four, 4, 24));
    four.images[1] = picture(5, 6, 3);

    using ListOp = std::function<bool(ImageList&)>;
    using PictureOp = std::function<bool(DibImage&, const ImageList&)>;
    auto key_of = [](const ImageList& l) { return l.transparent ? &l.key : nullptr; };
    // A list deepened from a palette keeps its first image's table.
    auto model_of = [](const ImageList& l, int bpp) {
        const DibImage& lead = l.images[l.first];
        return lead.bpp() < bpp ? &lead : nullptr;
    };
    const struct {
        const char* name;
        ListOp list_op;
        PictureOp picture_op;
    } ops[] = {
        {"8 bits, RGB565 palette", [](ImageList& l) { return bool(imglist_set_depth(l, 8, 16)); },
         [&](DibImage& d, const ImageList& l) {
             return bool(dib_to_8(d, 16, model_of(l, 8), key_of(l)));
         }},
        {"4 bits", [](ImageList& l) { return bool(imglist_set_depth(l, 4, 24)); },
         [&](DibImage& d, const ImageList& l) {
             return bool(dib_to_4(d, 24, model_of(l, 4), key_of(l)));
         }},
        {"16 bits dithered", [](ImageList& l) { return bool(imglist_set_depth(l, 16, 1)); },
         [&](DibImage& d, const ImageList& l) { return bool(dib_to_16(d, 1, key_of(l))); }},
        {"1 bit", [](ImageList& l) { return bool(imglist_set_depth(l, 1, 0)); },
         [&](DibImage& d, const ImageList& l) { return bool(dib_to_1bit(d, key_of(l))); }},
        {"minimal palette", [](ImageList& l) { return imglist_min_palette(l) == 1; },
         [](DibImage& d, const ImageList&) { return dib_min_palette(d) != 0; }},
    };
    for (const ImageList* source : {&mixed, &dark, &four})
        for (const auto& op : ops) {
            SCOPED_TRACE(op.name);
            ImageList got, want;
            ASSERT_TRUE(imglist_copy(*source, got));
            ASSERT_TRUE(imglist_copy(*source, want));
            ASSERT_TRUE(op.list_op(got));
            DibImage stack;
            int32_t width = 0, height = 0;
            imglist_extent(want, &width, nullptr, nullptr, &height);
            ASSERT_TRUE(dib_create(stack, width, height, 24, nullptr));
            ASSERT_TRUE(imglist_stack(want, stack, 0));
            ASSERT_TRUE(op.picture_op(stack, want));
            ASSERT_TRUE(imglist_unstack(want, stack, 0));
            for (int s = 0; s < IMGLIST_SLOTS; ++s)
                EXPECT_EQ(got.images[size_t(s)].packed, want.images[size_t(s)].packed) << s;
        }
}

TEST(Stack, UnstackFailsWhole)
{
    ImageList l = list_of({1, 2});
    DibImage small;
    ASSERT_TRUE(dib_create(small, 6, 5, 24, nullptr));  // too low for both images
    ImageList before;
    ASSERT_TRUE(imglist_copy(l, before));
    EXPECT_FALSE(imglist_unstack(l, small, 0));
    EXPECT_EQ(l.images[1].packed, before.images[1].packed);
    EXPECT_EQ(l.images[2].packed, before.images[2].packed);
}

TEST(Stack, KeyTakesTheNewColourInTheListsPartOnly)
{
    // Key black: a 24-bit image of 4 x 2 and a 16-bit one of 2 x 2 stacked from row 1 of a
    // 4 x 5 stack. Their black pixels take the new key; the black beside the narrower image
    // and the rows outside the list's part stay; an opaque list changes nothing.
    ImageList l;
    l.first = 1;
    l.count = 2;
    ASSERT_TRUE(dib_create(l.images[1], 4, 2, 24, nullptr));
    ASSERT_TRUE(dib_create(l.images[2], 2, 2, 24, nullptr));
    dib_set_pixel(l.images[1], 1, 0, rgb_colorref(9, 9, 9));
    dib_set_pixel(l.images[2], 0, 1, rgb_colorref(3, 3, 3));  // black at RGB565 precision
    ASSERT_TRUE(dib_to_16(l.images[2], 0, nullptr));
    DibImage stack;
    ASSERT_TRUE(dib_create(stack, 4, 5, 24, nullptr));
    ASSERT_TRUE(imglist_stack(l, stack, 1));
    const BgrTriple fresh{0, 0, 250};
    imglist_stack_key(l, stack, 1, fresh);  // opaque: nothing
    EXPECT_EQ(dib_pixel(stack, 0, 0), rgb_colorref(0, 0, 0));
    l.transparent = 1;
    l.key = BgrTriple{};
    imglist_stack_key(l, stack, 1, fresh);
    const ColorRef F = rgb_colorref(250, 0, 0), B = rgb_colorref(0, 0, 0),
                   G = rgb_colorref(9, 9, 9);
    // Rows from the top: image 2 (two rows), image 1 (two rows), outside.
    const ColorRef want[5][4] = {
        {F, F, B, B}, {F, F, B, B}, {F, G, F, F}, {F, F, F, F}, {B, B, B, B}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dib_pixel(stack, x, y), want[y][x]) << x << "," << y;
}

}  // namespace
