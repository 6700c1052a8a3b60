// Small hostile files that declare huge pictures: each is refused (or read) with memory near
// the picture's own size at the most, measured by the counting operator new of this test
// program (counted_memory.h).
#include <gtest/gtest.h>

#include <jpeglib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include "counted_memory.h"
#include "gif_test_files.h"
#include "hostile_lists.h"
#include "imaging/formats/bh7_command.h"
#include "imaging/formats/g16_block.h"
#include "imaging/codecs/bmp.h"
#include "imaging/codecs/gif_load.h"
#include "imaging/formats/imgfile.h"
#include "imaging/picture/imglist_ops.h"
#include "imaging/picture/list_merge.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/codecs/png_write.h"
#include "imaging/picture/resize.h"
#include "imaging/codecs/tga.h"
#include "modbmp_test_support.h"

using namespace counted_memory;

namespace {

using Bytes = std::vector<uint8_t>;

// A Targa header of a w x h picture of `depth` bits (type 2 or 10), followed by `data`.
Bytes tga_file(int type, int depth, int w, int h, const Bytes& data)
{
    Bytes f(18, 0);
    f[2] = uint8_t(type);
    put_le16(&f[12], uint32_t(w));
    put_le16(&f[14], uint32_t(h));
    f[16] = uint8_t(depth);
    f.insert(f.end(), data.begin(), data.end());
    return f;
}

// A w x h JPEG written by libjpeg itself: colour (3 components), or CMYK (4), progressive or
// not.
Bytes jpeg_file(int w, int h, int components, bool progressive)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buf, &size);
    cinfo.image_width = JDIMENSION(w);
    cinfo.image_height = JDIMENSION(h);
    cinfo.input_components = components;
    cinfo.in_color_space = components == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(size_t(w) * size_t(components));
    while (cinfo.next_scanline < cinfo.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = uint8_t((i * 7 + cinfo.next_scanline * 3) & 0xFF);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buf, buf + size);
    std::free(buf);
    return out;
}

// Sets the frame header's height and width (behind an SOF0 or SOF2 marker).
void declare_size(Bytes& file, int w, int h)
{
    for (size_t i = 0; i + 9 < file.size(); ++i)
        if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
            file[i + 5] = uint8_t(h >> 8);
            file[i + 6] = uint8_t(h);
            file[i + 7] = uint8_t(w >> 8);
            file[i + 8] = uint8_t(w);
            return;
        }
    ADD_FAILURE() << "no frame header";
}

}  // namespace

TEST(HostileFiles, ShortTargaFilesAreRefusedBeforeThePictureIsMade)
{
    const struct {
        const char* name;
        int type;
        int depth;
    } cases[] = {{"plain 32-bit", 2, 32}, {"run-length 32-bit", 10, 32}, {"plain 24-bit", 2, 24}};
    for (const auto& c : cases) {
        const Bytes file = tga_file(c.type, c.depth, 8192, 8192, Bytes(1000, 0x7F));
        Budget budget(MiB);
        DibImage dib;
        int16_t transparent = 0;
        BgrTriple key;
        const ImgStatus s = tga_decode_bytes(file, dib, transparent, key);
        EXPECT_EQ(s.error, ImgError::TRUNCATED) << c.name;
        EXPECT_LT(budget.used_at_peak(), MiB) << c.name;
    }
    // The least run-length data that can hold the picture still reads: one packet per 128
    // pixels.
    Bytes packets;
    for (int i = 0; i < 2; ++i)
        packets.insert(packets.end(), {0xFF, 1, 2, 3, 4});
    DibImage dib;
    int16_t transparent = 0;
    BgrTriple key;
    EXPECT_TRUE(tga_decode_bytes(tga_file(10, 32, 16, 16, packets), dib, transparent, key));
}

TEST(HostileFiles, JpegFilesTooShortOrDamagedAreRefusedBeforeThePicture)
{
    struct Case {
        const char* name;
        Bytes file;
    };
    std::vector<Case> cases;
    for (const int components : {3, 4})
        for (const bool progressive : {false, true}) {
            Bytes f = jpeg_file(64, 64, components, progressive);
            declare_size(f, 8192, 8192);
            cases.push_back({progressive ? "progressive, declaring 8192 x 8192"
                                         : "baseline, declaring 8192 x 8192",
                             f});
        }
    // Long enough for its size, cut short in the middle: the damage ends a progressive read
    // before the picture is made.
    const Bytes whole = jpeg_file(256, 256, 3, true);
    cases.push_back({"progressive, cut short", Bytes(whole.begin(), whole.begin() + 2000)});
    for (const Case& c : cases) {
        Budget budget(64 * 1024);  // far below the smallest picture (256 x 256 x 3 bytes)
        DibImage dib;
        const ImgStatus s = jpeg_decode(c.file, dib);
        EXPECT_FALSE(s) << c.name;
        EXPECT_NE(s.error, ImgError::NO_MEMORY) << c.name << ": " << s;
        EXPECT_TRUE(dib.empty()) << c.name;
    }
    DibImage dib;
    EXPECT_TRUE(jpeg_decode(whole, dib));
}

