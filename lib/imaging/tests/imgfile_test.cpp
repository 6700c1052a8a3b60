/*
 * Checks how picture files are loaded, saved and prepared for editing when only the file name's
 * extension tells the format. Most tests build a small picture in memory, write it into a fresh
 * TempDir with a format's own writer, then read it back through imgfile_load, imgfile_load_frame
 * or imgfile_load_for_edit and compare the ImageList. The editor tests also pass a
 * PixelForgeState, which carries settings, the notice callback and the export filter in and brings
 * picture_converted back. Nothing is shared between tests, but several reuse one list or editor
 * across loads on purpose, to see that old results are replaced.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "gif_test_files.h"
#include "imaging/blh_format.h"
#include "imaging/bmp.h"
#include "imaging/export_source.h"
#include "imaging/g16_block.h"
#include "imaging/imgfile.h"
#include "imaging/jpeg.h"
#include "imaging/png_read.h"
#include "imaging/png_write.h"
#include "modbmp_test_support.h"
#include "platform/ini.h"

namespace {

using modbmp_test::Bytes;
using modbmp_test::TempDir;

// A 24-bit picture of distinct colours (no uniform border), with an optional frame of
// `border` pixels of white around it.
DibImage picture(int w, int h, int border = 0, int bpp = 24)
{
    DibImage d;
    // EXPECT_EQ rather than ASSERT_EQ, because the ASSERT macros return without a value and so do
    // not compile in a function that returns a DibImage.
    EXPECT_EQ(dib_create(d, w, h, bpp, nullptr), 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With border 0 none of the four comparisons can hold, so the picture has no frame.
            // With border 60 at 900 x 600, columns 60 to 839 and rows 60 to 539 stay inside, 780 x
            // 480 dots.
            const bool frame = x < border || y < border || x >= w - border || y >= h - border;
            if (bpp == 24) {
                // 24-bit dots are stored blue, green, red. No inner dot can be white like the
                // frame: blue and green are both 255 only where the low bytes of x and y are both
                // 255, and there x ^ y gives red 0. Cutting a white border therefore stops exactly
                // at the frame.
                uint8_t* p = d.row(y) + 3 * x;
                p[0] = frame ? 255 : uint8_t(x);
                p[1] = frame ? 255 : uint8_t(y);
                p[2] = frame ? 255 : uint8_t(x ^ y);
            } else {
                // Below 24 bits the dot is set by colour instead of by bytes. The inside
                // alternates two colours like a chessboard, so that no inner row or column is of
                // one colour and could be taken for more border.
                dib_set_pixel(d, x, y,
                              frame         ? rgb_colorref(255, 255, 255)
                              : (x + y) % 2 ? rgb_colorref(0, 0, 0)
                                            : rgb_colorref(128, 0, 0));
            }
        }
    return d;
}

// Records what the editor would tell the user, each notice as "caption|text".
struct Notices {
    std::vector<std::string> seen;
    // The returned callback holds a pointer to this object, so the object must stay in place and
    // outlive the editor that keeps the callback.
    ImgfileNotice fn()
    {
        return [this](const std::string& caption, const std::string& text) {
            seen.push_back(caption + "|" + text);
        };
    }
};

// A two-image GIF of 3 x 2 dots. Both images fill the screen and differ only in their indices, six
// each, as gif_test::write takes width x height of them.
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
    f.frames = {a, a};
    f.frames[1].indices = {1, 1, 1, 0, 0, 0};
    return gif_test::write(f);
}

}  // namespace

// The extension runs from the last dot of the last path part, in capitals and with its dot. Both
// kinds of slash end a directory, so the dot in "dir.v2\\file" does not count. A leading dot does
// count: ".png" gives ".PNG", where std::filesystem::path::extension would give an empty one.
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
        ASSERT_EQ(bmp_write(pic, dir.file(name)), 1);
    ASSERT_EQ(png_write(pic, nullptr, 0, dir.file("d.tar.png")), 1);
    ASSERT_EQ(jpeg_write(pic, dir.file("e.jpg"), 90), 1);
    modbmp_test::put_file(dir.file("f.gif"), small_gif());
    DibImage mono = modbmp_test::mono({"#..", "..#"});
    ASSERT_EQ(blh_write(mono, dir.file("g.blh"), 0), 1);

    for (const char* name : {"a.bmp", "b.Bmp", "c.BMP", "d.tar.png", "e.jpg", "g.blh"}) {
        ImageList list;
        std::string error;
        ASSERT_EQ(imgfile_load(list, dir.file(name), 0, {}, &error), 1) << name << " " << error;
        EXPECT_EQ(list.count, 1) << name;
        EXPECT_EQ(list.first, 1) << name;
        EXPECT_FALSE(list.images[1].empty()) << name;
        EXPECT_EQ(list.images[1].width(), std::string(name) == "g.blh" ? 3 : 6) << name;
    }
    ImageList list;
    ASSERT_EQ(imgfile_load(list, dir.file("f.gif"), 0), 1);
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.first, 1);

    // The mirror flag reaches the BLH reader.
    ImageList mirrored;
    ASSERT_EQ(imgfile_load(mirrored, dir.file("g.blh"), 1), 1);
    ImageList plain;
    ASSERT_EQ(imgfile_load(plain, dir.file("g.blh"), 0), 1);
    // The picture is "#.." over "..#", so its top left dot is ink. Mirroring it along either axis
    // puts paper there, and comparing this one dot is enough.
    EXPECT_NE(dib_pixel(mirrored.images[1], 0, 0), dib_pixel(plain.images[1], 0, 0));
}

// A failed load must empty the list and give a reason that tells an unknown extension, an
// unreadable file and bad contents apart.
TEST(Imgfile, FailuresLeaveAnEmptyListAndAReason)
{
    TempDir dir;
    modbmp_test::put_file(dir.file("really_a_gif.bmp"), small_gif());
    modbmp_test::put_file(dir.file("noext"), small_gif());
    modbmp_test::put_file(dir.file("cut.jpg"), Bytes{0xFF, 0xD8, 0xFF});
    struct Case {
        std::string path;
        std::string reason_part;
    } cases[] = {
        {dir.file("really_a_gif.bmp"), "not a valid BMP"},  // not retried as another format
        {dir.file("noext"), "no extension"},
        {dir.file("missing.png"), "cannot read"},
        {dir.file("never_read.xyz"), "unknown picture file type .XYZ"},
        {dir.file("cut.jpg"), "cut.jpg: "},
        {dir.file("x.fxt"), "cannot read"},
    };
    for (const Case& c : cases) {
        ImageList list;
        // A count left from before, to show that the failed load itself resets it to 0.
        list.count = 3;
        std::string error;
        EXPECT_EQ(imgfile_load(list, c.path, 0, {}, &error), 0) << c.path;
        EXPECT_EQ(list.count, 0);
        EXPECT_NE(error.find(c.reason_part), std::string::npos) << c.path << ": " << error;
    }
    // The frame loader knows fewer formats; the editor's loader no .G24.
    ASSERT_EQ(jpeg_write(picture(4, 4), dir.file("p.jpg"), 80), 1);
    ImageList list;
    std::string error;
    EXPECT_EQ(imgfile_load_frame(list, dir.file("p.jpg"), {}, &error), 0);
    EXPECT_NE(error.find("unknown"), std::string::npos);
    PixelForgeState editor;
    // p.g24 does not exist, yet the reason expected is "unknown" and not "cannot read": the
    // extension is judged before the file is opened.
    EXPECT_EQ(imgfile_load_for_edit(list, dir.file("p.g24"), 0, editor, &error), 0);
    EXPECT_NE(error.find("unknown"), std::string::npos);
    EXPECT_EQ(imgfile_load_frame(list, dir.file("p.gif"), {}, &error), 0);
    modbmp_test::put_file(dir.file("p.gif"), small_gif());
    EXPECT_EQ(imgfile_load_frame(list, dir.file("p.gif")), 1);
}

TEST(Imgfile, FontTextsAndMultiPictureBlocksAreRead)
{
    TempDir dir;
    // Two glyphs, code 65 as "#." and code 67 as "#", with a blank line between them.
    modbmp_test::put_file(dir.file("f.FXT"), std::vector<uint8_t>{'6', '5', '\n', '#', '.', '\n',
                                                                  '\n', '6', '7', '\n', '#', '\n'});
    ImageList list;
    ASSERT_EQ(imgfile_load(list, dir.file("f.FXT"), 0), 1);
    EXPECT_EQ(list.first, 65);
    // The list is indexed by character code and counts the gap at 66: 67 - 65 + 1 = 3. The block
    // saved below must keep this numbering, so the one-dot-wide glyph is again at index 67.
    EXPECT_EQ(list.count, 3);
    ASSERT_EQ(g16_save(list, dir.file("f.g24"), RLE_AUTO), 1);
    ImageList block;
    ASSERT_EQ(imgfile_load_frame(block, dir.file("f.g24")), 1);
    EXPECT_EQ(block.first, 65);
    EXPECT_EQ(block.count, 3);
    EXPECT_EQ(block.images[67].width(), 1);
    PixelForgeState editor;
    ASSERT_EQ(imgfile_load_for_edit(list, dir.file("f.FXT"), 0, editor), 1);
    EXPECT_EQ(list.images[65].width(), 2);
}

// The border is cut before the size is judged. The framed picture shrinks from 900 x 600 to 780 x
// 480, fits, and brings no notice. Without a cut the width is brought down to 800 and the height
// follows: 600 x 800 / 900 = 533, rounded down.
TEST(Imgfile, EditorScalesLargePicturesToMaxSize)
{
    TempDir dir;
    ASSERT_EQ(png_write(picture(900, 600), nullptr, 0, dir.file("big.png")), 1);
    ASSERT_EQ(png_write(picture(900, 600, 60), nullptr, 0, dir.file("framed.png")), 1);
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
        Notices notices;
        PixelForgeState editor;
        editor.settings.remove_border = c.remove_border;
        editor.notice = notices.fn();
        ImageList list;
        ASSERT_EQ(imgfile_load_for_edit(list, dir.file(c.name), 0, editor), 1) << c.name;
        EXPECT_EQ(int(notices.seen.size()), c.notices) << c.name << " " << c.remove_border;
        if (!notices.seen.empty()) {
            EXPECT_EQ(notices.seen[0],
                      "Information|Image is too big for PixelForge\nimage will be resized!");
        }
        EXPECT_EQ(list.images[1].width(), c.width) << c.name << " " << c.remove_border;
        EXPECT_EQ(list.images[1].height(), c.height) << c.name << " " << c.remove_border;
        // Expected in each row, also where only the border was cut and no notice came. A PNG of 5
        // x 5 dots leaves the mark at 0, see PictureConvertedMarksForeignFormats.
        EXPECT_EQ(editor.picture_converted, 1);
    }
}

TEST(Imgfile, EditorCutsBordersExceptOfTheExemptSquares)
{
    TempDir dir;
    struct Case {
        // Width 22 or 7 means that the one-dot frame went on both sides (24 - 2, 9 - 2). Being
        // square is not enough to be exempt, as 9 x 9 is cut while 8 x 8 and 24 x 24 are kept.
        // Mode 2 keeps the border of this 4-bit bitmap, though it cuts the 24-bit framed.png in
        // the test above.
        int w, h, bpp, remove_border;
        int want_w;
    } cases[] = {
        {24, 24, 4, 1, 24}, {24, 23, 4, 1, 22}, {8, 8, 8, 1, 8},    {9, 9, 8, 1, 7},
        {24, 23, 1, 1, 24}, {24, 23, 4, 0, 24}, {24, 23, 4, 2, 24}, {24, 23, 4, 3, 24},
    };
    for (const Case& c : cases) {
        const DibImage pic = picture(c.w, c.h, 1, c.bpp);
        ASSERT_EQ(bmp_write(pic, dir.file("p.bmp")), 1);
        PixelForgeState editor;
        editor.settings.remove_border = c.remove_border;
        ImageList list;
        ASSERT_EQ(imgfile_load_for_edit(list, dir.file("p.bmp"), 0, editor), 1);
        EXPECT_EQ(list.images[1].width(), c.want_w)
            << c.w << "x" << c.h << " bpp " << c.bpp << " rb " << c.remove_border;
        EXPECT_EQ(editor.picture_converted, 0);
    }
}

TEST(Imgfile, PictureConvertedMarksForeignFormats)
{
    TempDir dir;
    const DibImage pic = picture(5, 5);
    ASSERT_EQ(jpeg_write(pic, dir.file("a.jpg"), 90), 1);
    modbmp_test::put_file(dir.file("b.gif"), small_gif());
    ASSERT_EQ(png_write(pic, nullptr, 0, dir.file("c.png")), 1);
    // The smallest true-colour TGA: an 18-byte header with type 2 (uncompressed), 1 x 1 dots and
    // 24 bits, then the three bytes of its dot.
    Bytes tga(18, 0);
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    tga[16] = 24;
    tga.insert(tga.end(), {1, 2, 3});
    modbmp_test::put_file(dir.file("d.TGA"), tga);
    PixelForgeState editor;
    ImageList list;
    // One editor serves all rows, so each c.png after a foreign format shows that the mark goes
    // back to 0. The last row must leave it at 1, or the failed load below would prove nothing.
    const std::pair<const char*, int> cases[] = {
        {"a.jpg", 1}, {"c.png", 0}, {"b.gif", 1}, {"c.png", 0}, {"d.TGA", 1}};
    for (auto [name, want] : cases) {
        ASSERT_EQ(imgfile_load_for_edit(list, dir.file(name), 0, editor), 1) << name;
        EXPECT_EQ(editor.picture_converted, want) << name;
    }
    EXPECT_EQ(imgfile_load_for_edit(list, dir.file("missing.png"), 0, editor), 0);
    EXPECT_EQ(editor.picture_converted, 1);  // a failed load leaves it
}

TEST(Imgfile, SaverPicksTheWriterAndTheExportLayout)
{
    TempDir dir;
    ImageList list;
    list.first = 1;
    list.count = 2;
    // current counts from 0 relative to first, so 1 names images[2], the picture the exports are
    // compared with. Later 0 names images[1], and 5 lies past the two pictures and is refused.
    list.current = 1;
    list.images[1] = picture(4, 4);
    list.images[2] = modbmp_test::mono({"#..#", ".##.", "#..#"});
    PixelForgeState editor;
    // The same filter number means different layouts by extension: 1 is 'V' for .h but 'H' for
    // .bas.
    struct Case {
        const char* name;
        int filter;
        char layout;
    } cases[] = {{"h1.h", 1, 'V'},
                 {"h2.h", 2, 'H'},
                 {"b2.bas", 2, 'H'},
                 {"b3.bas", 3, 'V'},
                 {"b1.bas", 1, 'H'}};
    for (const Case& c : cases) {
        editor.export_filter = c.filter;
        ASSERT_EQ(imgfile_save(list, dir.file(c.name), 0, editor), 1) << c.name;
        const bool basic = std::string(c.name).ends_with(".bas");
        // The expected file comes from the exporter called directly, in a directory of its own so
        // that both can have the same name. The test thus checks the choice of writer and layout,
        // not the text of the array.
        TempDir want_dir;
        const std::string want = want_dir.file(c.name);
        ASSERT_EQ(basic ? export_basic_array(list.images[2], c.layout, want, c.name)
                        : export_c_array(list.images[2], c.layout, want, c.name),
                  1);
        EXPECT_EQ(modbmp_test::file_bytes(dir.file(c.name)), modbmp_test::file_bytes(want))
            << c.name;
    }
    // PNG gets the key as transparency.
    list.current = 0;
    list.transparent = 1;
    list.key = BgrTriple{0, 0, 0};
    ASSERT_EQ(imgfile_save(list, dir.file("k.PNG"), 0, editor), 1);
    DibImage back;
    int16_t transparent = 0;
    BgrTriple key;
    ASSERT_EQ(png_read(back, transparent, key, 128, 0, dir.file("k.PNG")), 1);
    EXPECT_EQ(transparent, 1);
    ASSERT_EQ(imgfile_save(list, dir.file("r.rle"), 0, editor), 1);
    DibImage bmp;
    ASSERT_EQ(bmp_read(bmp, dir.file("r.rle")), 1);
    EXPECT_EQ(bmp.packed, list.images[1].packed);

    // A refused save must not leave a file behind, not even an empty one.
    const auto before = dir.names().size();
    std::string error;
    EXPECT_EQ(imgfile_save(list, dir.file("x.jpg"), 0, editor, &error), 0);
    EXPECT_EQ(imgfile_save(list, dir.file("noext"), 0, editor, &error), 0);
    EXPECT_EQ(dir.names().size(), before);
    list.current = 5;
    EXPECT_EQ(imgfile_save(list, dir.file("y.bmp"), 0, editor, &error), 0);
    EXPECT_EQ(error, "no picture to save");
}

TEST(Imgfile, EditorOptionsComeFromTheSettingsFile)
{
    IniFile ini;
    PixelForgeSettings d = pixelforge_settings_read(ini);
    EXPECT_EQ(d.max_width, 800);
    EXPECT_EQ(d.max_height, 800);
    EXPECT_EQ(d.do_rle, 2);
    EXPECT_EQ(d.do_gamma, 0);
    EXPECT_EQ(d.alpha_threshold, 128);
    EXPECT_EQ(d.remove_border, 4);

    ini_parse(ini, "[PixelForge]\r\nMaxSize=640, "
                   "480\r\nDoGamma=1\r\nRemoveBorder=1\r\nAlphaThreshold=200\r\n");
    PixelForgeSettings s = pixelforge_settings_read(ini);
    EXPECT_EQ(s.max_width, 640);
    EXPECT_EQ(s.max_height, 480);
    EXPECT_EQ(s.do_gamma, 1);
    EXPECT_EQ(s.remove_border, 1);
    EXPECT_EQ(s.alpha_threshold, 200);
    // A MaxSize that is not exactly two positive numbers gives the default 800, not the 640 read
    // before.
    for (const char* bad : {"0,5", "800", "a,b", "800,800,3", "-1,20"}) {
        ini_set_string(ini, "PixelForge", "MaxSize", bad);
        EXPECT_EQ(pixelforge_settings_read(ini).max_width, 800) << bad;
    }
    // s was read before the loop, so its height is still 480, and writing it replaces the last bad
    // MaxSize in ini.
    s.max_width = 320;
    s.do_rle = 0;
    pixelforge_settings_write(ini, s);
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "MaxSize", ""), "320,480");
    const PixelForgeSettings back = pixelforge_settings_read(ini);
    EXPECT_EQ(back.max_width, 320);
    EXPECT_EQ(back.do_rle, 0);
    EXPECT_EQ(back.remove_border, 1);
}

// The same 1-bit PNG stays at 1 bit for the plain loader but becomes 4 bits for the frame loader
// and the gauge variant, so the readers' options must not be merged into one.
TEST(Imgfile, EachCallerReadsWithItsOwnVariants)
{
    TempDir dir;
    ASSERT_EQ(png_write(modbmp_test::mono({"#.", ".#"}), nullptr, 0, dir.file("bw.png")), 1);
    ImageList list;
    ASSERT_EQ(imgfile_load(list, dir.file("bw.png"), 0), 1);
    EXPECT_EQ(list.images[1].bpp(), 1);
    ASSERT_EQ(imgfile_load_frame(list, dir.file("bw.png")), 1);  // the hardcopy viewer's reading
    EXPECT_EQ(list.images[1].bpp(), 4);
    ImgfileReadOptions gauge;
    gauge.png = PngProgram::GaugeMaker;
    ASSERT_EQ(imgfile_load(list, dir.file("bw.png"), 0, gauge), 1);
    EXPECT_EQ(list.images[1].bpp(), 4);
}
