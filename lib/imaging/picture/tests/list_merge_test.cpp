// A list built file by file with one palette: the same pictures, byte for byte, as giving each
// file and the list so far one palette (imglist_min_palette_pair) and appending it.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/list_merge.h"
#include "imaging/picture/palette.h"

namespace {

struct Draw {
    std::mt19937 rng;
    int below(int n) { return int(rng() % uint32_t(n)); }
};

BgrTriple colour_of(Draw& draw, int pool)
{
    // A pool of `pool` colours, black among them.
    const uint32_t k = uint32_t(draw.below(pool)) * 2654435761u;
    return k % 7 == 0 ? BgrTriple{} : BgrTriple{uint8_t(k), uint8_t(k >> 8), uint8_t(k >> 16)};
}

// A picture of `bpp` bits: palette pictures with a table of their own drawn from the pool (or
// `table`'s when given), the others with colours drawn from it.
DibImage picture(Draw& draw, int bpp, int pool, const DibImage* table)
{
    const int w = 1 + draw.below(12), h = 1 + draw.below(6);
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, table));
    if (bpp > 8) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const BgrTriple c = colour_of(draw, pool);
                dib_set_pixel(d, x, y, rgb_colorref(c.r, c.g, c.b));
            }
        return d;
    }
    if (!table)
        for (uint32_t i = 0; i < d.colours; ++i)
            dib_set_palette_entry(d, i, colour_of(draw, pool));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_put_index(d, x, y, uint32_t(draw.below(int(d.colours))));
    return d;
}

// A file of one to three pictures of one depth: its own table, or (when `like` is given) the
// depth and table of like's first picture. Sometimes its first slot is empty, or it has a key.
std::unique_ptr<ImageList> file(Draw& draw, int pool, const ImageList* like)
{
    auto l = std::make_unique<ImageList>();
    const int depths[] = {1, 4, 8, 16, 24};
    const DibImage* table = like ? &like->images[like->first] : nullptr;
    if (table && table->empty())
        table = nullptr;
    const int bpp = table ? table->bpp() : depths[draw.below(5)];
    const int n = 1 + draw.below(3);
    l->first = 1;
    l->count = uint16_t(n);
    for (int s = 1; s <= n; ++s) {
        l->images[s] = picture(draw, bpp, pool, table);
        l->delay[s] = uint8_t(draw.below(3));
    }
    if (n > 1 && draw.below(8) == 0)
        dib_free(l->images[1]);
    if (like && like->transparent) {
        l->transparent = 1;
        l->key = like->key;
    } else if (draw.below(4) == 0) {
        l->transparent = 1;
        l->key = colour_of(draw, pool);
    }
    return l;
}

void expect_same(const ImageList& got, const ImageList& want)
{
    EXPECT_EQ(got.first, want.first);
    EXPECT_EQ(got.count, want.count);
    EXPECT_EQ(got.current, want.current);
    EXPECT_EQ(got.transparent, want.transparent);
    if (want.transparent) {
        EXPECT_EQ(got.key, want.key);
    }
    for (int s = 0; s < IMGLIST_SLOTS; ++s) {
        EXPECT_EQ(got.images[s].packed, want.images[s].packed) << "slot " << s;
        if (!want.images[s].empty()) {  // (a copy leaves the delays of empty slots)
            EXPECT_EQ(got.delay[s], want.delay[s]) << "slot " << s;
        }
    }
}

TEST(ListMerge, GivesWhatMergingEveryFileGives)
{
    // Lists of up to twelve files from pools of few colours (1- and 4-bit results), of a
    // table's worth and of more (24 bits); narrower pictures beside wider ones (black met
    // beside them); files whose table is that of the list so far (no merge at that step, and
    // none when the first files agree); empty first slots; and key colours, which a merge
    // replaces by one that no pixel uses, 16-bit pictures matching them at their precision.
    for (const int pool : {2, 3, 12, 40, 200, 600}) {
        for (uint32_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE(testing::Message() << "pool " << pool << ", seed " << seed);
            Draw draw{std::mt19937(seed * 977 + uint32_t(pool))};
            auto want = file(draw, pool, nullptr);
            auto got = std::make_unique<ImageList>();
            ASSERT_TRUE(imglist_copy(*want, *got));
            ListMerge merge(*got);
            const int files = 2 + draw.below(11);
            for (int f = 1; f < files; ++f) {
                auto more = file(draw, pool, draw.below(3) == 0 ? want.get() : nullptr);
                auto copy = std::make_unique<ImageList>();
                ASSERT_TRUE(imglist_copy(*more, *copy));
                (void)imglist_min_palette_pair(*want, *more);
                const int end = imglist_append(*want, *more);
                EXPECT_EQ(merge.append(*copy), end);
                EXPECT_EQ(copy->count, 0);
            }
            // What the list holds on the way: at least its pictures as finish makes them.
            const ImgListRoom room = merge.room();
            ASSERT_TRUE(merge.finish());
            expect_same(*got, *want);
            const ImgListRoom made = imglist_room(*got);
            EXPECT_GE(room.bytes, made.bytes);
            EXPECT_EQ(room.images, made.images);
            EXPECT_EQ(room.width, made.width);
            EXPECT_EQ(room.height, made.height);
        }
    }
}

TEST(ListMerge, RoomCountsThePicturesAtTheDepthTheMergeGivesThem)
{
    // Two 8-bit pictures of 200 colours each, 400 together: the merge makes them 24-bit, and
    // the room the list leaves counts them so before they are made.
    auto with_colours = [](uint8_t green) {
        auto l = std::make_unique<ImageList>();
        l->first = 1;
        l->count = 1;
        DibImage& d = l->images[1];
        EXPECT_TRUE(dib_create(d, 100, 10, 8, nullptr));
        for (uint32_t i = 0; i < 200; ++i)
            dib_set_palette_entry(d, i, BgrTriple{uint8_t(i), green, 7});
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 100; ++x)
                dib_put_index(d, x, y, uint32_t(x + 100 * y) % 200);
        return l;
    };
    auto list = with_colours(1), more = with_colours(2);
    const uint64_t held = list->images[1].packed.size();
    ListMerge merge(*list);
    EXPECT_EQ(merge.room().bytes, held);
    merge.append(*more);
    const uint64_t deep = dib_block_bytes(100, 10, 24);
    ASSERT_GT(deep, held);
    EXPECT_EQ(merge.room().bytes, 2 * deep);
    ASSERT_TRUE(merge.finish());
    EXPECT_EQ(list->images[2].bpp(), 24);
    EXPECT_EQ(imglist_room(*list).bytes, 2 * deep);
}

TEST(ListMerge, FilesOfOneTableStayAsTheyAre)
{
    // Nothing to merge: the pictures keep their tables, unused entries included.
    Draw draw{std::mt19937(5)};
    auto first = file(draw, 40, nullptr);
    while (first->images[1].empty() || first->images[1].bpp() != 8 || first->transparent)
        first = file(draw, 40, nullptr);
    auto list = std::make_unique<ImageList>();
    ASSERT_TRUE(imglist_copy(*first, *list));
    ListMerge merge(*list);
    auto more = std::make_unique<ImageList>();
    ASSERT_TRUE(imglist_copy(*first, *more));
    merge.append(*more);
    ASSERT_TRUE(merge.finish());
    EXPECT_EQ(list->images[1].packed, first->images[1].packed);
    EXPECT_EQ(list->images[1].colours, 256u);
}

}  // namespace
