/*
 * Checks GIF reading at two levels: gif_decode_bytes gives the images as stored, with their own
 * indices and delays, and gif_load_bytes turns them into a list of finished canvases from slot 1
 * on. Most files are described as a gif_test::File and encoded by write; where exact bytes or
 * broken codes matter, lzw_data packs the codes and the blocks are laid by hand. Expected results
 * are worked out in the tests, or come from slurp as a second reader. Refused files must leave the
 * list or the frames empty, while gif_decode_each may already have handed over the images before a
 * cut.
 */
#include <gtest/gtest.h>

#include <random>

#include "gif_test_files.h"
#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/gif_load.h"
#include "modbmp_test_support.h"

using namespace gif_test;

namespace {

// Builds n colours that all differ, despite the name: red spreads over 0..255, green counts up and
// blue counts down. For n = 4 red is 0, 85, 170, 255. The max keeps n = 1 from dividing by zero. n
// must not pass 256, or green and blue wrap.
std::vector<Rgb> grey_table(int n)
{
    std::vector<Rgb> t;
    for (int i = 0; i < n; ++i)
        t.push_back(Rgb{uint8_t(i * 255 / std::max(1, n - 1)), uint8_t(i), uint8_t(255 - i)});
    return t;
}

// The indices run row by row from the top and must number w * h; left and top place the image on
// the screen.
Frame frame(int w, int h, std::vector<uint8_t> indices, int left = 0, int top = 0)
{
    Frame f;
    f.left = left;
    f.top = top;
    f.width = w;
    f.height = h;
    f.indices = std::move(indices);
    return f;
}

Frame solid(int w, int h, uint8_t index, int left = 0, int top = 0)
{
    return frame(w, h, std::vector<uint8_t>(size_t(w * h), index), left, top);
}

// The two overloads bring a pixel that was read and a table entry of the file, which is in red,
// green, blue order, to one type, so that they can be compared directly.
BgrTriple bgr(ColorRef c)
{
    return bgr_of(c);
}
BgrTriple bgr(Rgb c)
{
    return BgrTriple{c.b, c.g, c.r};
}

// A refusal is recorded as a failure but the list is still returned, so callers check count with
// ASSERT before they use the slots.
ImageList load(const Bytes& file)
{
    ImageList list;
    EXPECT_TRUE(gif_load_bytes(list, file));
    return list;
}

// Packs codes of the given sizes least significant bit first into one image's data blocks.
Bytes lzw_data(int min_size, const std::vector<std::pair<int, int>>& codes)
{
    // The caller chooses each code's size and must widen it where a decoder would; nothing here
    // checks that. Codes 4, 1, 1, 5 of 3 bits each give the bytes 0x4C 0x0A.
    Bytes bits;
    uint32_t acc = 0;
    int n = 0;
    for (auto [code, size] : codes) {
        acc |= uint32_t(code) << n;
        n += size;
        // Fewer than 8 bits stay behind after this loop, so a code of up to 12 bits always fits
        // into acc.
        while (n >= 8) {
            bits.push_back(uint8_t(acc));
            acc >>= 8;
            n -= 8;
        }
    }
    // The last byte is filled up with zero bits.
    if (n > 0)
        bits.push_back(uint8_t(acc));
    // Layout of image data: the minimum code size, then sub-blocks of a length byte and at most
    // 255 bytes, then a sub-block of length 0 as the terminator.
    Bytes out{uint8_t(min_size)};
    for (size_t at = 0; at < bits.size(); at += 255) {
        const size_t len = std::min<size_t>(255, bits.size() - at);
        out.push_back(uint8_t(len));
        out.insert(out.end(), bits.begin() + ptrdiff_t(at), bits.begin() + ptrdiff_t(at + len));
    }
    out.push_back(0);
    return out;
}

// A hand-made file: 4-entry global table, one w x h image with the given data.
Bytes raw_file(int w, int h, const Bytes& data, int screen_w = -1)
{
    Bytes f = {'G', 'I', 'F', '8', '9', 'a'};
    // A negative screen_w means a screen as wide as the image; another value lets the image stick
    // out of its screen.
    const int sw = screen_w < 0 ? w : screen_w;
    // 0x81 announces a global table of 4 entries: bit 7 says that there is one, and the low bits n
    // = 1 give 2 to the power n + 1. Sizes are stored low byte first.
    f.insert(f.end(), {uint8_t(sw), uint8_t(sw >> 8), uint8_t(h), uint8_t(h >> 8), 0x81, 0, 0});
    f.insert(f.end(), {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0});
    f.insert(f.end(),
             {',', 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0});
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(';');
    return f;
}

// Lists the indices row by row from the top, the order in which frame() takes them, so both can be
// compared as vectors. It suits pictures of up to 8 bits, since larger values are cut.
std::vector<uint8_t> indices_of(const DibImage& d)
{
    std::vector<uint8_t> out;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            out.push_back(uint8_t(dib_get_index(d, x, y)));
    return out;
}

}  // namespace