TEST(HostileFiles, GifAnimationHoldsOneIndexedCopyBesideItsCanvases)
{
    // Two one-pixel frames on a large screen: the canvases are the pictures' own size.
    gif_test::File f;
    f.screen_width = 2048;
    f.screen_height = 1024;
    f.global = {{0, 0, 0}, {255, 255, 255}};
    for (uint8_t i = 0; i < 2; ++i) {
        gif_test::Frame fr;
        fr.width = fr.height = 1;
        fr.indices = {i};
        f.frames.push_back(fr);
    }
    const Bytes file = gif_test::write(f);
    const size_t pixels = 2048 * 1024;
    {
        Budget budget;
        ImageList list;
        ASSERT_TRUE(gif_load_bytes(list, file));
        EXPECT_EQ(list.count, 2);
        EXPECT_EQ(list.images[2].bpp(), 1);
        EXPECT_LT(budget.used_at_peak(), 2 * 3 * pixels + pixels + MiB);
    }
    // The screen counts against the caller's limits.
    GifReadOptions small;
    small.limits.max_width = 1024;
    ImageList list;
    EXPECT_EQ(gif_load_bytes(list, file, small).error, ImgError::TOO_LARGE);
}

namespace {

// An RLE8 bitmap of w x h with one table entry and the given codes.
Bytes rle8_bmp(int w, int h, const Bytes& codes)
{
    Bytes f(14 + 40 + 4, 0);
    f[0] = 'B';
    f[1] = 'M';
    f.insert(f.end(), codes.begin(), codes.end());
    put_le32(&f[2], uint32_t(f.size()));
    put_le32(&f[10], 14 + 40 + 4);
    put_le32(&f[14], 40);
    put_le32(&f[18], uint32_t(w));
    put_le32(&f[22], uint32_t(h));
    put_le16(&f[26], 1);
    put_le16(&f[28], 8);
    put_le32(&f[30], DIB_BI_RLE8);
    put_le32(&f[46], 1);
    return f;
}

}  // namespace

TEST(HostileFiles, GifAnimationHoldsItsCanvasesOnlyWhileTheyAreNeeded)
{
    // 16 frames, each with a table of 256 colours of its own: the canvases hold two bytes a
    // dot, the pictures three. Each canvas goes as its picture is made, so the pictures are
    // not held beside all the canvases.
    gif_test::File f;
    f.screen_width = 256;
    f.screen_height = 128;
    for (int k = 0; k < 16; ++k) {
        gif_test::Frame fr;
        fr.width = 256;
        fr.height = 128;
        for (int i = 0; i < 256; ++i)
            fr.local.push_back({uint8_t(i), uint8_t(16 * k), uint8_t(255 - i)});
        for (int i = 0; i < 256 * 128; ++i)
            fr.indices.push_back(uint8_t(i + i / 256));
        f.frames.push_back(fr);
    }
    {
        const Bytes file = gif_test::write(f);
        const size_t pictures = 16 * (size_t(dib_stride(256, 24)) * 128 + 64);
        Budget budget;
        ImageList list;
        ASSERT_TRUE(gif_load_bytes(list, file));
        ASSERT_EQ(list.count, 16);
        EXPECT_EQ(list.images[16].bpp(), 24);
        EXPECT_LT(budget.used_at_peak(), pictures + pictures / 3);
    }
    // 16 frames of 16 colours: canvases of a byte a dot, frames and pictures of half a byte.
    // Each canvas is made when its frame is drawn, as the frames drawn before go, so the
    // decoded frames are not held beside all the canvases either.
    const Bytes file = hostile_lists::gif_frames(512, 256, 16);
    const size_t canvases = 16 * 512 * 256;
    Budget budget;
    ImageList list;
    ASSERT_TRUE(gif_load_bytes(list, file));
    ASSERT_EQ(list.count, 16);
    EXPECT_EQ(list.images[16].bpp(), 4);
    EXPECT_LT(budget.used_at_peak(), canvases + canvases / 4);
}

