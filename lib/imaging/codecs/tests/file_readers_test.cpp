// The readers of a path: each reads the file and decodes it as the reader of the bytes does,
// into its picture, slot 1 of a list or its record, and leaves that empty when the file cannot
// be read.
#include <gtest/gtest.h>

#include <functional>

#include "gif_test_files.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/gif_decode.h"
#include "imaging/codecs/gif_load.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/codecs/png_read.h"
#include "imaging/codecs/png_write.h"
#include "imaging/codecs/tga.h"
#include "modbmp_test_support.h"
#include "png_test_files.h"

namespace {

using modbmp_test::Bytes;
using modbmp_test::put_file;
using modbmp_test::TempDir;

// A 3 x 2 picture of 32 bits (alpha, blue, green, red) whose pixel (2, 0) is clear.
Bytes bmp32_with_a_clear_pixel()
{
    DibImage d;
    // EXPECT_TRUE is used because ASSERT_TRUE needs a function that returns void; a failure is
    // recorded and the helper still returns its bytes.
    EXPECT_TRUE(dib_create(d, 3, 2, 32, nullptr));
    const uint8_t px[2][3][4] = {{{255, 1, 2, 3}, {255, 4, 5, 6}, {0, 7, 8, 9}},
                                 {{200, 10, 11, 12}, {128, 13, 14, 15}, {255, 16, 17, 18}}};
    // Each pixel goes in as one little-endian number with alpha in the low byte: {255, 1, 2, 3}
    // becomes 0x030201FF. px[0] is the row at y 0.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            dib_put_index(d, x, y, get_le32(px[y][x]));
    Bytes file;
    EXPECT_TRUE(bmp_encode(d, file));
    return file;
}

// 5 x 2 run-length grey, top row first: a run of 3 x 7, literal 200 9; a run of 5 x 200.
Bytes grey_targa()
{
    Bytes tga(18, 0);
    tga[2] = 11;
    tga[12] = 5;
    tga[14] = 2;
    tga[16] = 8;
    tga[17] = 0x20;
    // Bit 7 of a packet byte marks a run and the low seven bits hold the count less one: 0x82 is a
    // run of 3, 0x01 is 2 literal values, 0x84 is a run of 5. No packet crosses a row, as 3 + 2
    // fill the first and 5 the second.
    tga.insert(tga.end(), {0x82, 7, 0x01, 200, 9, 0x84, 200});
    return tga;
}

// Two colour pixels; the tRNS key makes the first (1, 2, 3) transparent.
Bytes keyed_png()
{
    // tRNS holds 16 bits per channel, high byte first, in the order red, green, blue; its values
    // must equal the first pixel's for that pixel to be keyed.
    return png_test::PngFile()
        .ihdr(2, 1, 8, 2)
        .chunk("tRNS", {0, 1, 0, 2, 0, 3})
        .idat(png_test::unfiltered({{1, 2, 3, 4, 5, 6}}))
        .iend()
        .bytes();
}

Bytes two_frame_gif()
{
    gif_test::File f;
    f.screen_width = 2;
    f.screen_height = 2;
    f.global = {{0, 0, 0}, {255, 255, 255}};
    // Ink 0 gives the indices 0 1 1 0 and ink 1 gives 1 1 1 1. The frames have to differ, since
    // the list test checks that slots 1 and 2 do not hold the same picture.
    for (uint8_t ink : {0, 1}) {
        gif_test::Frame fr;
        fr.width = 2;
        fr.height = 2;
        fr.indices = {ink, 1, 1, ink};
        fr.delay = 20;
        f.frames.push_back(fr);
    }
    return gif_test::write(f);
}

DibImage photo(int w, int h)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, 24, nullptr));
    // At 20 x 10 the largest values are 9 * 19 = 171 and 13 * 9 = 117, so nothing wraps; from x 29
    // on red would pass 255 and start again near 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, rgb_colorref(uint8_t(9 * x), uint8_t(13 * y), 77));
    return d;
}

// Fills a target before a read, so that a test can tell whether the reader replaced or emptied
// what was there.
DibImage one_pixel()
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, 1, 1, 8, nullptr));
    return d;
}