TEST(GifLoad, StillPicturesKeepTheirPaletteDepth)
{
    struct Case {
        // Entries in the file's table, how many of them the pixels use, and the depth expected.
        // The used colours decide: 2 of 16 give 1 bit, 3 of 16 give 4 bits, 16 of 256 give 4 bits
        // and 17 of 256 need 8.
        int table, used, depth;
    } cases[] = {{2, 2, 1},     {16, 16, 4},  {16, 3, 4},  {16, 2, 1},
                 {256, 200, 8}, {256, 17, 8}, {256, 16, 4}};
    for (const Case& c : cases) {
        File f;
        f.screen_width = 20;
        f.screen_height = 10;
        f.global = grey_table(c.table);
        std::vector<uint8_t> idx(200);
        for (size_t i = 0; i < idx.size(); ++i)
            idx[i] = uint8_t(i % size_t(c.used));
        f.frames.push_back(frame(20, 10, idx));
        f.frames[0].control = false;
        ImageList list = load(write(f));
        ASSERT_EQ(list.count, 1) << c.table;
        EXPECT_EQ(list.first, 1);
        EXPECT_EQ(list.transparent, 0);
        const DibImage& d = list.images[1];
        EXPECT_EQ(d.bpp(), c.depth) << c.table << " " << c.used;
        // Steps of 7 sample changing columns in all ten rows. Colours are compared, not indices,
        // because reducing the table may renumber the entries.
        for (int i = 0; i < 200; i += 7) {
            const Rgb want = f.global[idx[size_t(i)]];
            EXPECT_EQ(bgr(dib_pixel(d, i % 20, i / 20)), bgr(want)) << c.table << " pixel " << i;
        }
    }
}