TEST(HostileFiles, RunLengthBitmapsEndingEarlyAreRefusedBeforeThePicture)
{
    // Two bytes of codes for 65 million pixels (and for the widest picture a module
    // compiler takes): refused, as cut short, before the picture is made or copied.
    for (auto [w, h] : {std::pair{3843, 16896}, {32767, 2048}}) {
        const Bytes file = rle8_bmp(w, h, {0xFF, 0x01});
        Budget budget(MiB);
        DibImage dib;
        EXPECT_EQ(bmp_decode(file, dib, {}, nullptr).error, ImgError::TRUNCATED) << w;
        EncodedBlock block;
        EXPECT_EQ(bmp8_to_bh7_command(block, file), 0) << w;
        EXPECT_LT(budget.used_at_peak(), MiB) << w;
    }
    // With its end-of-bitmap code the same picture is whole: the codes leave the rest index 0.
    DibImage dib;
    ASSERT_TRUE(bmp_decode(rle8_bmp(40, 30, {0xFF, 0x01, 0x00, 0x01}), dib, {}, nullptr));
    EXPECT_EQ(dib_get_index(dib, 39, 29), 1u);
    EXPECT_EQ(dib_get_index(dib, 0, 0), 0u);
}

TEST(HostileFiles, CommandBuildersRefuseAnotherDepthBeforeThePicture)
{
    // A whole 8-bit picture of 67 million pixels in 60 bytes (only the end-of-bitmap code):
    // the 1- and 4-bit builders refuse it by its header without making it (no limit here, so
    // that making it would show in the peak).
    const Bytes file = rle8_bmp(32767, 2048, {0x00, 0x01});
    for (auto build : {bmp_to_bh7_command, bmp4_to_bh7_command}) {
        Budget budget;
        EncodedBlock block;
        EXPECT_EQ(build(block, file, nullptr), 0);
        EXPECT_TRUE(block.data.empty());
        EXPECT_LT(budget.used_at_peak(), MiB);
    }
}

TEST(HostileFiles, GifAnimationOfAHugeScreenIsComposedInIndices)
{
    // Two images declaring an 8192 x 8192 screen in a file of a few hundred bytes: the
    // canvases are composed in table indices (a byte a pixel) and each becomes its picture
    // in turn, instead of a 24-bit canvas per frame beside them.
    const Bytes file = hostile_lists::gif_frames(8192, 8192, 2);
    ASSERT_LT(file.size(), 200u);
    Budget budget(300 * MiB);
    ImageList list;
    ASSERT_TRUE(gif_load_bytes(list, file));
    ASSERT_EQ(list.count, 2);
    EXPECT_LT(budget.used_at_peak(), 300 * MiB);
    // Frame 1 cleared its screen to the background (entry 0) after showing: frame 2 shows
    // entry 0 everywhere its own pixels did not reach (the last of the four is dropped with
    // the line that the data leave unfinished).
    EXPECT_EQ(list.images[1].bpp(), 4);
    EXPECT_EQ(bgr_of(dib_pixel(list.images[1], 1, 0)), (BgrTriple{2, 255 - 32, 32}));
    EXPECT_EQ(bgr_of(dib_pixel(list.images[1], 8191, 8191)), (BgrTriple{0, 255, 0}));
    EXPECT_EQ(bgr_of(dib_pixel(list.images[2], 2, 0)), (BgrTriple{3, 255 - 48, 48}));
}

