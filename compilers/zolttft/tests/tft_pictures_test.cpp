// The ZoltTFT compiler's picture resources on pictures made here: numbers and pages, file
// operands and patterns, the preparation's lines, border and pattern records, the dummies
// of DISABLEBIGIMAGES, PICTURE_W with the page-0 fallback, #UL and the animation chart.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "alloc_peak.h"
#include "frontend/overview_chart.h"
#include "hostile_lists.h"
#include "imaging/codecs/bmp.h"
#include "imaging/formats/g16_block.h"
#include "imaging/picture/byteio.h"
#include "platform/text_format.h"
#include "tft_support.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_resources.h"

namespace {

using Paint = std::function<ColorRef(int x, int y)>;

// A 24-bit BMP file of w x h painted dot by dot.
std::string bmp_file(int w, int h, const Paint& paint)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, 24, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, paint(x, y));
    std::vector<uint8_t> file;
    EXPECT_TRUE(bmp_encode(d, file));
    return std::string(file.begin(), file.end());
}

std::string plain_bmp(int w, int h, ColorRef colour = rgb_colorref(200, 30, 30))
{
    return bmp_file(w, h, [colour](int, int) { return colour; });
}

// Every dot a colour of its own (more colours than a palette holds).
std::string busy_bmp(int w, int h)
{
    return bmp_file(w, h, [](int x, int y) {
        return rgb_colorref(uint8_t(x * 7), uint8_t(y * 5), uint8_t(x + y));
    });
}

constexpr const char* HEAD = "ZoltTFT72-R <Pictures>\n";

// The stored bytes of resource number on page of kind (empty when there is none).
std::string stored(const TftRun& run, int kind, int number, int page, size_t size)
{
    const FlashImage& image = run.ctx->image;
    const int32_t at = image.resource_table[tft_resource_index(kind, number, page)];
    if (at < 0)
        return {};
    return std::string(image.second.begin() + at, image.second.begin() + at + long(size));
}

// The text with the run's folder written $WORK.
std::string worked(const std::string& text)
{
    return std::regex_replace(text, std::regex("/[^ <>]*/dms-golden-[A-Za-z0-9]+"), "$$WORK");
}

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

}  // namespace

TEST(TftPictures, NumbersPagesAndFileOperands)
{
    const std::map<std::string, std::string> files = {{"a.bmp", plain_bmp(20, 10)},
                                                      {"b.bmp", plain_bmp(30, 12)}};
    TftRun run = tft_compile(std::string(HEAD) +
                                 "PICTURE 3 <a.bmp>\n"
                                 "PICTURE 3 <b.bmp>\n"
                                 "PICTURE 3[1] <b.bmp>\n"
                                 "PICTURE 1 <a.bmp> <b.bmp>\n"
                                 "PICTURE <a.bmp>\n"
                                 "PICTURE 4 <missing.bmp>\n"
                                 "MACRO 1\n"
                                 "#AS PICTURE_W(3)\n#AS PICTURE_H(3,1)\n#AS PICTURE_W(3,2)\n",
                             files);
    EXPECT_EQ(run.ctx->error_count, 4) << run.console;
    EXPECT_NE(run.log.find("Picturenumber 3 already exists !"), std::string::npos);
    EXPECT_NE(run.log.find("too much files (max 1)!"), std::string::npos);
    EXPECT_NE(run.log.find("no Picturenumber !"), std::string::npos);
    EXPECT_NE(run.log.find("cannot load Picture <"), std::string::npos);
    EXPECT_NE(worked(run.console).find("Import Picture <$WORK/a.bmp>\r\n"), std::string::npos);
    EXPECT_NE(run.console.find("               size: 20x10 dots, colordepth: "), std::string::npos);
    // Pictures 3 on pages 0 and 1; page 2 has none and falls back to page 0.
    EXPECT_EQ(stored(run, TFT_RES_PICTURES, 3, 0, 3), "\x1BUL");
    EXPECT_EQ(stored(run, TFT_RES_PICTURES, 3, 1, 3), "\x1BUL");
    EXPECT_EQ(stored(run, TFT_RES_PICTURES, 1, 0, 3), "");
    EXPECT_EQ(run.ctx->resources.kind_count[TFT_RES_PICTURES], 2);
    const std::vector<uint8_t>& image = run.ctx->image.bytes;
    for (int value : {20, 12, 20}) {
        const std::string as = std::string("\x1B"
                                           "AS") +
                               char(value);
        EXPECT_NE(std::search(image.begin(), image.end(), as.begin(), as.end()), image.end())
            << value;
    }
}