TEST(GifLoad, DelaysBecomeTenthsOfASecond)
{
    // Hundredths of a second become tenths, a half rounding down: 15 gives 1 and 16 gives 2. The
    // result stays within 1..255, so 0 becomes 1 and 65535 becomes 255.
    const std::pair<uint16_t, uint8_t> cases[] = {{10, 1},   {11, 1}, {15, 1},     {16, 2},
                                                  {100, 10}, {0, 1},  {65535, 255}};
    for (auto [d, units] : cases)
        EXPECT_EQ(gif_delay_units(d), units) << d;

    File f;
    f.screen_width = 4;
    f.screen_height = 4;
    f.global = grey_table(4);
    const int delays[] = {10, 11, 15, 16, 100, 0};
    // i % 4 keeps the index inside the table of four entries.
    for (int i = 0; i < 6; ++i) {
        f.frames.push_back(solid(4, 4, uint8_t(i % 4)));
        f.frames.back().delay = delays[i];
    }
    ImageList list = load(write(f));
    ASSERT_EQ(list.count, 6);
    const uint8_t want[] = {1, 1, 1, 2, 10, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(list.delay[size_t(1 + i)], want[i]) << i;
    EXPECT_EQ(list.current_delay, 1);
}

TEST(GifLoad, ControlValuesStayInForceForLaterImages)
{
    File f;
    f.screen_width = 3;
    f.screen_height = 3;
    f.global = grey_table(4);
    for (int i = 0; i < 3; ++i) {
        f.frames.push_back(solid(3, 3, uint8_t(i)));
        // Images two and three carry no control values of their own, so the 50 expected of them
        // must come from the first image.
        f.frames.back().control = i == 0;
        f.frames.back().delay = 50;
    }
    GifFrames frames;
    ASSERT_TRUE(gif_decode_bytes(write(f), frames));
    ASSERT_EQ(frames.count, 3);
    for (const GifFrame& fr : frames.frames)
        EXPECT_EQ(fr.delay, 50);
    ImageList list = load(write(f));
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(list.delay[size_t(i)], 5);
}

TEST(GifLoad, KeyMovesUntilNoOtherEntrySharesIt)
{
    // White and (250, 250, 250) are not equal, yet white may not stay the key. One step of 8, 24,
    // 56 with bytes wrapping leads from 255, 255, 255 to 7, 23, 55, and clearing the low three
    // bits gives the expected 0, 16, 48.
    const std::vector<BgrTriple> table = {
        {0, 0, 0}, {255, 255, 255}, {250, 250, 250}, {10, 20, 30}};
    BgrTriple key;
    EXPECT_TRUE(gif_table_key(table, 1, key));
    EXPECT_EQ(key, (BgrTriple{0, 16, 48}));

    File f;
    f.screen_width = 2;
    f.screen_height = 1;
    // The same four colours as above, written in red, green, blue order.
    f.global = {{0, 0, 0}, {255, 255, 255}, {250, 250, 250}, {30, 20, 10}};
    // One pixel of the transparent entry and one of its near neighbour: the first must take the
    // moved key, the second must keep its colour.
    f.frames.push_back(frame(2, 1, {1, 2}));
    f.frames[0].transparent = 1;
    ImageList list = load(write(f));
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.transparent, 1);
    // source_key keeps the colour the file gave to the transparent entry, apart from the key the
    // pixels now use.
    EXPECT_EQ(list.source_key, (BgrTriple{255, 255, 255}));
    EXPECT_EQ(list.key, (BgrTriple{0, 16, 48}));
    EXPECT_EQ(bgr(dib_pixel(list.images[1], 0, 0)), list.key);
    EXPECT_EQ(bgr(dib_pixel(list.images[1], 1, 0)), (BgrTriple{250, 250, 250}));

    // A table where every candidate collides still gives a key that no pixel uses.
    std::vector<BgrTriple> full;
    BgrTriple c{0, 0, 0};
    // The steps of 8, 24 and 56 come back to the start after 32 rounds, as 32 * 8 = 256, so 40
    // entries cover the whole cycle and repeat its first eight. A search that steps this way finds
    // each candidate taken, and the call returns false.
    for (int i = 0; i < 40; ++i) {
        full.push_back(c);
        c = BgrTriple{uint8_t(c.b + 8), uint8_t(c.g + 24), uint8_t(c.r + 56)};
    }
    EXPECT_FALSE(gif_table_key(full, 0, key));
}

TEST(GifLoad, DisposalRestoresBackgroundOrPreviousCanvas)
{
    // Screen 4 x 1 of background colour 0 (black); frame 1 paints 2 pixels red at x 1.
    auto animation = [](int disposal) {
        File f;
        f.screen_width = 4;
        f.screen_height = 1;
        f.global = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
        f.frames.push_back(solid(4, 1, 3));  // blue everywhere
        f.frames.push_back(solid(2, 1, 1, 1, 0));
        f.frames.back().disposal = disposal;
        f.frames.push_back(solid(1, 1, 2, 0, 0));
        return f;
    };
    // These are in blue, green, red order, so red here is the table's {255, 0, 0} reversed.
    const BgrTriple black{0, 0, 0}, red{0, 0, 255}, green{0, 255, 0}, blue{255, 0, 0};
    struct Case {
        int disposal;
        // The four pixels expected after the third frame, which paints green at x 0. Disposal 2
        // turns frame two's pixels black, 3 brings back the blue from before it, and 0, 1 and 5
        // leave them red.
        BgrTriple third[4];
    } cases[] = {{0, {green, red, red, blue}},
                 {1, {green, red, red, blue}},
                 {2, {green, black, black, blue}},
                 {3, {green, blue, blue, blue}},
                 {5, {green, red, red, blue}}};
    for (const Case& c : cases) {
        ImageList list = load(write(animation(c.disposal)));
        ASSERT_EQ(list.count, 3);
        for (int x = 0; x < 4; ++x) {
            // Slot 2 shows the frame before its disposal is carried out, so it looks the same in
            // all cases; the effect is first seen in slot 3.
            EXPECT_EQ(bgr(dib_pixel(list.images[2], x, 0)), x == 1 || x == 2 ? red : blue)
                << c.disposal;
            EXPECT_EQ(bgr(dib_pixel(list.images[3], x, 0)), c.third[x]) << c.disposal << " x " << x;
        }
    }
}

