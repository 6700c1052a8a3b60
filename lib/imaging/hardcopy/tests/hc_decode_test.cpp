/*
 * Checks the hardcopy decoder by feeding it small hand-made replies and comparing single dots of
 * the finished picture. Each decoding test fills a configuration, passes it to hc_decode_begin,
 * feeds header and body whole or in pieces, and reads the picture after hc_decode_finish. The
 * cases cover both run-length codings, top-down and bottom-up rows, vertical bands, grey planes
 * and refused configurations. Row counts returned by the feed are checked as well, because they
 * tell the caller which part of the picture is new.
 */
#include "imaging/hardcopy/hc_decode.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The expected size counts decoded dot bytes without the header: 6 x 1 dots at 2 bytes each make
// 12. The flag at byte 29, the last header byte, decides whether the body is run-length coded.
HcConfig tft(int w, int h)
{
    HcConfig c;
    c.width = w;
    c.height = h;
    c.bits = 24;
    c.layout = HC_RGB565;
    c.header_len = 30;
    c.row_len = size_t(2 * w);
    c.expected = size_t(2 * w * h);
    c.rle_flag_at = 29;
    return c;
}

// Needs n of at least 30, since the flag goes to the index that tft() names in rle_flag_at.
Bytes header(size_t n, uint8_t rle)
{
    Bytes b(n, 0);
    b[29] = rle;
    return b;
}

// Gives the three stored bytes in blue, green, red order, so pure red reads {0, 0, 255}.
BgrTriple dot24(const DibImage& d, int x, int y)
{
    const uint8_t* p = d.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

// The leftmost dot is the highest bit: x = 9 tests 0x40 in byte 1.
bool dot1(const DibImage& d, int x, int y)
{
    return d.row(y)[x >> 3] & (0x80 >> (x & 7));
}

TEST(HcDecode, RunLengthRepeatsAndCopiesUnits)
{
    HcDecoder d;
    ASSERT_TRUE(hc_decode_begin(d, tft(6, 1)));
    Bytes reply = header(30, 1);
    // 0x83 + one unit: four times; 0x01 + 4 bytes: two literal units.
    Bytes body = {0x83, 0x00, 0xF8, 0x01, 0xE0, 0x07, 0x1F, 0x00};
    reply.insert(reply.end(), body.begin(), body.end());
    // A start value that is no valid row proves that the feed wrote the first changed row.
    size_t first = 99;
    EXPECT_EQ(hc_decode_feed(d, reply, &first), 1);
    EXPECT_EQ(first, 0u);
    ASSERT_TRUE(hc_decode_done(d));
    DibImage pic;
    ASSERT_TRUE(hc_decode_finish(d, pic));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dot24(pic, x, 0), (BgrTriple{0, 0, 255})) << x;
    EXPECT_EQ(dot24(pic, 4, 0), (BgrTriple{0, 255, 0}));
    EXPECT_EQ(dot24(pic, 5, 0), (BgrTriple{255, 0, 0}));
}

TEST(HcDecode, RawTftReplyAndPiecesAsTheyArrive)
{
    HcDecoder d;
    ASSERT_TRUE(hc_decode_begin(d, tft(2, 2)));
    Bytes reply = header(30, 0);
    Bytes body = {0xFF, 0xFF, 0x00, 0x00, 0x10, 0x84, 0x00, 0xF8};
    reply.insert(reply.end(), body.begin(), body.end());
    int rows = 0;
    // Each call reports only the rows it completed, so the sum over single bytes must equal the
    // height.
    for (uint8_t b : reply)
        rows += hc_decode_feed(d, Bytes{b});
    EXPECT_EQ(rows, 2);
    DibImage pic;
    ASSERT_TRUE(hc_decode_finish(d, pic));
    EXPECT_EQ(dot24(pic, 0, 0), (BgrTriple{255, 255, 255}));
    EXPECT_EQ(dot24(pic, 1, 0), (BgrTriple{0, 0, 0}));
    // 0x8410 has red 16, green 32 and blue 16. Filling the low bits from the high ones gives 16 *
    // 8 + 4 = 132 and 32 * 4 + 2 = 130.
    EXPECT_EQ(dot24(pic, 0, 1), (BgrTriple{132, 130, 132}));
    EXPECT_EQ(dot24(pic, 1, 1), (BgrTriple{0, 0, 255}));
}