TEST(TftPictures, RunLengthBitmapsCutShortAreNotStored)
{
    // A 32767 x 2048 RLE8 bitmap holding two bytes of codes: the picture is not complete,
    // so it is reported and nothing is stored.
    std::string f(14 + 40 + 4, '\0');
    f += std::string("\xFF\x01", 2);
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + size_t(i)] = char(v >> (8 * i));
    };
    f[0] = 'B';
    f[1] = 'M';
    put32(2, uint32_t(f.size()));
    put32(10, 14 + 40 + 4);
    put32(14, 40);
    put32(18, 32767);
    put32(22, 2048);
    f[26] = 1;
    f[28] = 8;
    put32(30, 1);  // RLE8
    put32(46, 1);
    TftRun run = tft_compile(std::string(HEAD) + "PICTURE 1 <cut.bmp>\n", {{"cut.bmp", f}});
    EXPECT_EQ(run.ctx->error_count, 1) << run.console;
    EXPECT_NE(run.log.find("cannot load Picture <"), std::string::npos);
    EXPECT_NE(run.exit, 0);
}

TEST(TftPictures, AnimationFramesFromAPattern)
{
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 12; ++i)
        files[text_format("x%02d.bmp", i)] = plain_bmp(16, 8, rgb_colorref(uint8_t(20 * i), 0, 0));
    files["y1.bmp"] = plain_bmp(16, 8);
    TftRun run =
        tft_compile(std::string(HEAD) + "ANIMATION 1 <x??.bmp>\nANIMATION 2 <y?.bmp>\n", files);
    EXPECT_EQ(run.ctx->error_count, 1) << run.console;
    EXPECT_NE(run.log.find("an animation is only possible with 2 or more pictures !"),
              std::string::npos);
    EXPECT_NE(worked(run.console)
                  .find("Import Animation <$WORK/x01.bmp>\r\n"
                        "                 <$WORK/x02.bmp>\r\n"),
              std::string::npos);
    EXPECT_NE(run.console.find("                 image number: 1..12, size: 16x8 dots"),
              std::string::npos)
        << run.console;
    const std::string head = stored(run, TFT_RES_ANIMATIONS, 1, 0, 18);
    ASSERT_EQ(head.size(), 18u);
    EXPECT_EQ(uint8_t(head[16]), 1);
    EXPECT_EQ(uint8_t(head[17]), 12);
    EXPECT_EQ(uint8_t(head[11]), 0);

    // With COMPRESS the frames after the first are differences, which the key byte says.
    TftRun compressed =
        tft_compile(std::string(HEAD) + "COMPRESS 1\nANIMATION 1 <x??.bmp>\n", files);
    EXPECT_EQ(compressed.ctx->error_count, 0) << compressed.console;
    EXPECT_EQ(uint8_t(stored(compressed, TFT_RES_ANIMATIONS, 1, 0, 12)[11]), 2);
}

TEST(TftPictures, AnAnimationReleasesItsFramesInTheOrderItMadeThem)
{
    // 60 frames of thousands of colours, taken to 16 bits together: released the other way
    // round from their making, every frame at the end of the heap went back to the system on
    // its own, a system call and a flush of the address cache for each.
    constexpr int FRAMES = 60;
    std::map<std::string, std::string> files;
    for (int n = 1; n <= FRAMES; ++n)
        files[text_format("f%03d.bmp", n)] = bmp_file(100, 150, [n](int x, int y) {
            return rgb_colorref(uint8_t(x + y + 7 * n), uint8_t(y + 3 * n), uint8_t(2 * x + n));
        });
    TftRun run;
    const size_t backwards = alloc_releases_backwards(100 * 150 * 2, [&] {
        run = tft_compile(std::string(HEAD) + "ANIMATION 1 <f???.bmp>\n", files);
    });
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_NE(run.console.find("image number: 1..60, size: 100x150 dots, colordepth: 16-bit"),
              std::string::npos)
        << run.console;
    EXPECT_LT(backwards, size_t(FRAMES / 6)) << backwards;
}

