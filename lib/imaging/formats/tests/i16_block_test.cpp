// The run-length row code and the instrument picture block, read back by a small decoder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/picture/byteio.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/dib.h"
#include "imaging/formats/i16_block.h"
#include "imaging/formats/imgblock_rle.h"
#include "imaging/picture/imglist_ops.h"

namespace {

std::vector<uint8_t> code(const std::string& units, size_t unit = 1)
{
    std::vector<uint8_t> out;
    const size_t n = imgblock_rle_row(reinterpret_cast<const uint8_t*>(units.data()),
                                      units.size() / unit, unit, out);
    EXPECT_EQ(n, out.size());
    return out;
}

// Decodes one coded row of `units` units; empty on a malformed row.
std::vector<uint8_t> decode_row(const uint8_t*& p, const uint8_t* end, size_t units, size_t unit)
{
    std::vector<uint8_t> row;
    while (row.size() < units * unit) {
        if (p >= end)
            return {};
        const uint8_t c = *p++;
        const size_t k = (c & 0x7F) + 1u;
        if (c & 0x80) {
            if (end - p < ptrdiff_t(unit))
                return {};
            for (size_t i = 0; i < k; ++i)
                row.insert(row.end(), p, p + unit);
            p += unit;
        } else {
            if (size_t(end - p) < k * unit)
                return {};
            row.insert(row.end(), p, p + k * unit);
            p += k * unit;
        }
    }
    if (row.size() != units * unit)
        return {};
    return row;
}

TEST(RleRow, Packets)
{
    const struct {
        std::string in;
        std::vector<uint8_t> out;
    } cases[] = {
        {"A", {0x00, 'A'}},
        {"AAABCDD", {0x82, 'A', 0x01, 'B', 'C', 0x81, 'D'}},
        {"AAB", {0x81, 'A', 0x00, 'B'}},
        {"ABAB", {0x03, 'A', 'B', 'A', 'B'}},
        {std::string(300, 'x'), {0xFF, 'x', 0xFF, 'x', 0xAB, 'x'}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(code(c.in), c.out) << c.in;
    // 2-byte units: a run compares whole units.
    EXPECT_EQ(code("abababcd", 2), (std::vector<uint8_t>{0x82, 'a', 'b', 0x00, 'c', 'd'}));
    // A literal of 130 units is split into 128 and 2; every row decodes back to itself.
    std::string lit;
    for (int i = 0; i < 130; ++i)
        lit += char(i);
    const std::vector<uint8_t> c = code(lit);
    EXPECT_EQ(c[0], 0x7F);
    EXPECT_EQ(c[129], 0x01);
    for (const std::string& s :
         {lit, std::string("AAABCDD"), std::string(1000, 'q') + "xyz" + std::string(9000, 'r')}) {
        const std::vector<uint8_t> coded = code(s);
        const uint8_t* p = coded.data();
        const std::vector<uint8_t> back = decode_row(p, coded.data() + coded.size(), s.size(), 1);
        EXPECT_EQ(std::string(back.begin(), back.end()), s);
        EXPECT_EQ(p, coded.data() + coded.size());
    }
}

// A test decoder of the instrument picture block: each entry's frame as a 16-bit picture with
// its position, compared with the list.
struct DecodedFrame {
    int32_t w = 0, h = 0, x = 0, y = 0;
    bool coded = false;
    uint8_t delay = 0;
    std::vector<uint8_t> rows;  // top row first, 2 bytes a pixel
};

bool i16_decode(const std::vector<uint8_t>& b, std::vector<DecodedFrame>& frames)
{
    if (b.size() < 34 || b[0] != 0x1B || b[1] != 'U' || b[2] != 'L' || b[7] != 'I' || b[8] != '1' ||
        b[9] != '6' || b[10] != 16)
        return false;
    const int n = b[17] - b[16] + 1;
    if (b.size() < 34 + 12 * size_t(n))
        return false;
    for (int i = 0; i < n; ++i) {
        const uint8_t* e = b.data() + 34 + 12 * i;
        DecodedFrame f;
        f.w = get_le16(e);
        f.h = get_le16(e + 2);
        const size_t offset = size_t(e[4]) | size_t(e[5]) << 8 | size_t(e[6]) << 16;
        f.delay = e[7] & 0x7F;
        f.coded = e[7] & 0x80;
        f.x = get_le16(e + 8);
        f.y = get_le16(e + 10);
        if (f.w) {
            if (offset > b.size())
                return false;
            const uint8_t* p = b.data() + offset;
            const uint8_t* end = b.data() + b.size();
            for (int32_t r = 0; r < f.h; ++r) {
                if (f.coded) {
                    const std::vector<uint8_t> row = decode_row(p, end, size_t(f.w), 2);
                    if (row.empty())
                        return false;
                    f.rows.insert(f.rows.end(), row.begin(), row.end());
                } else {
                    if (size_t(end - p) < size_t(f.w) * 2)
                        return false;
                    f.rows.insert(f.rows.end(), p, p + f.w * 2);
                    p += f.w * 2;
                }
            }
        }
        frames.push_back(std::move(f));
    }
    return true;
}

std::vector<uint8_t> rows_of(const DibImage& d)
{
    std::vector<uint8_t> v;
    for (int y = 0; y < d.height(); ++y)
        v.insert(v.end(), d.row(y), d.row(y) + 2 * d.width());
    return v;
}

// An instrument: a bar that grows by 5 pixels per frame over a shaded face, as 16-bit
// difference frames.
ImageList instrument(int frames)
{
    ImageList l;
    l.count = uint16_t(frames);
    for (int i = 0; i < frames; ++i) {
        DibImage& d = l.images[i];
        EXPECT_TRUE(dib_create(d, 40, 30, 24, nullptr));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                dib_set_pixel(d, x, y, rgb_colorref(uint8_t(6 * x), uint8_t(8 * y), 90));
        for (int y = 10; y <= 20; ++y)
            for (int x = 0; x <= 5 + 5 * i; ++x)
                dib_set_pixel(d, x, y, rgb_colorref(255, 0, 0));
        EXPECT_TRUE(dib_to_16(d, 0, nullptr));
        l.delay[size_t(i)] = uint8_t(i + 1);
    }
    EXPECT_TRUE(imglist_frame_delta(l));
    return l;
}

TEST(I16, EncodeAndDecode)
{
    ImageList l = instrument(5);
    for (int mode : {RLE_OFF, RLE_ALWAYS, RLE_AUTO}) {
        EncodedBlock block;
        ASSERT_TRUE(i16_encode(l, block, mode)) << mode;
        EXPECT_EQ(block.length, int32_t(block.data.size()));
        const std::vector<uint8_t>& b = block.data;
        EXPECT_EQ(get_le16(b.data() + 18), 40);
        EXPECT_EQ(get_le16(b.data() + 20), 30);
        EXPECT_EQ(b[11], 0);
        EXPECT_EQ(get_le16(b.data() + 12), rgb565_pack(l.key));
        for (int k = 22; k < 34; ++k)
            EXPECT_EQ(b[size_t(k)], 0);
        std::vector<DecodedFrame> frames;
        ASSERT_TRUE(i16_decode(b, frames));
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_FALSE(frames[0].coded);
        for (int i = 0; i < 5; ++i) {
            const DibImage& d = l.images[i];
            EXPECT_EQ(frames[size_t(i)].w, d.width());
            EXPECT_EQ(frames[size_t(i)].h, d.height());
            EXPECT_EQ(frames[size_t(i)].x, d.x_ppm());
            EXPECT_EQ(frames[size_t(i)].y, d.y_ppm());
            EXPECT_EQ(frames[size_t(i)].delay, i + 1);
            EXPECT_EQ(frames[size_t(i)].rows, rows_of(d)) << i;
            EXPECT_TRUE(mode != RLE_OFF || !frames[size_t(i)].coded);
        }
        // The frames after the first are mostly key: coding pays there.
        EXPECT_EQ(frames[1].coded, mode != RLE_OFF);
    }
}

TEST(I16, CodingRules)
{
    // Frame 0 uniform (codes very well) is still stored raw; frame 1 of distinct pixels saves
    // nothing and is stored raw even under RLE_ALWAYS; frame 2 empty gives a zero entry.
    ImageList l;
    l.count = 4;
    for (int i : {0, 1, 3})
        ASSERT_TRUE(dib_create(l.images[i], 20, 4, 16, nullptr));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            dib_put_index(l.images[1], x, y, uint32_t(y * 20 + x));
    l.images[3].set_x_ppm(0x12345);  // only the low 16 bits are stored
    EncodedBlock block;
    block.data.assign(5, 9);  // an old block is replaced
    ASSERT_TRUE(i16_encode(l, block, RLE_ALWAYS));
    std::vector<DecodedFrame> frames;
    ASSERT_TRUE(i16_decode(block.data, frames));
    EXPECT_FALSE(frames[0].coded);
    EXPECT_FALSE(frames[1].coded);
    EXPECT_EQ(frames[2].w, 0);
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(block.data[34 + 24 + size_t(k)], 0);
    EXPECT_TRUE(frames[3].coded);
    EXPECT_EQ(frames[3].x, 0x2345);
    EXPECT_EQ(frames[3].y, 2500);
    EXPECT_EQ(block.data.size(), 34u + 48 + 160 + 160 + 12);  // frame 3: 4 rows of 0x93 0 0

    // The tenth is strict: a 20-pixel row with a run of 4 codes to 3 + 1 + 32 = 36 bytes of 40
    // (saves exactly a tenth: raw), a run of 5 to 34 bytes (coded).
    ImageList edge;
    edge.count = 3;
    for (int i : {0, 1, 2})
        ASSERT_TRUE(dib_create(edge.images[i], 20, 5, 16, nullptr));
    for (int i : {1, 2})
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 20; ++x)
                dib_put_index(edge.images[i], x, y, uint32_t(x < 3 + i ? 7 : 100 + x));
    ASSERT_TRUE(i16_encode(edge, block, RLE_ALWAYS));
    EXPECT_EQ(block.data[34 + 12 + 7] & 0x80, 0);
    EXPECT_NE(block.data[34 + 24 + 7] & 0x80, 0);

    // Under RLE_AUTO a frame 2 pixels wide is never tried.
    ImageList narrow;
    narrow.count = 2;
    for (int i : {0, 1})
        ASSERT_TRUE(dib_create(narrow.images[i], 2, 50, 16, nullptr));
    ASSERT_TRUE(i16_encode(narrow, block, RLE_AUTO));
    EXPECT_EQ(block.data[34 + 12 + 7] & 0x80, 0);
    ASSERT_TRUE(i16_encode(narrow, block, RLE_ALWAYS));
    EXPECT_NE(block.data[34 + 12 + 7] & 0x80, 0);
}

TEST(I16, TheOffsetsBoundTheCodedBlock)
{
    // Ten frames of 1024 x 1024 dots, 20 MiB raw: frames 1..9 of one colour code to a few
    // bytes a row, and the block fits its 24-bit offsets.
    auto l = std::make_unique<ImageList>();
    l->count = 10;
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(dib_create(l->images[size_t(i)], 1024, 1024, 16, nullptr));
    EncodedBlock block;
    ASSERT_TRUE(i16_encode(*l, block, RLE_ALWAYS));
    EXPECT_LT(block.data.size(), size_t(3) << 20);
    // Frames that do not code put a frame's data behind 16 MiB: refused.
    for (int i = 1; i < 10; ++i)
        for (int y = 0; y < 1024; ++y) {
            uint8_t* row = l->images[size_t(i)].storage_row(y);
            for (int x = 0; x < 2048; ++x)
                row[x] = uint8_t(x * 7 + y * 3 + i);
        }
    EXPECT_EQ(i16_encode(*l, block, RLE_ALWAYS).error, ImgError::TOO_LARGE);
}

TEST(I16, Refusals)
{
    ImageList ok = instrument(2);
    EncodedBlock block;
    ASSERT_TRUE(i16_encode(ok, block, RLE_ALWAYS));
    const std::vector<uint8_t> kept = block.data;

    ImageList deep = instrument(3);
    ASSERT_TRUE(dib_to_24(deep.images[0]));  // a 24-bit first picture
    EXPECT_FALSE(i16_encode(deep, block, RLE_ALWAYS));
    ImageList mixed = instrument(3);
    ASSERT_TRUE(dib_to_24(mixed.images[2]));  // any frame of another depth
    EXPECT_FALSE(i16_encode(mixed, block, RLE_ALWAYS));
    ImageList no_zero = instrument(3);
    dib_free(no_zero.images[0]);
    EXPECT_FALSE(i16_encode(no_zero, block, RLE_ALWAYS));
    ImageList empty;
    EXPECT_FALSE(i16_encode(empty, block, RLE_ALWAYS));
    EXPECT_EQ(block.data, kept);  // a failure leaves the block as it was
}

}  // namespace