TEST(FileReaders, ListReadersFillSlotOneAsTheBytesReadersDo)
{
    TempDir dir;

    // BMP: the alpha step always runs, a clear pixel gives the list its key.
    const Bytes bmp = bmp32_with_a_clear_pixel();
    put_file(dir.file("a.bmp"), bmp);
    DibImage want;
    BmpKeyResult want_key;
    BmpReadOptions alpha;
    alpha.alpha_step = true;
    ASSERT_TRUE(bmp_decode(bmp, want, alpha, &want_key));
    // Without a clear pixel found here, the comparisons of the key below would prove nothing.
    ASSERT_EQ(want_key.transparent, 1);
    ImageList list;
    list.images[1] = one_pixel();
    ASSERT_TRUE(bmp_load(list, dir.file("a.bmp")));
    EXPECT_EQ(list.images[1].packed, want.packed);
    EXPECT_EQ(list.transparent, 1);
    EXPECT_EQ(list.key, want_key.key);
    // Pixel (2, 0) has alpha 0 in the file, so it must show the key colour and not its own 7, 8,
    // 9.
    EXPECT_EQ(dib_pixel(list.images[1], 2, 0), colorref_of(list.key));
    EXPECT_EQ(list.count, 0);  // the caller sets count and first
    EXPECT_EQ(list.first, 0);
    EXPECT_TRUE(list.images[0].empty());

    // PNG: slot 1 and the key from the tRNS chunk.
    put_file(dir.file("k.png"), keyed_png());
    ImageList png;
    png.images[1] = one_pixel();
    ASSERT_TRUE(png_load(png, dir.file("k.png")));
    EXPECT_EQ(png.transparent, 1);
    // BgrTriple runs blue, green, red, so the file's red 1, green 2, blue 3 appears reversed.
    EXPECT_EQ(png.key, (BgrTriple{3, 2, 1}));
    EXPECT_EQ(dib_pixel(png.images[1], 0, 0), colorref_of(png.key));
    EXPECT_EQ(dib_pixel(png.images[1], 1, 0), rgb_colorref(4, 5, 6));
    DibImage direct;
    int16_t transparent = 0;
    BgrTriple key;
    ASSERT_TRUE(png_read(direct, transparent, key, PngReadOptions{}, dir.file("k.png")));
    EXPECT_EQ(direct.packed, png.images[1].packed);
    EXPECT_EQ(transparent, 1);
    EXPECT_EQ(key, png.key);

    // Targa: an 8-bit picture is reduced to the colours it uses unless the program keeps the
    // full table.
    put_file(dir.file("g.tga"), grey_targa());
    ImageList tga;
    ASSERT_TRUE(tga_load(tga, dir.file("g.tga")));
    // The levels 7, 200 and 9 need more than the two entries of a 1-bit picture, so the next depth
    // is 4 bits, with a table cut to three entries.
    EXPECT_EQ(tga.images[1].bpp(), 4);  // three grey levels
    EXPECT_EQ(dib_table_entries(tga.images[1]), 3u);
    EXPECT_EQ(dib_pixel(tga.images[1], 3, 0), rgb_colorref(200, 200, 200));
    EXPECT_EQ(dib_pixel(tga.images[1], 2, 0), rgb_colorref(7, 7, 7));
    EXPECT_EQ(tga.transparent, 0);
    TgaReadOptions full_table;
    full_table.min_palette = false;
    // The same list is loaded again, so slot 1 now holds the 8-bit picture that the comparison
    // with tga_decode below needs.
    ASSERT_TRUE(tga_load(tga, dir.file("g.tga"), full_table));
    EXPECT_EQ(tga.images[1].bpp(), 8);
    EXPECT_EQ(dib_table_entries(tga.images[1]), 256u);
    DibImage decoded;
    // With default options tga_decode gives the unreduced picture: it has to match the full-table
    // load, not the 4-bit one.
    ASSERT_TRUE(tga_decode(decoded, transparent, key, TgaReadOptions{}, dir.file("g.tga")));
    EXPECT_EQ(decoded.packed, tga.images[1].packed);

    // GIF: the whole list, every frame.
    put_file(dir.file("m.gif"), two_frame_gif());
    ImageList gif;
    // Slot 9 lies beyond the two frames of the file, so it ends up empty only if the reader clears
    // the slots it does not fill.
    gif.images[9] = one_pixel();
    ASSERT_TRUE(gif_load(gif, dir.file("m.gif")));
    EXPECT_EQ(gif.first, 1);
    EXPECT_EQ(gif.count, 2);
    // The file's 20 hundredths of a second become 2 tenths in the list, while GifFrames below
    // keeps the 20. The list counts frames from 1, GifFrames from 0.
    EXPECT_EQ(gif.delay[1], 2);
    EXPECT_TRUE(gif.images[9].empty());  // emptied first
    EXPECT_NE(gif.images[1].packed, gif.images[2].packed);
    GifFrames frames;
    ASSERT_TRUE(gif_decode(dir.file("m.gif"), frames));
    EXPECT_EQ(frames.count, 2);
    EXPECT_EQ(frames.frames[0].delay, 20);
}

TEST(FileReaders, JpegGivesANewPicture)
{
    TempDir dir;
    Bytes file;
    ASSERT_TRUE(jpeg_encode(photo(20, 10), 90, file));
    put_file(dir.file("p.jpg"), file);
    DibImage want;
    // JPEG is lossy, so the reference is the decoded file and not the pixels of photo().
    ASSERT_TRUE(jpeg_decode(file, want));
    const std::optional<DibImage> read = jpeg_read(dir.file("p.jpg"));
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->bpp(), 24);
    EXPECT_EQ(read->packed, want.packed);
    DibImage loaded = one_pixel();
    ASSERT_TRUE(jpeg_load(loaded, dir.file("p.jpg")));
    EXPECT_EQ(loaded.packed, want.packed);

    // A file that is no JPEG: none, and the reason.
    put_file(dir.file("bad.jpg"), {1, 2, 3});
    ImgStatus why;
    EXPECT_FALSE(jpeg_read(dir.file("bad.jpg"), {}, &why).has_value());
    EXPECT_FALSE(why);
    // The three bytes were read without trouble, so the error must come from decoding them.
    EXPECT_NE(why.error, ImgError::READ);
    // The picture loaded above is still in place, so this also shows that a failed load empties
    // its target.
    EXPECT_FALSE(jpeg_load(loaded, dir.file("bad.jpg")));
    EXPECT_TRUE(loaded.empty());
}