TEST(GifLoad, TransparentFirstImageGivesKeyedBackground)
{
    File f;
    f.screen_width = 3;
    f.screen_height = 1;
    f.global = {{0, 0, 0}, {255, 255, 255}, {200, 0, 0}, {0, 0, 200}};
    f.frames.push_back(frame(3, 1, {1, 2, 1}));
    // Index 1 is transparent, so the pixels 1 2 1 must read as key, red, key.
    f.frames[0].transparent = 1;
    f.frames[0].disposal = 2;
    // Paints x 2 only, which leaves x 1 to show what the disposal of the first frame did there.
    f.frames.push_back(frame(1, 1, {3}, 2, 0));
    ImageList list = load(write(f));
    ASSERT_EQ(list.count, 2);
    ASSERT_EQ(list.transparent, 1);
    EXPECT_EQ(bgr(dib_pixel(list.images[1], 0, 0)), list.key);
    EXPECT_EQ(bgr(dib_pixel(list.images[1], 1, 0)), (BgrTriple{0, 0, 200}));
    // Disposal 2 cleared frame 1's rectangle to the key in frame 2.
    EXPECT_EQ(bgr(dib_pixel(list.images[2], 1, 0)), list.key);
    EXPECT_EQ(bgr(dib_pixel(list.images[2], 2, 0)), (BgrTriple{200, 0, 0}));
    EXPECT_LE(list.images[2].bpp(), 8);  // the frames share one reduced table
}