TEST(TftPictures, CompressedAnimationOfFramesHigherThanOnePictureTogether)
{
    // f001.bmp .. f130.bmp: 8 x 255 dots of grey (RGB565 colours, as the block stores them),
    // frame n with a red dot at (n % 8, n): 33 150 rows together.
    std::map<std::string, std::string> files;
    for (int n = 1; n <= 130; ++n)
        files[text_format("f%03d.bmp", n)] = bmp_file(8, 255, [n](int x, int y) {
            return x == n % 8 && y == n ? rgb_colorref(255, 0, 0) : rgb_colorref(132, 130, 132);
        });
    TftRun run = tft_compile(std::string(HEAD) + "COMPRESS 1\nEXPORTOVERVIEW 2\n"
                                                 "ANIMATION 1 <f???.bmp>\n",
                             files);
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_NE(run.console.find("                 image number: 1..130, size: 8x255 dots"),
              std::string::npos)
        << run.console;
    EXPECT_EQ(run.files.count("Animation1_f130_bmp_1-130.bmp"), 1u);
    ImageList frames;
    ASSERT_TRUE(g16_read_bytes(frames, tft_resource_lookup(*run.ctx, TFT_RES_ANIMATIONS, 1, 0)));
    ASSERT_EQ(frames.count, 130);
    ASSERT_TRUE(frames.transparent);
    // Every frame after the first keeps only what changes on the screen: its own dot, and
    // the last frame's dot turning grey again.
    const ColorRef key = colorref_of(frames.key);
    for (int n = 2; n <= 130; ++n) {
        const DibImage& f = frames.images[size_t(n)];
        int changed = 0;
        for (int y = 0; y < f.height(); ++y)
            for (int x = 0; x < f.width(); ++x)
                changed += dib_pixel(f, x, y) != key;
        EXPECT_EQ(changed, 2) << n;
        EXPECT_EQ(dib_pixel(f, n % 8, n), rgb_colorref(255, 0, 0)) << n;
        EXPECT_EQ(dib_pixel(f, (n - 1) % 8, n - 1), rgb_colorref(132, 130, 132)) << n;
    }
}

TEST(TftPictures, AnimationOfManyFilesEachWithItsOwnPalette)
{
    // 255 run-length bitmaps of 62 bytes, each of one colour from a table of its own: their
    // colours are gathered file by file and each frame is made once, so the work grows with
    // the frames, not with their square.
    std::map<std::string, std::string> files;
    for (int n = 1; n <= 255; ++n) {
        const std::vector<uint8_t> f = hostile_lists::empty_rle8_bmp(256, n);
        files[text_format("f%03d.bmp", n)] = std::string(f.begin(), f.end());
    }
    TftRun run = tft_compile(std::string(HEAD) + "ANIMATION 1 <f???.bmp>\n", files);
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_NE(run.console.find("image number: 1..255, size: 256x256 dots, colordepth: 8-bit"),
              std::string::npos)
        << run.console;
    ImageList frames;
    ASSERT_TRUE(g16_read_bytes(frames, tft_resource_lookup(*run.ctx, TFT_RES_ANIMATIONS, 1, 0)));
    ASSERT_EQ(frames.count, 255);
    for (int n : {1, 128, 255})
        EXPECT_EQ(
            dib_pixel(frames.images[size_t(n)], 100, 100),
            colorref_of(rgb565_expand(rgb565_pack(BgrTriple{uint8_t(n), uint8_t(255 - n), 7}))))
            << n;
}