TEST(HcDecode, RunPastThePictureIsCutAndNothingMoreIsTaken)
{
    HcDecoder d;
    ASSERT_TRUE(hc_decode_begin(d, tft(3, 1)));
    Bytes reply = header(30, 1);
    Bytes body = {0xFF, 0x12, 0x34, 0xFF, 0x56, 0x78};  // 128 units for a 3-dot screen
    reply.insert(reply.end(), body.begin(), body.end());
    hc_decode_feed(d, reply);
    EXPECT_TRUE(hc_decode_done(d));
    // The first run alone would give 256 bytes; 3 dots of 2 bytes leave room for 6.
    EXPECT_EQ(d.decoded.size(), 6u);
    EXPECT_EQ(hc_decode_room(d), 0u);
    EXPECT_EQ(hc_decode_feed(d, Bytes(100, 0x81)), 0);
}

TEST(HcDecode, MonochromeLayouts)
{
    // 'H' and 'h' rows of 8 dots.
    for (HcLayout layout : {HC_ROWS_H, HC_ROWS_HREV}) {
        HcConfig cfg;
        cfg.width = 8;
        cfg.height = 2;
        cfg.layout = layout;
        cfg.header_len = 2;
        cfg.row_len = 1;
        cfg.expected = 2;
        HcDecoder d;
        ASSERT_TRUE(hc_decode_begin(d, cfg));
        // The two header bytes have bits set, so taking them for rows would show. 0x80 then lights
        // dot 0 of row 0, or dot 7 when the bits are reversed.
        hc_decode_feed(d, Bytes{0xAA, 0xBB, 0x80, 0x01});
        DibImage pic;
        ASSERT_TRUE(hc_decode_finish(d, pic));
        bool rev = layout == HC_ROWS_HREV;
        EXPECT_EQ(dot1(pic, rev ? 7 : 0, 0), true);
        EXPECT_EQ(dot1(pic, rev ? 0 : 7, 1), true);
        EXPECT_EQ(dot1(pic, rev ? 0 : 7, 0), false);
    }
    // 'V': a band of 8 dot rows, bit 0 at the top; a 10-row screen has two bands.
    HcConfig cfg;
    cfg.width = 3;
    cfg.height = 10;
    cfg.layout = HC_BANDS_V;
    cfg.header_len = 2;
    cfg.row_len = 3;
    cfg.expected = 6;
    HcDecoder d;
    ASSERT_TRUE(hc_decode_begin(d, cfg));
    // The result counts bands, not dot rows. In the second band 0x02 lights row 8 + 1 = 9, and the
    // bits of 0xFF beyond row 9 have no place in the picture.
    EXPECT_EQ(hc_decode_feed(d, Bytes{0, 0, 0x01, 0x80, 0x00, 0x00, 0x02, 0xFF}), 2);
    DibImage pic;
    ASSERT_TRUE(hc_decode_finish(d, pic));
    EXPECT_TRUE(dot1(pic, 0, 0));
    EXPECT_TRUE(dot1(pic, 1, 7));
    EXPECT_TRUE(dot1(pic, 1, 9));
    EXPECT_TRUE(dot1(pic, 2, 8));
    EXPECT_TRUE(dot1(pic, 2, 9));
    EXPECT_FALSE(dot1(pic, 0, 8));
    EXPECT_FALSE(dot1(pic, 2, 0));
}