TEST(GifDecode, InterlacedRowsLandInPlaceForEveryHeight)
{
    // Interlacing stores rows in four passes that start at rows 0, 4, 2 and 1. Heights below 5
    // leave some passes without rows, and 9 and 17 give the first pass one row more than 8 and 16
    // do.
    for (int h : {1, 2, 3, 4, 5, 8, 9, 10, 17}) {
        File f;
        f.screen_width = 3;
        f.screen_height = h;
        f.global = grey_table(32);
        std::vector<uint8_t> idx;
        // Row y holds y, y + 1, y, so a row in the wrong place or shifted sideways changes the
        // result. The largest index is 17, inside the table of 32.
        for (int y = 0; y < h; ++y)
            idx.insert(idx.end(), {uint8_t(y), uint8_t(y + 1), uint8_t(y)});
        f.frames.push_back(frame(3, h, idx));
        f.frames[0].interlaced = true;
        GifFrames frames;
        ASSERT_TRUE(gif_decode_bytes(write(f), frames));
        ASSERT_EQ(frames.count, 1);
        EXPECT_EQ(indices_of(frames.frames[0].picture), idx) << "height " << h;
    }
    // For 10 rows the passes are 0 8, then 4, then 2 6, then 1 3 5 7 9.
    EXPECT_EQ(interlace_order(10), (std::vector<int>{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
}

TEST(GifDecode, MatchesGiflibOverStillsAndAnimations)
{
    // A fixed seed, so a failing round can be repeated.
    std::mt19937 rng(7);
    for (int round = 0; round < 24; ++round) {
        File f;
        const int sw = 1 + int(rng() % 70), sh = 1 + int(rng() % 50);
        f.screen_width = sw;
        f.screen_height = sh;
        // A power of two from 2 to 256.
        const int table = 2 << (rng() % 8);
        f.global = grey_table(table);
        const int frames = 1 + int(rng() % 4);
        for (int k = 0; k < frames; ++k) {
            // The size is at most that of the screen, and the offsets drawn below are at most the
            // room left, so no image leaves the screen.
            const int w = 1 + int(rng() % uint32_t(sw)), h = 1 + int(rng() % uint32_t(sh));
            std::vector<uint8_t> idx(size_t(w * h));
            // Runs and noise, so that long strings and table resets both occur.
            uint8_t v = 0;
            for (auto& p : idx) {
                // The value is drawn anew about once in five pixels, which gives short runs with
                // breaks between them.
                if (rng() % 5 == 0)
                    v = uint8_t(rng() % uint32_t(table));
                p = v;
            }
            Frame fr = frame(w, h, idx, int(rng() % uint32_t(sw - w + 1)),
                             int(rng() % uint32_t(sh - h + 1)));
            fr.interlaced = rng() % 2;
            if (rng() % 3 == 0)
                fr.local = grey_table(1 + int(rng() % 256));
            f.frames.push_back(fr);
        }
        const Bytes file = write(f);
        const Slurped want = slurp(file);
        GifFrames got;
        ASSERT_TRUE(gif_decode_bytes(file, got));
        ASSERT_EQ(got.count, want.count);
        for (int k = 0; k < want.count; ++k) {
            // Equal index lists could still belong to pictures of another shape, so the width is
            // checked too.
            ASSERT_EQ(got.frames[size_t(k)].picture.width(), want.widths[size_t(k)]);
            EXPECT_EQ(indices_of(got.frames[size_t(k)].picture), want.indices[size_t(k)])
                << round << " " << k;
        }
    }
    // A large photo-like image exercises full 12-bit tables and many clear codes.
    File f;
    f.screen_width = 320;
    f.screen_height = 200;
    f.global = grey_table(256);
    std::vector<uint8_t> idx(320 * 200);
    // The sum is at most 159 + 66 + 2 = 227, so it stays inside the table and never wraps.
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = uint8_t((i % 320) / 2 + (i / 320) / 3 + rng() % 3);
    f.frames.push_back(frame(320, 200, idx));
    const Bytes file = write(f);
    GifFrames got;
    ASSERT_TRUE(gif_decode_bytes(file, got));
    EXPECT_EQ(indices_of(got.frames[0].picture), slurp(file).indices[0]);
}

TEST(GifDecode, FilesWithoutImagesOrTablesGiveNoFrames)
{
    File f;
    f.screen_width = 5;
    f.screen_height = 5;
    f.global = grey_table(4);
    // A file without images is not an error: load expects success, with a count of 0.
    ImageList list = load(write(f));
    EXPECT_EQ(list.count, 0);

    // An image with neither a local nor a global table.
    Bytes raw = {'G', 'I', 'F', '8', '7', 'a', 2, 0, 1, 0, 0, 0, 0, ',', 0, 0, 0, 0, 2, 0, 1, 0, 0};
    // Clear, two dots, end: sound data for the 2 x 1 image, so the missing table is the one reason
    // for getting no frame.
    const Bytes data = lzw_data(2, {{4, 3}, {1, 3}, {1, 3}, {5, 3}});
    raw.insert(raw.end(), data.begin(), data.end());
    raw.push_back(';');
    GifFrames frames;
    EXPECT_TRUE(gif_decode_bytes(raw, frames));
    EXPECT_EQ(frames.count, 0);
    ImageList none = load(raw);
    EXPECT_EQ(none.count, 0);

    // An unknown version and a file cut within its signature are refused, unlike the two files
    // above, which are taken as empty.
    for (const Bytes& bad :
         {Bytes{'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0}, Bytes{'G', 'I', 'F'}}) {
        ImageList l;
        EXPECT_FALSE(gif_load_bytes(l, bad));
    }
}

TEST(GifDecode, BrokenAndShortDataStayInsideThePicture)
{
    // Clear, 1, 2, then code 7 while the next free entry is 7: 1, 2, 2, 2 ... (valid);
    // code 7 while the next free entry is 6: broken, decoding stops with what it has.
    {
        // With minimum size 2, code 4 clears, 5 ends and 6 is the first free entry. Code 2 makes
        // entry 6, then code 7 names the entry being made: the last string 2 plus its own first
        // dot, so 2 2. With entry 7 made, the end code takes 4 bits.
        const Bytes data = lzw_data(2, {{4, 3}, {1, 3}, {2, 3}, {7, 3}, {5, 4}});
        GifFrames frames;
        ASSERT_TRUE(gif_decode_bytes(raw_file(4, 1, data), frames));
        EXPECT_EQ(indices_of(frames.frames[0].picture), (std::vector<uint8_t>{1, 2, 2, 2}));
    }
    {
        // After clear and 1 the next free entry is 6, so 7 names nothing. The one dot decoded
        // before it does not show, by the rule of the next case: an unfinished line is stored one
        // pixel short, here with none.
        const Bytes data = lzw_data(2, {{4, 3}, {1, 3}, {7, 3}, {2, 3}, {5, 3}});
        GifFrames frames;
        ASSERT_TRUE(gif_decode_bytes(raw_file(3, 1, data), frames));
        ASSERT_EQ(frames.count, 1);
        EXPECT_EQ(indices_of(frames.frames[0].picture), (std::vector<uint8_t>{0, 0, 0}));
    }
    // The table grows to 4-bit codes once entry 7 is made.
    // The data end inside the last line: that line is stored one pixel short.
    {
        // Five dots, 1 2 3 1 3, for a picture of six. The second line has got 1 3 when the end
        // code comes, and only its 1 is kept; the rest stays 0.
        const Bytes data = lzw_data(2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {1, 4}, {3, 4}, {5, 4}});
        GifFrames frames;
        ASSERT_TRUE(gif_decode_bytes(raw_file(3, 2, data), frames));
        EXPECT_EQ(indices_of(frames.frames[0].picture), (std::vector<uint8_t>{1, 2, 3, 1, 0, 0}));
    }
    // An image wider than its screen decodes whole; the animation clips it to the screen.
    {
        // Six dots of index 1, enough for the image's full width of 6 on a screen of width 2. The
        // codes take 4 bits from the fourth dot on.
        const Bytes data =
            lzw_data(2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4}, {1, 4}, {1, 4}, {5, 4}});
        GifFrames frames;
        ASSERT_TRUE(gif_decode_bytes(raw_file(6, 1, data, 2), frames));
        EXPECT_EQ(indices_of(frames.frames[0].picture), std::vector<uint8_t>(6, 1));
    }
    // Every prefix of a valid file reads without harm.
    File f;
    f.screen_width = 16;
    f.screen_height = 8;
    f.global = grey_table(16);
    std::vector<uint8_t> idx(128);
    for (size_t i = 0; i < idx.size(); ++i)
        idx[i] = uint8_t(i * 7 % 16);
    f.frames.push_back(frame(16, 8, idx));
    f.frames.push_back(frame(16, 8, idx));
    f.frames[1].interlaced = true;
    const Bytes full = write(f);
    // The result is ignored, as a prefix may be taken or refused. Each is copied into a vector of
    // n bytes, so the rest of the file does not lie behind it.
    for (size_t n = 0; n < full.size(); ++n) {
        ImageList l;
        (void)gif_load_bytes(l, Bytes(full.begin(), full.begin() + ptrdiff_t(n)));
    }
}

TEST(GifDecode, DataBehindACompletePictureAreSkippedUnexpanded)
{
    // A 1 x 1 picture followed by 100000 more strings (and a code the table does not hold,
    // which no longer matters): the frame is done after its one pixel.
    std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}};
    // The clear code before each dot empties the table, so the codes never grow past 3 bits.
    for (int i = 0; i < 100000; ++i)
        codes.insert(codes.end(), {{4, 3}, {2, 3}});
    codes.insert(codes.end(), {{7, 3}, {5, 3}});
    GifFrames frames;
    ASSERT_TRUE(gif_decode_bytes(raw_file(1, 1, lzw_data(2, codes)), frames));
    ASSERT_EQ(frames.count, 1);
    EXPECT_EQ(indices_of(frames.frames[0].picture), (std::vector<uint8_t>{1}));
    // At most the clear code and the one dot may have been expanded, out of more than 200000
    // codes.
    EXPECT_LE(frames.codes, 2u);
}