TEST(HostileFiles, MultiPictureBlocksNamingMoreThanAListTakesAreRefusedFromTheirEntries)
{
    // 1 MiB whose 255 entries of 8192 x 8192 dots share their data: 16 GiB of pictures named,
    // refused from the entries before any picture is made. Such entries are read while their
    // pictures hold a list's bound together (1 GiB: sixteen of these are just over it).
    const Bytes file = hostile_lists::shared_data_g16(255, 8192);
    ASSERT_LT(file.size(), 2 * MiB);
    {
        Budget budget(MiB);
        ImageList list;
        const ImgStatus s = g16_read_bytes(list, file);
        EXPECT_EQ(s.error, ImgError::TOO_LARGE);
        EXPECT_EQ(s.detail, "255 images hold 16321 MiB, more than a picture list "
                            "takes; a list holds 1024 MiB at most");
        EXPECT_EQ(list.count, 0);
        EXPECT_LT(budget.used_at_peak(), MiB);
    }
    for (auto [entries, side, bpp, fits] : {std::tuple{16, 8192, 8, false},
                                            {128, 8192, 1, false},
                                            {5, 16384, 8, false},
                                            {255, 128, 8, true},
                                            {3, 1024, 8, true}}) {
        const Bytes block = hostile_lists::shared_data_g16(entries, side, bpp);
        ImageList list;
        Budget budget(fits ? SIZE_MAX / 4 : MiB);
        const ImgStatus s = g16_read_bytes(list, block);
        EXPECT_EQ(bool(s), fits) << entries << " x " << side << ": " << s.message();
        EXPECT_EQ(list.count, fits ? entries : 0);
    }
    // The bound is the caller's: pictures of exactly its bytes are taken, one byte less
    // refuses them, by what each holds at the block's depth with its table.
    G16ReadOptions options;
    options.limits.list.max_bytes = 3 * dib_block_bytes(1024, 1024, 8, 1);
    ImageList list;
    EXPECT_TRUE(g16_read_bytes(list, hostile_lists::shared_data_g16(3, 1024), options));
    options.limits.list.max_bytes -= 1;
    EXPECT_EQ(g16_read_bytes(list, hostile_lists::shared_data_g16(3, 1024), options).detail,
              "3 images hold 4 MiB, more than a picture list takes; a list holds 3 MiB at most");
}

TEST(HostileFiles, ListFilesAreCheckedAgainstTheRoomTheListHasLeftBeforeAnyPictureIsMade)
{
    // The room of a list that holds 1000 MiB already: a block naming one more picture of
    // 8192 x 8192 dots, a bitmap of that size, and a GIF of two such frames (a picture of its
    // screen each, composed, or its two frames as decoded) are refused from their entries,
    // header and image descriptors, before a picture is made.
    ImgListRoom room;
    room.bytes = 1000 * MiB;
    room.width = room.height = 8192;
    room.images = 15;
    ImgfileReadOptions loader;
    loader.limits.list = room;
    const Bytes block = hostile_lists::shared_data_g16(1, 8192);
    const Bytes bmp = hostile_lists::empty_rle8_bmp(8192, 1);
    const Bytes gif = hostile_lists::gif_frames(8192, 8192, 2);
    const std::string beside = " beside the 1000 MiB before them, more than a "
                               "picture list takes; a list holds 1024 MiB at most";
    for (auto [file, name, detail] :
         {std::tuple{&block, "f.g16", "1 image holds 65 MiB" + beside},
          {&bmp, "f.bmp", "1 image holds 65 MiB" + beside},
          {&gif, "f.gif", "2 frames on a screen of 8192 x 8192 dots hold 129 MiB" + beside}}) {
        Budget budget(MiB);
        ImageList list;
        const ImgStatus s = imgfile_load_bytes(list, *file, name, 0, loader);
        EXPECT_EQ(s.error, ImgError::TOO_LARGE) << name;
        EXPECT_EQ(s.detail, detail);
        EXPECT_EQ(list.count, 0);
        EXPECT_LT(budget.used_at_peak(), MiB) << name;
    }
    GifFrames frames;
    Budget budget(MiB);
    EXPECT_EQ(gif_decode_bytes(gif, frames, GifReadOptions{.limits = loader.limits}).detail,
              "2 images hold 65 MiB" + beside);
    EXPECT_EQ(frames.codes, 0u);
    EXPECT_LT(budget.used_at_peak(), MiB);
}

