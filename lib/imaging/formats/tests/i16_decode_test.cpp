// Reading instrument blocks back: the frames as stored and as the module shows them, and the
// blocks that are refused.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/picture/byteio.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib_alloc.h"
#include "imaging/formats/i16_block.h"
#include "imaging/picture/imglist_ops.h"

namespace {

// Copies the rows by index, 2 bytes a pixel and without padding at a row's end, so two 16-bit
// pictures are compared by their dots alone.
std::vector<uint8_t> dots(const DibImage& d)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < d.height(); ++y)
        v.insert(v.end(), d.row(y), d.row(y) + 2 * d.width());
    return v;
}

// Four whole 16-bit frames of a needle sweeping over a shaded face.
ImageList gauge()
{
    ImageList l;
    l.count = 4;
    for (int i = 0; i < 4; ++i) {
        DibImage& d = l.images[size_t(i)];
        EXPECT_TRUE(dib_create(d, 30, 20, 24, nullptr));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                dib_set_pixel(d, x, y, rgb_colorref(uint8_t(8 * x), uint8_t(12 * y), 60));
        // The needle stands in columns 5, 11, 17 and 23, so two frames differ only in those two
        // columns of rows 4 to 15.
        for (int y = 4; y < 16; ++y)
            dib_set_pixel(d, 5 + 6 * i, y, rgb_colorref(255, 255, 255));
        EXPECT_TRUE(dib_to_16(d, 0, nullptr));
    }
    return l;
}

}  // namespace

// Read with false, the block gives the difference frames as cut, with their positions in x_ppm and
// y_ppm. Read with true, it must give the whole frames again: frame 0 is only the base, so the
// list starts at slot 1 with three pictures.
TEST(I16Decode, FramesAsStoredAndAsShown)
{
    const ImageList whole = gauge();
    ImageList cut;
    ASSERT_TRUE(imglist_copy(whole, cut));
    ASSERT_TRUE(imglist_frame_delta(cut));
    for (const int mode : {RLE_OFF, RLE_ALWAYS}) {
        EncodedBlock block;
        ASSERT_TRUE(i16_encode(cut, block, mode));
        ImageList stored;
        ASSERT_TRUE(i16_decode(stored, block.bytes(), false));
        EXPECT_EQ(stored.first, 0);
        ASSERT_EQ(stored.count, 4);
        for (int i = 0; i < 4; ++i) {
            const DibImage& d = stored.images[size_t(i)];
            EXPECT_TRUE(dib_is_rgb565(d));
            EXPECT_EQ(dots(d), dots(cut.images[size_t(i)])) << mode << " frame " << i;
            EXPECT_EQ(d.x_ppm(), cut.images[size_t(i)].x_ppm());
            EXPECT_EQ(d.y_ppm(), cut.images[size_t(i)].y_ppm());
        }
        EXPECT_LT(stored.images[2].width(), 30);  // only its box
        ImageList shown;
        ASSERT_TRUE(i16_decode(shown, block.bytes(), true));
        EXPECT_EQ(shown.first, 1);
        ASSERT_EQ(shown.count, 3);
        EXPECT_TRUE(shown.images[0].empty());
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(dots(shown.images[size_t(i)]), dots(whole.images[size_t(i)]))
                << mode << " frame " << i;
    }
}

TEST(I16Decode, RefusedBlocks)
{
    ImageList cut = gauge();
    ASSERT_TRUE(imglist_frame_delta(cut));
    EncodedBlock block;
    ASSERT_TRUE(i16_encode(cut, block, RLE_ALWAYS));
    const std::vector<uint8_t>& good = block.data;
    // These are copies, because good refers to block.data, which the encoding of a single frame
    // further down replaces. Each copy is spoilt in one place only.
    std::vector<uint8_t> other_depth = good, slot_one = good, far = good, tall = good;
    other_depth[10] = 24;
    slot_one[16] = 1;         // no frame 0 to paint on
    // Entry 1 starts at 34 + 12 = 46 and keeps its offset in bytes 4 to 6, low byte first. With
    // the low and high bytes at 0xFF the offset is at least 0xFF00FF, over 16 million.
    far[34 + 12 + 4] = 0xFF;  // frame 1's data behind the block's end
    far[34 + 12 + 6] = 0xFF;
    put_le16(tall.data() + 34 + 2, 0xFFFF);  // frame 0 claims far more rows than there are
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool composite;
    } cases[] = {
        {"picture block", {0x1B, 'U', 'L', 0, 0, 0, 0, 'G', '1', '6'}, false},
        {"depth", other_depth, false},
        {"slot 1 first", slot_one, true},
        {"offset", far, false},
        {"rows", tall, true},
        {"cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
        {"no entries", std::vector<uint8_t>(good.begin(), good.begin() + 40), true},
    };
    for (const Case& c : cases) {
        ImageList list;
        // The list starts with a picture in slot 1, so the checks below show that a refused block
        // also clears what was there before.
        ASSERT_TRUE(dib_create(list.images[1], 2, 2, 16, nullptr));
        list.first = list.count = 1;
        EXPECT_FALSE(i16_decode(list, c.bytes, c.composite)) << c.what;
        EXPECT_EQ(list.count, 0) << c.what;
        EXPECT_TRUE(list.images[1].empty()) << c.what;
    }
    // Frame 0 alone is what the module shows.
    ImageList one;
    // With no later frame to paint, frame 0 itself is returned in slot 0, unlike in the four-frame
    // block above.
    one.count = 1;
    ASSERT_TRUE(dib_duplicate(cut.images[0], one.images[0]));
    ASSERT_TRUE(i16_encode(one, block, RLE_OFF));
    ImageList shown;
    ASSERT_TRUE(i16_decode(shown, block.bytes(), true));
    EXPECT_EQ(shown.first, 0);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(dots(shown.images[0]), dots(cut.images[0]));
}