TEST(GifLoad, FilesTheListCannotHoldWholeAreRefusedNotCutShort)
{
    // A list has slots 1..255 for an animation's frames: a file of 255 images is taken whole;
    // one of more, or one with an image of no dots among them, is refused, naming why, rather
    // than read as a shorter animation.
    auto frames_of = [](int n) {
        File f;
        f.screen_width = 2;
        f.screen_height = 2;
        f.global = grey_table(4);
        for (int i = 0; i < n; ++i)
            f.frames.push_back(solid(2, 2, uint8_t(i % 4)));
        return write(f);
    };
    // Written by hand: giflib writes no image without dots.
    auto with_empty = [](int n, int empty_at) {
        Bytes f = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x81, 0, 0};
        f.insert(f.end(), {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0});
        const Bytes data = lzw_data(2, {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {5, 4}});
        for (int i = 0; i < n; ++i) {
            // A width of 0 makes the image empty; with empty_at -1 no image matches.
            const uint8_t w = i == empty_at ? 0 : 2;
            f.insert(f.end(), {',', 0, 0, 0, 0, w, 0, 2, 0, 0});
            f.insert(f.end(), data.begin(), data.end());
        }
        f.push_back(';');
        return f;
    };
    // The same hand-made file without an empty image is taken, so the refusal below is due to the
    // empty image and not to the way the file is laid.
    EXPECT_EQ(load(with_empty(5, -1)).count, 5);
    {
        ImageList list = load(frames_of(255));
        EXPECT_EQ(list.count, 255);
        EXPECT_FALSE(list.images[255].empty());
        EXPECT_TRUE(list.images[0].empty());
    }
    // 256 is the first count too many, and 260 shows that the message gives the full count of the
    // file. Images are numbered from 1 in the message, so empty_at 2 is image 3.
    const struct {
        Bytes file;
        ImgError error;
        const char* detail;
    } refused[] = {
        {frames_of(256), ImgError::TOO_LARGE, "256 images, a picture list has slots for 255"},
        {frames_of(260), ImgError::TOO_LARGE, "260 images, a picture list has slots for 255"},
        {with_empty(5, 2), ImgError::HEADER, "image 3 is 0 x 2 dots"},
    };
    for (const auto& c : refused) {
        ImageList list;
        const ImgStatus s = gif_load_bytes(list, c.file);
        EXPECT_EQ(s.error, c.error) << c.detail;
        EXPECT_EQ(s.detail, c.detail);
        EXPECT_EQ(list.count, 0);
        GifFrames frames;
        // The decoder must refuse with the same words as the list reader, and hold no frames.
        EXPECT_EQ(gif_decode_bytes(c.file, frames).detail, c.detail);
        EXPECT_EQ(frames.count, 0);
        EXPECT_TRUE(frames.frames.empty());
    }
}

