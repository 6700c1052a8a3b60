/*
 * Checks how picture files are loaded, prepared for editing and saved when only the file name's
 * extension selects the format. Each test writes its input into a temporary directory or builds it
 * in memory, runs it through the loaders or the saver, and looks at the resulting list, status or
 * file bytes. A single picture is loaded into slot 1, while font texts and picture blocks keep
 * their own slot numbers. The editor's loader adds border removal, scaling to a maximum size and a
 * flag that reports a converted picture. Failed loads are expected to leave an empty list.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gif_test_files.h"
#include "imaging/formats/blh_format.h"
#include "imaging/codecs/bmp.h"
#include "imaging/formats/export_source.h"
#include "imaging/formats/g16_block.h"
#include "imaging/formats/imgfile.h"
#include "imaging/codecs/jpeg.h"
#include "imaging/codecs/png_read.h"
#include "imaging/codecs/png_write.h"
#include "modbmp_test_support.h"

namespace {

using modbmp_test::Bytes;
using modbmp_test::TempDir;

// A 24-bit picture of distinct colours (no uniform border), with an optional frame of
// `border` pixels of white around it.
DibImage picture(int w, int h, int border = 0, int bpp = 24)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With a border of 0 this is never true. With 60 in a 900 x 600 picture it covers 60
            // pixels on each side and leaves 780 x 480 inside.
            const bool frame = x < border || y < border || x >= w - border || y >= h - border;
            if (bpp == 24) {
                // A 24-bit pixel is stored as blue, green, red. Blue follows x and green follows
                // y, so no edge row or column has one colour that border removal could take.
                uint8_t* p = d.row(y) + 3 * x;
                p[0] = frame ? 255 : uint8_t(x);
                p[1] = frame ? 255 : uint8_t(y);
                p[2] = frame ? 255 : uint8_t(x ^ y);
            } else {
                // Other depths get a checkerboard inside the white frame, so the cut has to stop
                // after the frame: the next row or column is not of one colour.
                dib_set_pixel(d, x, y,
                              frame         ? rgb_colorref(255, 255, 255)
                              : (x + y) % 2 ? rgb_colorref(0, 0, 0)
                                            : rgb_colorref(128, 0, 0));
            }
        }
    return d;
}

// A picture editor's options: pictures up to 800 x 800, the given border removal.
ImgfileEditOptions editor(int remove_border = 4)
{
    ImgfileEditOptions o;
    o.max_width = 800;
    o.max_height = 800;
    o.remove_border = remove_border;
    return o;
}

Bytes small_gif()
{
    gif_test::File f;
    f.screen_width = 3;
    f.screen_height = 2;
    f.global = {{0, 0, 0}, {255, 255, 255}};
    gif_test::Frame a;
    a.width = 3;
    a.height = 2;
    a.indices = {0, 1, 0, 1, 0, 1};
    // Both frames start as the same picture; the second then gets its own indices, so the file
    // holds two different pictures.
    f.frames = {a, a};
    f.frames[1].indices = {1, 1, 1, 0, 0, 0};
    return gif_test::write(f);
}

}  // namespace

// The extension runs from the last dot of the last path part, dot included, in upper case. Both
// slash and backslash end a directory, so the dot in "dir.v2/file" does not count, and "name."
// gives just ".".
TEST(Imgfile, ExtensionIsTakenFromTheFileName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.bmp", ".BMP"},        {"a.Bmp", ".BMP"},
        {"x.tar.png", ".PNG"},    {"noext", ""},
        {"dir.v2/file", ""},      {"dir.v2\\file", ""},
        {"/a/b.c/d.jpg", ".JPG"}, {".png", ".PNG"},
        {"name.", "."},           {"C:\\pics\\logo.Tga", ".TGA"},
    };
    for (auto [path, ext] : cases)
        EXPECT_EQ(imgfile_extension(path), ext) << path;
}

TEST(Imgfile, LoadersPickTheReaderByExtensionInAnyCase)
{
    TempDir dir;
    const DibImage pic = picture(6, 4);
    for (const char* name : {"a.bmp", "b.Bmp", "c.BMP"})
        ASSERT_TRUE(bmp_write(pic, dir.file(name)));
    ASSERT_TRUE(png_write(pic, nullptr, 0, dir.file("d.tar.png")));
    ASSERT_TRUE(jpeg_write(pic, dir.file("e.jpg"), 90));
    modbmp_test::put_file(dir.file("f.gif"), small_gif());
    DibImage mono = modbmp_test::mono({"#..", "..#"});
    ASSERT_TRUE(blh_write(mono, dir.file("g.blh"), 0));

    for (const char* name : {"a.bmp", "b.Bmp", "c.BMP", "d.tar.png", "e.jpg", "g.blh"}) {
        ImageList list;
        // A single picture lands in slot 1 whatever its format. All were written 6 wide except the
        // BLH picture, whose rows are 3 dots wide.
        const ImgStatus s = imgfile_load(list, dir.file(name), 0);
        ASSERT_TRUE(s) << name << " " << s;
        EXPECT_EQ(list.count, 1) << name;
        EXPECT_EQ(list.first, 1) << name;
        EXPECT_FALSE(list.images[1].empty()) << name;
        EXPECT_EQ(list.images[1].width(), std::string(name) == "g.blh" ? 3 : 6) << name;
    }
    ImageList list;
    ASSERT_TRUE(imgfile_load(list, dir.file("f.gif"), 0));
    // Each GIF frame takes a slot of its own, from slot 1 on.
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.first, 1);

    // The mirror flag reaches the BLH reader.
    ImageList mirrored;
    // The top row "#.." has a dot at its left end and none at its right, so mirroring must change
    // pixel 0, 0.
    ASSERT_TRUE(imgfile_load(mirrored, dir.file("g.blh"), 1));
    ImageList plain;
    ASSERT_TRUE(imgfile_load(plain, dir.file("g.blh"), 0));
    EXPECT_NE(dib_pixel(mirrored.images[1], 0, 0), dib_pixel(plain.images[1], 0, 0));
}

TEST(Imgfile, FailuresLeaveAnEmptyListAndAReason)
{
    TempDir dir;
    modbmp_test::put_file(dir.file("really_a_gif.bmp"), small_gif());
    modbmp_test::put_file(dir.file("noext"), small_gif());
    // Only the JPEG start marker and the first byte of the next marker, so the reader recognises
    // the format and then runs out of data.
    modbmp_test::put_file(dir.file("cut.jpg"), Bytes{0xFF, 0xD8, 0xFF});
    struct Case {
        std::string path;
        ImgError error;
        std::string message;
    } cases[] = {
        // not retried as another format
        {dir.file("really_a_gif.bmp"), ImgError::NOT_FORMAT, "not a file of this picture type"},
        {dir.file("noext"), ImgError::FILE_TYPE,
         "unknown picture file type: the file name has no extension"},
        {dir.file("missing.png"), ImgError::READ,
         "cannot read the file: No such file or directory"},
        {dir.file("never_read.xyz"), ImgError::FILE_TYPE, "unknown picture file type: .XYZ"},
        {dir.file("cut.jpg"), ImgError::TRUNCATED, ""},
        {dir.file("x.fxt"), ImgError::READ, ""},
    };
    // The count of 3 set beforehand must be reset by the failure. "never_read.xyz" does not exist,
    // yet the error is FILE_TYPE and not READ: the extension is judged before the file is opened.
    // Cases with an empty message check the error code only.
    for (const Case& c : cases) {
        ImageList list;
        list.count = 3;
        const ImgStatus s = imgfile_load(list, c.path, 0);
        EXPECT_EQ(s.error, c.error) << c.path << ": " << s;
        if (!c.message.empty()) {
            EXPECT_EQ(s.message(), c.message);
        }
        EXPECT_EQ(list.count, 0);
    }
    // The frame loader knows fewer formats; the editor's loader no .G24.
    ASSERT_TRUE(jpeg_write(picture(4, 4), dir.file("p.jpg"), 80));
    ImageList list;
    // This JPEG file exists and is complete, so the refusal comes from the frame loader's shorter
    // list of formats. The same loader accepts GIF: it fails below only while p.gif is missing and
    // succeeds once the file is written.
    EXPECT_EQ(imgfile_load_frame(list, dir.file("p.jpg")).error, ImgError::FILE_TYPE);
    int converted = 0;
    EXPECT_EQ(imgfile_load_for_edit(list, dir.file("p.g24"), 0, editor(), converted).error,
              ImgError::FILE_TYPE);
    EXPECT_FALSE(imgfile_load_frame(list, dir.file("p.gif")));
    modbmp_test::put_file(dir.file("p.gif"), small_gif());
    EXPECT_TRUE(imgfile_load_frame(list, dir.file("p.gif")));
}

TEST(Imgfile, FontTextsAndMultiPictureBlocksAreRead)
{
    TempDir dir;
    // The text holds character 65 with the row "#." and character 67 with the row "#". The list
    // therefore runs from 65 to 67, a count of 3 with slot 66 empty, and the saved .g24 block must
    // keep that numbering.
    modbmp_test::put_file(dir.file("f.FXT"), std::vector<uint8_t>{'6', '5', '\n', '#', '.', '\n',
                                                                  '\n', '6', '7', '\n', '#', '\n'});
    ImageList list;
    ASSERT_TRUE(imgfile_load(list, dir.file("f.FXT"), 0));
    EXPECT_EQ(list.first, 65);
    EXPECT_EQ(list.count, 3);
    ASSERT_TRUE(g16_save(list, dir.file("f.g24"), RLE_AUTO));
    ImageList block;
    ASSERT_TRUE(imgfile_load_frame(block, dir.file("f.g24")));
    EXPECT_EQ(block.first, 65);
    EXPECT_EQ(block.count, 3);
    EXPECT_EQ(block.images[67].width(), 1);
    int converted = 0;
    ASSERT_TRUE(imgfile_load_for_edit(list, dir.file("f.FXT"), 0, editor(), converted));
    EXPECT_EQ(list.images[65].width(), 2);
}

// The border is cut before the size is checked. The framed 900 x 600 picture shrinks to 780 x 480,
// fits into 800 x 800 and gives no notice. Without a cut the picture is scaled by 800 / 900, so
// 600 rows become 533, and the callback runs once.
TEST(Imgfile, EditorScalesLargePicturesToMaxSize)
{
    TempDir dir;
    ASSERT_TRUE(png_write(picture(900, 600), nullptr, 0, dir.file("big.png")));
    ASSERT_TRUE(png_write(picture(900, 600, 60), nullptr, 0, dir.file("framed.png")));
    struct Case {
        const char* name;
        int remove_border;
        int notices, width, height;
    } cases[] = {
        {"big.png", 4, 1, 800, 533},    {"big.png", 2, 1, 800, 533}, {"framed.png", 2, 0, 780, 480},
        {"framed.png", 4, 1, 800, 533},  // not transparent: no key border to cut
        {"framed.png", 1, 0, 780, 480},
    };
    for (const Case& c : cases) {
        int notices = 0;
        ImgfileEditOptions options = editor(c.remove_border);
        options.on_scale_down = [&notices] { ++notices; };
        ImageList list;
        int converted = 0;
        ASSERT_TRUE(imgfile_load_for_edit(list, dir.file(c.name), 0, options, converted)) << c.name;
        EXPECT_EQ(notices, c.notices) << c.name << " " << c.remove_border;
        EXPECT_EQ(list.images[1].width(), c.width) << c.name << " " << c.remove_border;
        EXPECT_EQ(list.images[1].height(), c.height) << c.name << " " << c.remove_border;
        // The flag is 1 even for the framed picture that was cut and not scaled, whereas the 5 x 5
        // PNG in the test of foreign formats leaves it at 0.
        EXPECT_EQ(converted, 1);
    }
}

// The 1-pixel white frame is cut from 24 x 23 and 9 x 9, which lose 2 columns, but 24 x 24 at 4
// bits and 8 x 8 at 8 bits keep theirs. The 1-bit picture is left alone, and so is the 4-bit one
// under the settings 0, 2 and 3, although 2 does cut the 24-bit picture in the scaling test.
TEST(Imgfile, EditorCutsBordersExceptOfTheExemptSquares)
{
    TempDir dir;
    struct Case {
        int w, h, bpp, remove_border;
        int want_w;
    } cases[] = {
        {24, 24, 4, 1, 24}, {24, 23, 4, 1, 22}, {8, 8, 8, 1, 8},    {9, 9, 8, 1, 7},
        {24, 23, 1, 1, 24}, {24, 23, 4, 0, 24}, {24, 23, 4, 2, 24}, {24, 23, 4, 3, 24},
    };
    for (const Case& c : cases) {
        const DibImage pic = picture(c.w, c.h, 1, c.bpp);
        ASSERT_TRUE(bmp_write(pic, dir.file("p.bmp")));
        ImageList list;
        // Starting from -1 shows that a successful load writes the 0 itself.
        int converted = -1;
        ASSERT_TRUE(
            imgfile_load_for_edit(list, dir.file("p.bmp"), 0, editor(c.remove_border), converted));
        EXPECT_EQ(list.images[1].width(), c.want_w)
            << c.w << "x" << c.h << " bpp " << c.bpp << " rb " << c.remove_border;
        EXPECT_EQ(converted, 0);
    }
}

TEST(Imgfile, PictureConvertedMarksForeignFormats)
{
    TempDir dir;
    const DibImage pic = picture(5, 5);
    ASSERT_TRUE(jpeg_write(pic, dir.file("a.jpg"), 90));
    modbmp_test::put_file(dir.file("b.gif"), small_gif());
    ASSERT_TRUE(png_write(pic, nullptr, 0, dir.file("c.png")));
    // The smallest Targa file: an 18-byte header for an uncompressed true-colour picture of 1 x 1
    // at 24 bits, followed by its one pixel.
    Bytes tga(18, 0);
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    tga.insert(tga.end(), {1, 2, 3});
    modbmp_test::put_file(dir.file("d.TGA"), tga);
    ImageList list;
    int converted = -1;
    // The PNG comes after a foreign format each time, so a 1 left over from the load before would
    // be noticed.
    const std::pair<const char*, int> cases[] = {
        {"a.jpg", 1}, {"c.png", 0}, {"b.gif", 1}, {"c.png", 0}, {"d.TGA", 1}};
    for (auto [name, want] : cases) {
        ASSERT_TRUE(imgfile_load_for_edit(list, dir.file(name), 0, editor(), converted)) << name;
        EXPECT_EQ(converted, want) << name;
    }
    EXPECT_FALSE(imgfile_load_for_edit(list, dir.file("missing.png"), 0, editor(), converted));
    EXPECT_EQ(converted, 1);  // a failed load leaves it
}

// An 8-bit Targa picture is reduced to the colours it uses unless the program keeps the full
// table.
TEST(Imgfile, GreyTargaIsReducedToTheLevelsUsed)
{
    // Run-length grey, 5 x 2, top row first: a run of 3 x 7, literal 200 9; a run of 5 x 200.
    Bytes tga(18, 0);
    tga[2] = 11;
    tga[12] = 5;
    tga[14] = 2;
    tga[16] = 8;
    tga[17] = 0x20;
    // A packet's low 7 bits plus 1 give its length, and the top bit marks a run: 0x82 is 3 times
    // 7, 0x01 two literals, 0x84 is 5 times 200. That makes 3 + 2 + 5 = 10 pixels, the rows 7 7 7
    // 200 9 and five times 200.
    tga.insert(tga.end(), {0x82, 7, 0x01, 200, 9, 0x84, 200});
    ImageList list;
    ASSERT_TRUE(imgfile_load_bytes(list, tga, "g.tga", 0));
    // The levels 7, 9 and 200 need three table entries, too many for 1 bit, so the picture becomes
    // 4-bit. Pixel 3, 0 is the first literal and must still show as 200 after the renumbering.
    EXPECT_EQ(list.images[1].bpp(), 4);  // three grey levels
    EXPECT_EQ(dib_table_entries(list.images[1]), 3u);
    EXPECT_EQ(dib_pixel(list.images[1], 3, 0), rgb_colorref(200, 200, 200));
    ImgfileReadOptions full_table;
    full_table.tga_min_palette = false;
    ASSERT_TRUE(imgfile_load_bytes(list, tga, "g.tga", 0, full_table));
    EXPECT_EQ(list.images[1].bpp(), 8);
    EXPECT_EQ(dib_table_entries(list.images[1]), 256u);
}

TEST(Imgfile, SaverPicksTheWriterAndTheExportLayout)
{
    TempDir dir;
    ImageList list;
    list.first = 1;
    list.count = 2;
    // current counts from first and is not a slot number: 1 + 1 selects images[2], the one-bit
    // picture that the exports below are compared with.
    list.current = 1;
    list.images[1] = picture(4, 4);
    list.images[2] = modbmp_test::mono({"#..#", ".##.", "#..#"});
    struct Case {
        const char* name;
        ImgfileSaveOptions options;
        char layout;
    } cases[] = {{"h1.h", {.c_layout = 'V'}, 'V'},
                 {"h2.h", {.c_layout = 'H', .basic_layout = 'V'}, 'H'},
                 {"b2.bas", {.c_layout = 'V', .basic_layout = 'H'}, 'H'},
                 {"b3.bas", {.basic_layout = 'V'}, 'V'},
                 {"b1.bas", {}, 'H'}};
    // The .h files follow c_layout and the .bas files basic_layout, even when both are set; with
    // neither set, BASIC gets 'H'. The expected file is exported directly under the same name in
    // another directory, because the exporters are also given the file name.
    for (const Case& c : cases) {
        ASSERT_TRUE(imgfile_save(list, dir.file(c.name), 0, c.options)) << c.name;
        const bool basic = std::string(c.name).ends_with(".bas");
        TempDir want_dir;
        const std::string want = want_dir.file(c.name);
        ASSERT_TRUE(basic ? export_basic_array(list.images[2], c.layout, want, c.name)
                          : export_c_array(list.images[2], c.layout, want, c.name));
        EXPECT_EQ(modbmp_test::file_bytes(dir.file(c.name)), modbmp_test::file_bytes(want))
            << c.name;
    }
    // PNG gets the key as transparency.
    list.current = 0;
    list.transparent = 1;
    list.key = BgrTriple{0, 0, 0};
    ASSERT_TRUE(imgfile_save(list, dir.file("k.PNG"), 0));
    DibImage back;
    int16_t transparent = 0;
    BgrTriple key;
    ASSERT_TRUE(png_decode(modbmp_test::file_bytes(dir.file("k.PNG")), back, transparent, key));
    EXPECT_EQ(transparent, 1);
    // The .rle extension goes to the bitmap writer as well, so the bitmap reader must give back
    // the same packed pixels.
    ASSERT_TRUE(imgfile_save(list, dir.file("r.rle"), 0));
    DibImage bmp;
    ASSERT_TRUE(bmp_read(bmp, dir.file("r.rle")));
    EXPECT_EQ(bmp.packed, list.images[1].packed);

    // A refused save must not leave a new file behind, so the number of names in the directory has
    // to stay the same.
    const auto before = dir.names().size();
    EXPECT_EQ(imgfile_save(list, dir.file("x.jpg"), 0).error, ImgError::FILE_TYPE);
    EXPECT_EQ(imgfile_save(list, dir.file("noext"), 0).error, ImgError::FILE_TYPE);
    EXPECT_EQ(dir.names().size(), before);
    // This points to slot 6, outside the two pictures of the list, so nothing is there to save.
    list.current = 5;
    EXPECT_EQ(imgfile_save(list, dir.file("y.bmp"), 0).message(), "no picture: no picture to save");
}

TEST(Imgfile, SaverWritesWholeListsAsG16AndFontText)
{
    // Both list formats take every slot (empty ones included), not only the current picture,
    // and the caller's list is not converted by the 16-bit block.
    TempDir dir;
    ImageList list;
    list.first = 65;
    list.count = 3;
    list.current = 1;  // an empty slot: the whole list is written all the same
    list.images[65] = modbmp_test::mono({"#..#", ".##.", "#..#"});
    list.images[67] = modbmp_test::mono({"##", "#.", "##"});
    ASSERT_TRUE(imgfile_save(list, dir.file("font.FXT"), 0));
    ImageList back;
    ASSERT_TRUE(imgfile_load(back, dir.file("font.FXT"), 0));
    EXPECT_EQ(back.first, 65);
    EXPECT_EQ(back.count, 3);
    EXPECT_TRUE(back.images[66].empty());
    EXPECT_EQ(back.images[67].packed, list.images[67].packed);

    ImageList colour;
    colour.first = 1;
    colour.count = 2;
    colour.images[1] = picture(40, 3);
    colour.images[2] = picture(40, 3);
    for (int mode : {RLE_OFF, RLE_ALWAYS}) {
        const std::string name = dir.file("anim" + std::to_string(mode) + ".g16");
        ASSERT_TRUE(imgfile_save(colour, name, 0, {.rle_mode = mode})) << mode;
        // The block is written at 16 bits, but the conversion must happen on a copy: the caller's
        // picture still has 24.
        EXPECT_EQ(colour.images[1].bpp(), 24);
        ASSERT_TRUE(imgfile_load(back, name, 0));
        EXPECT_EQ(back.count, 2);
        EXPECT_EQ(back.images[2].bpp(), 16);
        const Bytes block = modbmp_test::file_bytes(name);
        const size_t entry = ImageBlock::HEADER_SIZE;  // 16 bit: no palette
        // The top bit of an entry's byte 7 marks coded rows. At 16 bits a channel keeps only 5 or
        // 6 bits, so neighbouring pixels of the gradient fall together into runs. Here the very
        // first picture is coded, while the instrument block stores its frame 0 raw.
        EXPECT_EQ(block[entry + 7] & 0x80, mode == RLE_ALWAYS ? 0x80 : 0) << mode;
    }
}

TEST(Imgfile, TheReadersFollowTheCallersOptions)
{
    TempDir dir;
    ASSERT_TRUE(png_write(modbmp_test::mono({"#.", ".#"}), nullptr, 0, dir.file("bw.png")));
    ImageList list;
    ASSERT_TRUE(imgfile_load(list, dir.file("bw.png"), 0));
    EXPECT_EQ(list.images[1].bpp(), 1);
    ImgfileReadOptions four_bit;
    four_bit.png_palette1_as_4bit = true;
    // Both the frame loader and the general loader must pass the option on; without it the same
    // file stays at 1 bit.
    ASSERT_TRUE(imgfile_load_frame(list, dir.file("bw.png"), four_bit));
    EXPECT_EQ(list.images[1].bpp(), 4);
    ASSERT_TRUE(imgfile_load(list, dir.file("bw.png"), 0, four_bit));
    EXPECT_EQ(list.images[1].bpp(), 4);
    // A picture beyond the limits is refused before it is read.
    ImgfileReadOptions small;
    // The picture is 2 pixels wide, one more than allowed. The list still holds the picture of the
    // previous load, and the refusal must empty it.
    small.limits.max_width = 1;
    EXPECT_EQ(imgfile_load(list, dir.file("bw.png"), 0, small).error, ImgError::TOO_LARGE);
    EXPECT_EQ(list.count, 0);
}