// 8 dots wide, rows of one byte in 1-bit planes.
HcConfig planes8(int height, HcPlanes planes, size_t header_len)
{
    HcConfig cfg;
    cfg.width = 8;
    cfg.height = height;
    cfg.bits = 4;
    cfg.layout = HC_PLANES;
    cfg.planes = planes;
    cfg.header_len = header_len;
    cfg.row_len = 1;
    // This is the size of one plane; a reply marked 'G' brings twice as much.
    cfg.expected = size_t(height);
    return cfg;
}

TEST(HcDecode, GreyPlanesByMarkAndMonochromeMark)
{
    // The picture comes back through a parameter because ASSERT_TRUE leaves with a plain return,
    // which needs a void function.
    auto planes = [](uint8_t mark, const Bytes& rows, DibImage& pic) {
        const HcConfig cfg = planes8(2, HC_PLANES_GREY_BY_MARK, 7);
        HcDecoder d;
        EXPECT_TRUE(hc_decode_begin(d, cfg));
        Bytes reply = {0x1B, 'U', mark, 0, 0, 0, 0};
        reply.insert(reply.end(), rows.begin(), rows.end());
        hc_decode_feed(d, reply);
        EXPECT_TRUE(hc_decode_done(d));
        ASSERT_TRUE(hc_decode_finish(d, pic));
    };
    DibImage grey;
    planes('G', {0xC0, 0x00, 0xA0, 0x00}, grey);  // first plane value 2, second value 1
    ASSERT_EQ(grey.bpp(), 4);
    // 0xC0 sets dots 0 and 1 in the first plane, 0xA0 dots 0 and 2 in the second. The left dot of
    // each pair takes the high half of the byte.
    EXPECT_EQ(grey.row(0)[0], 0x32);  // dots 0, 1: 2|1, 2
    EXPECT_EQ(grey.row(0)[1], 0x10);  // dot 2: 1
    DibImage mono;
    planes('L', {0x81, 0x00}, mono);
    ASSERT_EQ(mono.bpp(), 1);
    EXPECT_EQ(mono.row(0)[0], 0x81);
}

// The newest series: rows bottom-up, always the runs with a 16-bit header.
HcConfig newest(int w, int h, HcLayout layout)
{
    HcConfig c;
    c.width = w;
    c.height = h;
    c.bits = 24;
    c.layout = layout;
    c.header_len = 32;
    c.row_len = size_t(w) * (layout == HC_RGB565_UP ? 2 : 4);
    c.expected = c.row_len * size_t(h);
    c.rle_kind = HC_RLE_RUNS;
    return c;
}

TEST(HcDecode, NewestSeriesRunsRepeatDotsAndCopyBytes)
{
    // 0x4005: one 2-byte dot (k = 2) five times; 0x0003: three literal bytes.
    HcDecoder d;
    ASSERT_TRUE(hc_decode_begin(d, newest(4, 2, HC_RGB565_UP)));
    Bytes reply(32, 0xEE);  // header bytes are never taken as runs
    Bytes body = {0x05, 0x40, 0x00, 0xF8, 0x03, 0x00, 0xE0, 0x07, 0x1F};
    reply.insert(reply.end(), body.begin(), body.end());
    // Five dots make 10 bytes and the literals 3 more, ending in the middle of a dot. Rows are 8
    // bytes long, so only one is complete.
    EXPECT_EQ(hc_decode_feed(d, reply), 1);  // 13 of 16 bytes: the bottom row is complete
    EXPECT_EQ(d.decoded.size(), 13u);
    // The last dot: one more literal byte; a run far past the end is cut at the picture.
    EXPECT_EQ(hc_decode_feed(d, Bytes{0x01, 0x00, 0x00, 0xFF, 0x5F, 0x12, 0x34}), 1);
    ASSERT_TRUE(hc_decode_done(d));
    EXPECT_EQ(d.decoded.size(), 16u);
    DibImage pic;
    ASSERT_TRUE(hc_decode_finish(d, pic));
    // Row 0 of the reply is the bottom row.
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(dot24(pic, x, 1), (BgrTriple{0, 0, 255})) << x;
    // The fifth repeated dot crosses into the reply's second row, which is the top row of the
    // picture.
    EXPECT_EQ(dot24(pic, 0, 0), (BgrTriple{0, 0, 255}));
    EXPECT_EQ(dot24(pic, 1, 0), (BgrTriple{0, 255, 0}));
    EXPECT_EQ(dot24(pic, 2, 0), (BgrTriple{255, 0, 0}));
}