TEST(TftPictures, PictureListsBeyondTheBoundAreRefusedFromTheirHeaders)
{
    // A 1 MiB block whose 255 entries of 8192 x 8192 dots share their data: refused from its
    // entries, by what they hold. A bitmap of 2056 x 2056 dots before a block of 255 frames of
    // 2048 x 2048 dots at 1 bit: little memory, but more dots laid out as wide as the widest
    // than the list operations go through.
    const std::vector<uint8_t> shared = hostile_lists::shared_data_g16(255, 8192);
    const std::vector<uint8_t> full = hostile_lists::shared_data_g16(255, 2048, 1);
    const std::vector<uint8_t> wide = hostile_lists::empty_rle8_bmp(2056, 1);
    const std::map<std::string, std::string> files = {
        {"shared.g16", std::string(shared.begin(), shared.end())},
        {"full.g16", std::string(full.begin(), full.end())},
        {"wide.bmp", std::string(wide.begin(), wide.end())}};
    TftRun run = tft_compile(std::string(HEAD) + "ANIMATION 1 <shared.g16>\n"
                                                 "ANIMATION 3 <wide.bmp> <full.g16>\n",
                             files);
    EXPECT_EQ(run.ctx->error_count, 2) << run.log;
    const std::string log = worked(run.log);
    const std::string too_large = " (the picture is larger than allowed: ";
    for (const std::string& line :
         {"cannot load Animation <$WORK/shared.g16>" + too_large +
              "255 images hold 16321 MiB, more than a picture list takes; a list holds 1024 MiB at "
              "most) !",
          "cannot load Animation <$WORK/full.g16>" + too_large +
              "256 images, 2056 x 524296 dots one above the other, more than a picture list "
              "takes) !"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(TftPictures, FilesAreCheckedAgainstTheRoomTheDirectiveLeavesBeforeTheirPicturesAreMade)
{
    // One picture of 8192 x 8192 dots at 8 bits (64 MiB), then a GIF of fifteen frames of that
    // screen (960 MiB composed, within a list's memory on its own, not beside it), or a block
    // of sixteen such pictures (beyond it on their own, whatever came before): refused from the
    // GIF's image descriptors and the block's entries before any of their pictures is made. No
    // block of a picture's size (8 MiB) is asked for beyond those of the first files.
    const std::vector<uint8_t> one = hostile_lists::shared_data_g16(1, 8192);
    const std::vector<uint8_t> one1 = hostile_lists::shared_data_g16(1, 8192, 1);
    const std::vector<uint8_t> sixteen = hostile_lists::shared_data_g16(16, 8192);
    const std::vector<uint8_t> gif15 = hostile_lists::gif_frames(8192, 8192, 15);
    const std::map<std::string, std::string> files = {
        {"one.g16", std::string(one.begin(), one.end())},
        {"one1.g16", std::string(one1.begin(), one1.end())},
        {"sixteen.g16", std::string(sixteen.begin(), sixteen.end())},
        {"fifteen.gif", std::string(gif15.begin(), gif15.end())}};
    TftRun run;
    const size_t pictures = alloc_blocks_of_at_least(8192 * 8192 / 8, [&] {
        run = tft_compile(std::string(HEAD) + "ANIMATION 1 <one.g16> <fifteen.gif>\n"
                                              "ANIMATION 2 <one1.g16> <sixteen.g16>\n",
                          files);
    });
    EXPECT_EQ(run.ctx->error_count, 2) << run.log;
    const std::string log = worked(run.log);
    const std::string over = ", more than a picture list takes; a list holds 1024 MiB at most) !";
    for (const std::string& line :
         {"cannot load Animation <$WORK/fifteen.gif> (the picture is larger than allowed: 15 "
          "frames on a screen of 8192 x 8192 dots hold 961 MiB beside the 65 MiB before them" +
              over,
          "cannot load Animation <$WORK/sixteen.g16> (the picture is larger than allowed: 16 "
          "images hold 1025 MiB beside the 9 MiB before them" +
              over})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    EXPECT_LE(pictures, 2u);
}

TEST(TftPictures, AFileOfMorePicturesThanTheDirectiveTakesIsRefusedFromItsHeader)
{
    // Sixteen frames of 8192 x 8192 dots for a PICTURE, a BUTTON and a #UL: counted from the
    // image descriptors and refused with the directive's own words before a frame is decoded
    // (a frame is a block of 32 MiB).
    const std::vector<uint8_t> gif = hostile_lists::gif_frames(8192, 8192, 16);
    const std::vector<uint8_t> three = hostile_lists::shared_data_g16(3, 64);
    TftRun run;
    const size_t largest = alloc_largest_block([&] {
        run = tft_compile(std::string(HEAD) + "PICTURE 1 <many.gif>\n"
                                              "BUTTON 1 <many.gif>\n"
                                              "BUTTON 2 <a.bmp> <three.g16>\n"
                                              "MACRO 1\n"
                                              "#UL 1,2 <many.gif>\n",
                          {{"many.gif", std::string(gif.begin(), gif.end())},
                           {"three.g16", std::string(three.begin(), three.end())},
                           {"a.bmp", plain_bmp(64, 64)}});
    });
    EXPECT_EQ(run.ctx->error_count, 4) << run.log;
    for (const char* line :
         {"too much images in file (max 1)!", "too much images in file (max 2)!",
          "too much files (max 2)!", "it is only possible to load single Bitmaps !"})
        EXPECT_EQ(count_of(run.log, line), 1u) << line << "\n" << run.log;
    EXPECT_LT(largest, size_t(8) << 20);
}

TEST(TftPictures, EveryRefusedFileSaysWhy)
{
    // The reader's reason stands behind the file's name: an image of no dots, a file that
    // cannot be read, a type no reader takes, a GIF without images, a bitmap cut short, and
    // 16 frames of 8192 x 8192 dots cut inside the fourth frame's data (the three before it
    // whole).
    auto bytes = [](std::initializer_list<int> b) {
        std::string out;
        for (int v : b)
            out += char(v);
        return out;
    };
    // A screen of 4 x 4 dots with two colours; an image of 2 x 2 dots, then one of none.
    const std::string head = "GIF89a" + bytes({4, 0, 4, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255});
    const std::string image = bytes({',', 0, 0, 0, 0, 2, 0, 2, 0, 0, 2, 2, 0x44, 0x01, 0});
    const std::string no_dots = bytes({',', 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0x44, 0x01, 0});
    const std::string zero = head + image + no_dots + ";";
    const std::string empty = head + ";";
    std::string cut = plain_bmp(8, 8);
    cut.resize(cut.size() - 10);
    cut[2] = char(cut.size());
    const std::vector<uint8_t> cut_gif = hostile_lists::gif_frames_cut(8192, 8192, 16, 3);
    TftRun run = tft_compile(std::string(HEAD) + "ANIMATION 1 <zero.gif>\n"
                                                 "ANIMATION 2 <none.gif>\n"
                                                 "PICTURE 3 <a.xyz>\n"
                                                 "PICTURE 4 <empty.gif>\n"
                                                 "ANIMATION 5 <a.bmp> <cut.bmp>\n"
                                                 "ANIMATION 6 <cut.gif>\n",
                             {{"zero.gif", zero},
                              {"empty.gif", empty},
                              {"a.xyz", "x"},
                              {"a.bmp", plain_bmp(8, 8)},
                              {"cut.bmp", cut},
                              {"cut.gif", std::string(cut_gif.begin(), cut_gif.end())}});
    EXPECT_EQ(run.ctx->error_count, 6) << run.log;
    const std::string log = worked(run.log);
    for (const char* line :
         {"cannot load Animation <$WORK/zero.gif> (the header holds values the format does not "
          "allow: image 2 is 0 x 0 dots) !",
          "cannot load Animation <$WORK/none.gif> (cannot read the file) !",
          "cannot load Picture <$WORK/a.xyz> (unknown picture file type: .XYZ) !",
          "cannot load Picture <$WORK/empty.gif> (no picture: the file holds no picture) !",
          "cannot load Animation <$WORK/cut.bmp> (the file ends before the picture is complete) "
          "!",
          "cannot load Animation <$WORK/cut.gif> (the file ends before the picture is complete) "
          "!"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST(TftPictures, AnimationFromAGifOfManyLargeFramesIsCompiledWhole)
{
    // 200 frames of 1024 x 768 dots in 5.5 KB, 157 million dots together: within the bound
    // of a directive's pictures, every frame is taken (fitted to the module's 800 x 480).
    const std::vector<uint8_t> gif = hostile_lists::gif_frames(1024, 768, 200);
    TftRun run = tft_compile(std::string(HEAD) + "ANIMATION 1 <anim.gif>\n",
                             {{"anim.gif", std::string(gif.begin(), gif.end())}});
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_NE(run.console.find("                 image number: 1..200, size: 640x480 dots"),
              std::string::npos)
        << run.console;
}

TEST(TftPictures, BorderAndPatternRecords)
{
    // Nine tiles of nine colours: tile k's dots all hold the palette index of colour k.
    const Paint tiles = [](int x, int y) {
        const int k = (y / 8) * 3 + x / 8;
        return rgb_colorref(uint8_t(25 * k), uint8_t(255 - 25 * k), 40);
    };
    const std::map<std::string, std::string> files = {
        {"t.bmp", bmp_file(24, 24, tiles)}, {"u.bmp", plain_bmp(24, 24)},
        {"tall.bmp", plain_bmp(24, 25)},    {"p.bmp", plain_bmp(8, 8)},
        {"big.bmp", plain_bmp(16, 16)},     {"busy.bmp", busy_bmp(24, 24)},
    };
    TftRun run = tft_compile(std::string(HEAD) + "BORDER 2 <t.bmp> <u.bmp>\n"
                                                 "BORDER 0 <t.bmp>\n"
                                                 "BORDER 3 <tall.bmp>\n"
                                                 "PATTERN 5 <big.bmp>\n"
                                                 "PATTERN 6 <p.bmp>\n"
                                                 "BORDER 4 <busy.bmp>\n",
                             files);
    EXPECT_EQ(run.ctx->error_count, 4) << run.console;
    // A count byte of 0 would drop the palette: 256 colours are refused.
    EXPECT_NE(run.log.find("too many colors (max 255) !"), std::string::npos);
    EXPECT_NE(run.log.find("Bordernumber 0 is wrong, (allowed: 1..255) !"), std::string::npos);
    EXPECT_NE(run.log.find("only 24x24 Border are supported !"), std::string::npos);
    EXPECT_NE(run.log.find("only 8x8 pattern are supported !"), std::string::npos);

    const std::string head = stored(run, TFT_RES_BORDER, 2, 0, 4);
    ASSERT_EQ(head.size(), 4u);
    EXPECT_EQ(head[0], 2);  // two pictures
    const size_t colours = uint8_t(head[1]);
    EXPECT_EQ(colours, 10u);  // nine tile colours and the second picture's
    const size_t size = 4 + 2 * colours + 1152;
    EXPECT_EQ(run.ctx->resources.kind_bytes[TFT_RES_BORDER], int32_t(size));
    const std::string record = stored(run, TFT_RES_BORDER, 2, 0, size);
    const std::string first = record.substr(4 + 2 * colours, 576);
    for (int k = 0; k < 9; ++k) {
        const std::string tile = first.substr(size_t(64 * k), 64);
        EXPECT_EQ(tile, std::string(64, tile[0])) << k;
        EXPECT_EQ(count_of(first, std::string(64, tile[0])), 1u) << k;
    }
    const std::string second = record.substr(4 + 2 * colours + 576);
    EXPECT_EQ(second, std::string(576, second[0]));

    const std::string pattern = stored(run, TFT_RES_PATTERN, 6, 0, 3 + 2 + 64);
    ASSERT_FALSE(pattern.empty());
    EXPECT_EQ(pattern[0], 1);  // one colour
    EXPECT_EQ(run.ctx->resources.kind_bytes[TFT_RES_PATTERN], 3 + 2 + 64);
}

TEST(TftPictures, BorderGoesBeforeTheResize)
{
    // A 50-dot white frame around 500 x 200 dots of colour.
    const Paint framed = [](int x, int y) {
        return x < 50 || y < 50 || x >= 550 || y >= 250 ? rgb_colorref(255, 255, 255)
                                                        : rgb_colorref(10, 90, 200);
    };
    TftRun run = tft_compile(std::string(HEAD) + "MAXSIZE 480,480\nREMOVEBORDER 2\n"
                                                 "PICTURE 1 <f.bmp>\n",
                             {{"f.bmp", bmp_file(600, 300, framed)}});
    EXPECT_EQ(run.ctx->error_count, 0) << run.console;
    EXPECT_NE(run.console.find("               remove border 600x300 -> 500x200\r\n"
                               "               resize 500x200 -> 480x192\r\n"
                               "               change colordepth 24-bit -> 16-bit with "
                               "dithering\r\n"
                               "               size: 480x192 dots"),
              std::string::npos)
        << run.console;
}

TEST(TftPictures, BigImagesBecomeDummiesAboveTheLimitOnly)
{
    // 100 x 100 dots of 105 colours that RGB565 holds, no run-length coding: 22 + 2 * 105 + 8
    // + 10000 bytes.
    const std::string exact = bmp_file(100, 100, [](int x, int y) {
        const int c = (y * 100 + x) % 105;
        return rgb_colorref(uint8_t(8 * (c % 32)), uint8_t(4 * (c / 32)), 0);
    });
    struct Case {
        int kb;
        bool replaced;
    };
    for (const Case c : {Case{10, false}, Case{9, true}}) {
        TftRun run =
            tft_compile(std::string(HEAD) + "DORLE 0\nDITHERING 0\n" +
                            text_format("DISABLEBIGIMAGES %d\n", c.kb) + "PICTURE 3 <p.bmp>\n",
                        {{"p.bmp", exact}});
        EXPECT_EQ(run.ctx->error_count, 0) << run.console;
        EXPECT_NE(run.console.find("size: 100x100 dots, colordepth: 8-bit, 10240 bytes\r\n"),
                  std::string::npos)
            << run.console;
        const size_t line = run.console.find("               Picture > 9kB, replace with a "
                                             "small dummy image, ");
        EXPECT_EQ(line != std::string::npos, c.replaced) << run.console;
        const int32_t stored_bytes = run.ctx->resources.kind_bytes[TFT_RES_PICTURES];
        if (c.replaced)
            EXPECT_NE(run.console.find(text_format("image, %d bytes\r\n", stored_bytes)),
                      std::string::npos);
        else
            EXPECT_EQ(stored_bytes, 10240);
    }
}

TEST(TftPictures, PictureCommandsCarryTheirBlock)
{
    const std::map<std::string, std::string> files = {{"a.bmp", plain_bmp(20, 10)},
                                                      {"two.bmp", busy_bmp(4, 4)}};
    TftRun run = tft_compile(std::string(HEAD) + "MACRO 1\n"
                                                 "#UL 1,2 <a.bmp>\n"
                                                 "#CL 300,4 <a.bmp>\n"
                                                 "#UL 1,2\n"
                                                 "#CL 1,2\n"
                                                 "#UL 1,2 <none.bmp>\n",
                             files);
    EXPECT_EQ(run.ctx->error_count, 4) << run.console;
    EXPECT_EQ(count_of(run.log, "Cannot found a Filename !"), 2u);
    EXPECT_EQ(count_of(run.log, "wrong number of parameters"), 1u);  // CL only
    EXPECT_NE(worked(run.log).find("cannot load picture <$WORK/none.bmp> (cannot read the file) !"),
              std::string::npos);
    const std::vector<uint8_t>& image = run.ctx->image.bytes;
    const std::string ul = std::string("\x1BUL\x01\x00\x02\x00\x1BUL", 10);
    const std::string cl = std::string("\x1B"
                                       "CL\x2C\x01\x04\x00\x1BUL",
                                       10);
    EXPECT_NE(std::search(image.begin(), image.end(), ul.begin(), ul.end()), image.end());
    EXPECT_NE(std::search(image.begin(), image.end(), cl.begin(), cl.end()), image.end());
}

TEST(TftPictures, AnimationChartHasTenColumnsAndThreeRows)
{
    std::map<std::string, std::string> files;
    for (int i = 1; i <= 25; ++i)
        files[text_format("f%02d.bmp", i)] = bmp_file(100, 60, [i](int x, int y) {
            const int band = x < 4 * i ? 0 : y < 30 ? 1 : 2;
            return rgb_colorref(uint8_t(120 * band), uint8_t(200 - 90 * band), uint8_t(60 * i));
        });
    TftRun run =
        tft_compile(std::string(HEAD) + "EXPORTOVERVIEW 2\nANIMATION 1 <f??.bmp>\n", files);
    EXPECT_EQ(run.ctx->error_count, 0) << run.console;
    const std::string name = "Animation1_f25_bmp_1-25.bmp";
    ASSERT_TRUE(run.files.count(name)) << run.console;
    EXPECT_NE(run.console.find("Export Overview <" + name + ">\r\n\r\n"), std::string::npos)
        << run.console;
    const OverviewGeometry g = overview_geometry(1, 25, 100, 60, 10);
    EXPECT_EQ(g.scale, 100);
    EXPECT_EQ(g.rows, 3);
    EXPECT_EQ(g.columns, 10);
    const std::string& bmp = run.files[name];
    const auto* b = reinterpret_cast<const uint8_t*>(bmp.data());
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_GT(int32_t(get_le32(b + 18)), 10 * g.cell_width);
    EXPECT_GT(int32_t(get_le32(b + 22)), 3 * g.cell_height);
    EXPECT_GT(get_le16(b + 28), 1);  // a colour chart
}