TEST(FileReaders, UnreadableFilesLeaveNothing)
{
    // Each reader, its target filled beforehand; it reports whether the target is empty
    // afterwards.
    struct Reader {
        const char* name;
        // Takes a path, sets the flag to whether the target is empty afterwards and returns the
        // reader's status.
        std::function<ImgStatus(const std::string&, bool&)> read;
    };
    auto picture_reader = [](auto fn) {
        // fn is captured by value because the returned lambda outlives the call that made it.
        return [fn](const std::string& path, bool& empty) {
            DibImage d = one_pixel();
            ImgStatus s = fn(d, path);
            empty = d.empty();
            return s;
        };
    };
    auto list_reader = [](auto fn) {
        return [fn](const std::string& path, bool& empty) {
            ImageList l;
            l.images[1] = one_pixel();
            ImgStatus s = fn(l, path);
            empty = l.images[1].empty();
            return s;
        };
    };
    int16_t t = 0;
    BgrTriple k;
    const Reader readers[] = {
        {"bmp_load", list_reader([](ImageList& l, auto& p) { return bmp_load(l, p); })},
        {"png_load", list_reader([](ImageList& l, auto& p) { return png_load(l, p); })},
        {"tga_load", list_reader([](ImageList& l, auto& p) { return tga_load(l, p); })},
        {"gif_load",
         [](const std::string& path, bool& empty) {
             ImageList l;
             // first, count and slot 1 are set as if a file had been loaded, so that a count of 0
             // afterwards is the reader's doing.
             l.first = 1;
             l.count = 1;
             l.images[1] = one_pixel();
             ImgStatus s = gif_load(l, path);
             empty = l.images[1].empty() && l.count == 0;
             return s;
         }},
        {"tga_decode", picture_reader([&](DibImage& d, auto& p) {
             return tga_decode(d, t, k, TgaReadOptions{}, p);
         })},
        {"jpeg_load", picture_reader([](DibImage& d, auto& p) { return jpeg_load(d, p); })},
        {"gif_decode",
         [](const std::string& path, bool& empty) {
             GifFrames f;
             f.frames.resize(1);
             f.count = 1;
             ImgStatus s = gif_decode(path, f);
             empty = f.frames.empty() && f.count == 0;
             return s;
         }},
        {"jpeg_read",
         [](const std::string& path, bool& empty) {
             ImgStatus s;
             // jpeg_read has no target to empty; a missing result counts as empty.
             empty = !jpeg_read(path, {}, &s).has_value();
             return s;
         }},
    };
    TempDir dir;
    // A folder exists but holds no bytes to read, so it tests a different failure than a missing
    // path; both must report READ.
    std::filesystem::create_directory(dir.file("folder"));
    for (const Reader& r : readers)
        for (const std::string& path : {dir.file("missing"), dir.file("folder")}) {
            // Starts false, so a reader passes only if its wrapper has set the flag.
            bool empty = false;
            EXPECT_EQ(r.read(path, empty).error, ImgError::READ) << r.name << " " << path;
            EXPECT_TRUE(empty) << r.name << " " << path;
        }
    // png_read writes into its picture only on success.
    DibImage kept = one_pixel();
    EXPECT_EQ(png_read(kept, t, k, {}, dir.file("missing")).error, ImgError::READ);
    EXPECT_FALSE(kept.empty());
}

TEST(FileReaders, PngSaveIsPngWrite)
{
    TempDir dir;
    DibImage d;
    ASSERT_TRUE(dib_create(d, 4, 1, 24, nullptr));
    dib_set_pixel(d, 1, 0, rgb_colorref(0, 255, 0));
    const BgrTriple green{0, 255, 0};
    // trns 1 must come last: s.png then holds the file with the transparent key, which the load
    // after the loop expects.
    for (int trns : {0, 1}) {
        ASSERT_TRUE(png_save(d, dir.file("s.png"), &green, trns));
        ASSERT_TRUE(png_write(d, &green, trns, dir.file("w.png")));
        EXPECT_EQ(modbmp_test::file_bytes(dir.file("s.png")),
                  modbmp_test::file_bytes(dir.file("w.png")))
            << trns;
    }
    ImageList back;
    ASSERT_TRUE(png_load(back, dir.file("s.png")));
    EXPECT_EQ(back.transparent, 1);
    EXPECT_EQ(back.key, green);
    // Two ways to fail: a picture without pixels, and a path whose folder does not exist.
    EXPECT_FALSE(png_save(DibImage{}, dir.file("e.png"), nullptr, 0));
    EXPECT_FALSE(png_save(d, dir.file("no/such/dir.png"), nullptr, 0));
}

}  // namespace