TEST(HcDecode, NewestSeriesFourByteDotsAndRunsSplitAcrossPieces)
{
    HcDecoder d;
    ASSERT_TRUE(hc_decode_begin(d, newest(3, 1, HC_XRGB32_UP)));
    Bytes reply(32, 0);
    // A 4-byte dot three times: byte 0 is dropped, then blue, green, red.
    Bytes body = {0x03, 0x80, 0x99, 0x10, 0x20, 0x30};
    reply.insert(reply.end(), body.begin(), body.end());
    int rows = 0;
    for (uint8_t b : reply)  // byte by byte: no run is taken before it is whole
        rows += hc_decode_feed(d, Bytes{b});
    EXPECT_EQ(rows, 1);
    DibImage pic;
    ASSERT_TRUE(hc_decode_finish(d, pic));
    for (int x = 0; x < 3; ++x)
        EXPECT_EQ(dot24(pic, x, 0), (BgrTriple{0x10, 0x20, 0x30})) << x;
}

TEST(HcDecode, GreyLevelsComeFromTheConfiguration)
{
    HcConfig cfg = planes8(2, HC_PLANES_TWO, 13);
    for (auto [light, dark] :
         {std::pair<int, int>{HC_GREY_LIGHT, HC_GREY_DARK}, std::pair<int, int>{165, 76}}) {
        cfg.grey_light = uint8_t(light);
        cfg.grey_dark = uint8_t(dark);
        HcDecoder d;
        ASSERT_TRUE(hc_decode_begin(d, cfg));
        DibImage pic;
        // Nothing has been fed: the palette depends on the configuration alone. Entries take 4
        // bytes, so pal[4] belongs to value 1 and pal[8] to value 2.
        ASSERT_TRUE(hc_decode_finish(d, pic));
        const uint8_t* pal = pic.palette();
        EXPECT_EQ(pal[0], 255);
        EXPECT_EQ(pal[4], light);
        EXPECT_EQ(pal[8], dark);
        EXPECT_EQ(pal[12], 0);
    }
}

TEST(HcDecode, UnusableConfigurationsAreRefused)
{
    HcDecoder d;
    // The cases start from a usable configuration and spoil one thing, so that a refusal points to
    // that rule.
    HcConfig c = tft(0, 5);
    EXPECT_FALSE(hc_decode_begin(d, c));
    c = tft(5, 5);
    c.bits = 16;
    EXPECT_FALSE(hc_decode_begin(d, c));
    c = tft(5, 5);
    c.planes = HC_PLANES_GREY_BY_MARK;  // planes on RGB565 dots
    EXPECT_FALSE(hc_decode_begin(d, c));
    c = tft(5, 5);
    c.layout = HC_ROWS_H;  // 1-bit rows into a 24-bit picture
    EXPECT_FALSE(hc_decode_begin(d, c));
    c = tft(5, 5);
    // The palette would take bytes 20 to 39 of a 30-byte header.
    c.palette_at = 20;
    c.palette_len = 20;
    EXPECT_FALSE(hc_decode_begin(d, c));
    c = tft(5, 5);
    c.rle_kind = HC_RLE_RUNS;  // the newest series' runs on top-down rows
    EXPECT_FALSE(hc_decode_begin(d, c));
    c = newest(5, 5, HC_XRGB32_UP);
    c.bits = 8;
    EXPECT_FALSE(hc_decode_begin(d, c));
    // After a refused begin the decoder takes no rows, even when the caller feeds it anyway.
    EXPECT_EQ(hc_decode_feed(d, Bytes(10, 0)), 0);
}

}  // namespace