TEST(HostileFiles, GifImagesAreTakenUpToTheListsBound)
{
    // 200 frames of 1024 x 768 dots in 5.5 KB: 157 million dots, within a list's bound, are
    // all decoded (each a 4-bit picture of the file's table).
    const Bytes gif = hostile_lists::gif_frames(1024, 768, 200);
    ASSERT_LT(gif.size(), 5600u);
    const size_t picture = 1024 * 768 / 2;
    {
        Budget budget;
        GifFrames frames;
        ASSERT_TRUE(gif_decode_bytes(gif, frames));
        EXPECT_EQ(frames.count, 200);
        EXPECT_EQ(frames.frames[199].picture.width(), 1024);
        EXPECT_LT(budget.used_at_peak(), 200 * (picture + 4096) + MiB);
    }
    // The bound is the caller's: the frames as decoded (4 bits) take exactly their bytes and
    // refuse one byte less; composed on the screen (a byte a dot for the table's colours and
    // black) they are refused below their own bytes, before any is decoded.
    GifReadOptions options;
    options.limits.list.max_bytes = 200 * dib_block_bytes(1024, 768, 4, 16);
    GifFrames frames;
    EXPECT_TRUE(gif_decode_bytes(gif, frames, options));
    frames = GifFrames{};
    options.limits.list.max_bytes -= 1;
    EXPECT_EQ(
        gif_decode_bytes(gif, frames, options).detail,
        "200 images hold 76 MiB, more than a picture list takes; a list holds 75 MiB at most");
    EXPECT_EQ(frames.count, 0);
    options.limits.list.max_bytes = 200 * dib_block_bytes(1024, 768, 8, 17) - 1;
    ImageList list;
    Budget budget(MiB);
    const ImgStatus s = gif_load_bytes(list, gif, options);
    EXPECT_EQ(s.error, ImgError::TOO_LARGE);
    EXPECT_EQ(s.detail, "200 frames on a screen of 1024 x 768 dots hold 151 MiB, more than a "
                        "picture list takes; a list holds 150 MiB at most");
    EXPECT_LT(budget.used_at_peak(), MiB);
}

TEST(HostileFiles, GifAnimationsThatWouldPassAListsMemoryAreRefusedFromTheirOutline)
{
    // Sixteen whole-screen frames of 8192 x 8192 dots, each with 256 colours of its own, in
    // 13 KB: composed, a list of 24-bit pictures of 3 GiB. And 255 frames of one dot on a
    // screen of 2048 x 2048, each with two colours of its own: one picture of the whole screen
    // per frame, beyond 256 colours, 3 GiB too. Both are refused before a frame is decoded,
    // and a file of more frames than the caller takes before it is composed.
    const Bytes many = hostile_lists::gif_local_tables(8192, 8192, 16, 256, 8192, 8192);
    const Bytes tiny = hostile_lists::gif_local_tables(2048, 2048, 255, 2, 1, 1);
    ASSERT_LT(many.size(), 14000u);
    ASSERT_LT(tiny.size(), 7500u);
    const std::string over = ", more than a picture list takes; a list holds 1024 MiB at most";
    for (auto [file, detail] :
         {std::pair{&many, "16 frames on a screen of 8192 x 8192 dots hold 3073 MiB" + over},
          {&tiny, "255 frames on a screen of 2048 x 2048 dots hold 3061 MiB" + over}}) {
        Budget budget(MiB);
        ImageList list;
        const ImgStatus s = imgfile_load_bytes(list, *file, "f.gif", 0);
        EXPECT_EQ(s.error, ImgError::TOO_LARGE);
        EXPECT_EQ(s.detail, detail);
        EXPECT_EQ(list.count, 0);
        EXPECT_LT(budget.used_at_peak(), MiB);
    }
    const Bytes frames16 = hostile_lists::gif_frames(8192, 8192, 16);
    GifReadOptions one;
    one.limits.list.max_images = 1;
    Budget budget(MiB);
    ImageList list;
    const ImgStatus s = gif_load_bytes(list, frames16, one);
    EXPECT_EQ(s.error, ImgError::TOO_MANY);
    EXPECT_EQ(s.detail, "16 images, at most 1 taken");
    EXPECT_LT(budget.used_at_peak(), MiB);
}

TEST(HostileFiles, GifAnimationsAreCountedAtTheDepthTheirColoursGiveThem)
{
    // Two frames of a 256 x 16 screen against a bound of exactly two 8-bit pictures of it with
    // 256 entries: the table's colours with black (and the key colour a transparent entry of
    // the first frame brings) decide whether the pictures fit a byte a dot or need three.
    GifReadOptions options;
    options.limits.list.max_bytes = 2 * dib_block_bytes(256, 16, 8, 256);
    for (auto [black_in_table, keyed, fits] :
         {std::tuple{true, false, true}, {true, true, false}, {false, false, false}}) {
        gif_test::File f;
        f.screen_width = 256;
        f.screen_height = 16;
        for (int i = 0; i < 256; ++i)
            f.global.push_back(black_in_table && i == 0
                                   ? gif_test::Rgb{}
                                   : gif_test::Rgb{uint8_t(i), uint8_t(255 - i), 9});
        for (int k = 0; k < 2; ++k) {
            gif_test::Frame fr;
            fr.width = 256;
            fr.height = 16;
            for (int i = 0; i < 256 * 16; ++i)
                fr.indices.push_back(uint8_t(i + k));
            fr.transparent = keyed && k == 0 ? 5 : -1;
            f.frames.push_back(fr);
        }
        ImageList list;
        const ImgStatus s = gif_load_bytes(list, gif_test::write(f), options);
        EXPECT_EQ(bool(s), fits) << black_in_table << keyed << ": " << s.message();
        EXPECT_EQ(list.count, fits ? 2 : 0);
    }
}