namespace {

// A hand-laid animation of three images of 2 x 300 dots, each behind a graphic control
// extension, the second with a local table of its own; each image's data are 901 codes in two
// sub-blocks (255 and 83 bytes). Where each image's blocks start.
struct LaidImage {
    // Offsets into the file. terminator is the zero byte that closes the data, end is one past it,
    // and table equals data for an image without a local table.
    size_t control, descriptor, table, data, terminator, end;
};
struct LaidFile {
    Bytes file;
    std::vector<LaidImage> images;
};

LaidFile laid_animation()
{
    const Bytes table = {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0};
    // 300 times clear, a dot, a dot (the codes stay 3 bits), then the end code: 600 dots.
    std::vector<std::pair<int, int>> codes;
    // Clearing before every pair of dots stops the table from growing. 901 codes of 3 bits are
    // 2703 bits, or 338 bytes, which split into 255 and 83.
    for (int i = 0; i < 300; ++i)
        codes.insert(codes.end(), {{4, 3}, {1 + i % 3, 3}, {2, 3}});
    codes.push_back({5, 3});
    const Bytes data = lzw_data(2, codes);
    LaidFile l;
    Bytes& f = l.file;
    // The height 300 is stored as 44, 1, since 256 + 44 = 300; the screen is as large as each
    // image.
    f = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 44, 1, 0x81, 0, 0};
    f.insert(f.end(), table.begin(), table.end());
    for (int k = 0; k < 3; ++k) {
        LaidImage im{};
        im.control = f.size();
        f.insert(f.end(), {'!', 0xF9, 4, 0, 10, 0, 0, 0});
        im.descriptor = f.size();
        // 0x81 in the last byte announces the second image's local table of 4 entries; the others
        // use the global one.
        f.insert(f.end(), {',', 0, 0, 0, 0, 2, 0, 44, 1, uint8_t(k == 1 ? 0x81 : 0)});
        im.table = f.size();
        if (k == 1)
            f.insert(f.end(), table.begin(), table.end());
        im.data = f.size();
        f.insert(f.end(), data.begin(), data.end());
        im.terminator = f.size() - 1;
        im.end = f.size();
        l.images.push_back(im);
    }
    f.push_back(';');
    return l;
}

}  // namespace