TEST(HostileFiles, GifAnimationFramesAreComposedAsTheyAreDecoded)
{
    // Sixteen frames of 2048 x 2048 dots (2 MiB each as decoded) on a screen of 64 x 64: each
    // frame is drawn and released as it is decoded, so they are never held together.
    const Bytes file = hostile_lists::gif_local_tables(64, 64, 16, 16, 2048, 2048);
    const size_t frame = 2048 * 2048 / 2;
    Budget budget;
    ImageList list;
    ASSERT_TRUE(gif_load_bytes(list, file));
    EXPECT_EQ(list.count, 16);
    EXPECT_EQ(list.images[16].width(), 64);
    EXPECT_LT(budget.used_at_peak(), 2 * frame);
}

TEST(HostileFiles, FilesEachWithAPaletteOfItsOwnAreJoinedMakingEachPictureOnce)
{
    // 255 bitmaps of 62 bytes, 256 x 256 dots each of one colour from a table of its own,
    // joined file by file with one palette as the compilers join them: the pictures are made
    // once, one at a time, at the end, where giving every file and the list so far one palette
    // before appending it makes the whole list anew at every step (and holds it twice).
    auto load = [](int n, ImageList& into) {
        ASSERT_TRUE(imgfile_load_bytes(into, hostile_lists::empty_rle8_bmp(256, n), "f.bmp", 0));
    };
    auto list = std::make_unique<ImageList>(), more = std::make_unique<ImageList>();
    load(1, *list);
    const size_t picture = list->images[1].packed.size();
    Budget budget;
    ListMerge merge(*list);
    for (int n = 2; n <= 255; ++n) {
        load(n, *more);
        ASSERT_EQ(merge.append(*more), n + 1);
    }
    ASSERT_TRUE(merge.finish());
    EXPECT_LT(budget.used_at_peak(), 256 * picture + MiB);
    EXPECT_EQ(list->count, 255);
    EXPECT_TRUE(dib_same_palette(list->images[1], list->images[255]));
    EXPECT_EQ(list->images[200].colours, 255u);
    EXPECT_EQ(dib_pixel(list->images[200], 9, 9), rgb_colorref(7, 55, 200));

    // Done literally, the steps hold the list twice while they make it anew (here for 32).
    auto literal = std::make_unique<ImageList>();
    load(1, *literal);
    Budget twice;
    for (int n = 2; n <= 32; ++n) {
        load(n, *more);
        (void)imglist_min_palette_pair(*literal, *more);
        imglist_append(*literal, *more);
    }
    EXPECT_GT(twice.used_at_peak(), 48 * picture);  // 32 pictures, then 32 more
}

TEST(HostileFiles, TheEditLoaderScalesDownWithoutCopyingThePicture)
{
    // A 2048 x 1024 colour picture (6 MiB) scaled to fit 800 x 800, with a key: the scaled
    // picture and its key mask are made from the picture itself, never from a full copy.
    DibImage big;
    ASSERT_TRUE(dib_create(big, 2048, 1024, 24, nullptr));
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 2048; ++x)
            big.row(y)[3 * x] = uint8_t(x ^ y);
    const size_t picture = big.packed.size();
    modbmp_test::TempDir dir;
    const std::string path = dir.file("big.png");
    ASSERT_TRUE(png_write(big, nullptr, 0, path));
    const BgrTriple key{0, 0, 0};
    {
        Budget budget;
        ASSERT_TRUE(dib_scale(big, 800, 800, 1, &key));
        EXPECT_EQ(big.width(), 800);
        EXPECT_LT(budget.used_at_peak(), picture / 2);
    }
    ImgfileEditOptions edit;
    edit.max_width = edit.max_height = 800;
    Budget budget;
    ImageList list;
    int converted = 0;
    ASSERT_TRUE(imgfile_load_for_edit(list, path, 0, edit, converted));
    EXPECT_EQ(list.images[1].width(), 800);
    EXPECT_EQ(converted, 1);
    EXPECT_LT(budget.used_at_peak(), 2 * picture);
}