TEST(GifDecode, AFileCutInsideABlockIsRefusedOneCutBetweenBlocksTaken)
{
    // A file cut inside its header, a table, an extension or an image's data is refused as
    // such, before any image is decoded, whatever images before it were whole; one that ends
    // behind a whole block (only the trailer missing, or cut between two images) holds the
    // images before it.
    const LaidFile l = laid_animation();
    // The cuts below count on this layout: the code size byte, 1 + 255 bytes, then 1 + 83 bytes
    // before the terminator.
    ASSERT_EQ(l.images[1].terminator - l.images[1].data, 1u + 256u + 84u);
    const LaidImage& second = l.images[1];
    const struct {
        const char* where;
        // How many bytes are kept, so a cut at an offset leaves out the byte at that offset.
        size_t size;
        int whole;  // the images before the cut
        bool taken;
    } cuts[] = {
        {"inside the logical screen", 10, 0, false},
        {"inside the global table", 13 + 5, 0, false},
        {"behind an extension's introducer", second.control + 1, 1, false},
        {"inside an extension", second.control + 5, 1, false},
        {"inside an image descriptor", second.descriptor + 5, 1, false},
        {"inside a local table", second.table + 7, 1, false},
        {"before an image's minimum code size", second.data, 1, false},
        {"inside an image's first sub-block", second.data + 100, 1, false},
        {"between an image's sub-blocks", second.data + 1 + 256, 1, false},
        {"before an image's terminator", second.terminator, 1, false},
        {"inside the last image's data", l.images[2].data + 300, 2, false},
        {"behind a whole image", second.end, 2, true},
        {"behind a whole extension", l.images[2].descriptor, 2, true},
        {"before the trailer", l.file.size() - 1, 3, true},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.where);
        const Bytes file(l.file.begin(), l.file.begin() + ptrdiff_t(c.size));
        ImageList list;
        const ImgStatus loaded = gif_load_bytes(list, file);
        GifFrames frames;
        const ImgStatus decoded = gif_decode_bytes(file, frames);
        // The decoding walk refuses a cut of its own as well, having handed over the images
        // before it.
        GifFrames head;
        int taken = 0;
        // The callback counts the images and returns a success status, so the walk goes on until
        // the file ends or fails.
        const ImgStatus each = gif_decode_each(file, head, [&taken](GifFrame&) {
            ++taken;
            return ImgStatus{};
        });
        // This holds for refused cuts as well: the walk has given out the whole images by the time
        // it meets the cut, while the two calls above leave nothing.
        EXPECT_EQ(taken, c.whole);
        if (c.taken) {
            EXPECT_TRUE(loaded) << loaded;
            EXPECT_EQ(list.count, c.whole);
            EXPECT_TRUE(decoded) << decoded;
            EXPECT_EQ(frames.count, c.whole);
            EXPECT_TRUE(each) << each;
            continue;
        }
        // All three readers must name the cut as TRUNCATED, wherever in a block it falls.
        EXPECT_EQ(loaded.error, ImgError::TRUNCATED);
        EXPECT_EQ(loaded.message(), "the file ends before the picture is complete");
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(decoded.error, ImgError::TRUNCATED);
        EXPECT_TRUE(frames.frames.empty());
        EXPECT_EQ(each.error, ImgError::TRUNCATED);
    }
}
