/*
 * Checks the export of one-bit pictures as C or BASIC array source. A picture is first packed into
 * bytes, two for the size and then rows or bands, and those bytes are turned into text together
 * with an array name and a description. The file functions do all of this in one call and take the
 * array name from the output path. Their results are therefore compared with the separate steps,
 * whose exact output is fixed by the earlier tests.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "imaging/formats/export_source.h"
#include "modbmp_test_support.h"

using namespace modbmp_test;

namespace {

const std::vector<std::string> SMALL = {"#........#", ".#......#.", "##########"};

size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    // Moves on by one character after each match, so overlapping matches would count too.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(ExportSource, PacksBothLayoutsBehindTheSizeHeader)
{
    const DibImage dib = mono(SMALL);
    // Ten pixels take two bytes a row, so the last pixel of row 0 is the 0x40 in its second byte.
    EXPECT_EQ(export_pack_horizontal(dib), (Bytes{10, 3, 0x80, 0x40, 0x40, 0x80, 0xFF, 0xC0}));
    // Vertical: one band, bits 3 to 7 of every byte clear.
    EXPECT_EQ(export_pack_vertical(dib), (Bytes{10, 3, 5, 6, 4, 4, 4, 4, 4, 4, 6, 5}));

    DibImage wide, deep;
    ASSERT_TRUE(dib_create(wide, 256, 2, 1, nullptr));
    ASSERT_TRUE(dib_create(deep, 2, 2, 8, nullptr));
    for (const DibImage* bad : {&wide, &deep}) {
        EXPECT_FALSE(export_pack_horizontal(*bad));
        EXPECT_FALSE(export_pack_vertical(*bad));
    }
    EXPECT_FALSE(export_pack_horizontal(DibImage{}));
}

TEST(ExportSource, ExactTexts)
{
    // Dereferenced without a check because this small one-bit picture is known to pack. The length
    // of 8 in both texts counts the two size bytes as well as the six data bytes.
    const Bytes packed = *export_pack_horizontal(mono(SMALL));
    EXPECT_EQ(export_c_text(packed, "Image_small_pic", "pic.bmp"),
              "/* File 'pic.bmp' as include\r\n"
              "\r\n the array starts with a 2 byte header:"
              "\r\n  1th Byte: Width of image in dots"
              "\r\n  2th Byte: Height of image in dots"
              "\r\n  After that image data will follow */\r\n"
              "\r\n#define Image_small_pic_LEN  8\r\n"
              "\r\nunsigned char Image_small_pic[Image_small_pic_LEN] ="
              "\r\n{"
              "\r\n   10,  3,"
              "\r\n  128, 64, 64,128,255,192"
              "\r\n};\r\n");
    EXPECT_EQ(export_basic_text(packed, "Image_small_pic", "pic.bmp"),
              "'File 'pic.bmp' as array\r\n"
              "\r\n'the array starts with a 2 byte header:"
              "\r\n' 1th Byte: Width of image in dots"
              "\r\n' 2th Byte: Height of image in dots"
              "\r\n' After that font data will follow\r\n"
              "\r\nDim Image_small_pic(8)=_"
              "\r\n{_"
              "\r\n   10,  3,_"
              "\r\n  128, 64, 64,128,255,192_"
              "\r\n};\r\n");
}

TEST(ExportSource, ArrayNames)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // Both slash kinds end the folder part, and only the last extension goes. The dot in dir.x
    // belongs to a folder, so noext stays whole. Spaces become underscores, while tab and 0x7F are
    // dropped.
    for (Case c : {Case{"out/logo 1.h", "Image_logo_1"}, Case{"icons.big.h", "Image_icons.big"},
                   Case{"C:\\pics\\a b.bas", "Image_a_b"}, Case{"dir.x/noext", "Image_noext"},
                   Case{"dir/.h", "Image_"}, Case{"a\tb\x7f.h", "Image_ab"}}) {
        EXPECT_EQ(export_array_name(c.path), c.name) << c.path;
    }
}

TEST(ExportSource, NamesCannotLeaveTheirCommentOrLine)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // In the last case the newline stands between * and /. Dropping it joins them into a comment
    // end, so the split has to work on the text after control characters are gone.
    for (Case c : {Case{"plain.bmp", "plain.bmp"}, Case{"a*/b", "a* /b"}, Case{"**//", "** //"},
                   Case{"x\r\n#include <evil>", "x#include <evil>"}, Case{"*\n/", "* /"}}) {
        EXPECT_EQ(export_clean_text(c.in), c.out) << c.in;
    }
    const Bytes packed = *export_pack_horizontal(mono({"#"}));
    const std::string c_text = export_c_text(packed, "Image_x", "doc */ int evil; /*\nsecond");
    // The one match is the end of the generated comment itself; a second would mean that the
    // description closed it early.
    EXPECT_EQ(count_of(c_text, "*/"), 1u);
    EXPECT_EQ(c_text.substr(0, c_text.find('\r')),
              "/* File 'doc * / int evil; /*second' as include");
    const std::string bas_text = export_basic_text(packed, "Image_x", "doc\r\nPRINT 1");
    // A BASIC comment runs to the end of its line, so the line break must go or PRINT 1 would
    // become a statement.
    EXPECT_EQ(bas_text.substr(0, bas_text.find('\r')), "'File 'docPRINT 1' as array");
}

TEST(ExportSource, SixteenBySixteenToFiles)
{
    TempDir dir;
    const DibImage dib = scatter(16, 16);
    const std::string path = dir.file("logo 1.h");
    struct Case {
        char layout;
        bool vertical;
    };
    // V picks the vertical layout; H and the unknown letter x both give the horizontal one.
    for (Case c : {Case{'V', true}, Case{'H', false}, Case{'x', false}}) {
        ASSERT_TRUE(export_c_array(dib, c.layout, path, "logo.bmp"));
        const std::string text = [&] {
            Bytes b = file_bytes(path);
            return std::string(b.begin(), b.end());
        }();
        const Bytes packed = c.vertical ? *export_pack_vertical(dib) : *export_pack_horizontal(dib);
        // Two size bytes and 16 * 2 data bytes, the same for both layouts because the picture is
        // square.
        EXPECT_EQ(packed.size(), 34u);
        EXPECT_EQ(text, export_c_text(packed, "Image_logo_1", "logo.bmp")) << c.layout;
        EXPECT_NE(text.find("#define Image_logo_1_LEN  34\r\n"), std::string::npos);
        // The size line, then two lines of 16 data bytes.
        const size_t open = text.find("{\r\n");
        const std::string body = text.substr(open + 3, text.find("\r\n};") - open - 3);
        EXPECT_EQ(count_of(body, "\r\n"), 2u);
        // The 34 values have 33 commas between them, and the last value has none after it.
        EXPECT_EQ(count_of(body, ","), 1u + 32u);
        // Equal counts mean that no line ends in a bare newline.
        EXPECT_EQ(count_of(text, "\n"), count_of(text, "\r\n"));
    }
    const std::string bas = dir.file("logo 1.bas");
    ASSERT_TRUE(export_basic_array(dib, 'H', bas, "logo.bmp"));
    const Bytes b = file_bytes(bas);
    EXPECT_EQ(std::string(b.begin(), b.end()),
              export_basic_text(*export_pack_horizontal(dib), "Image_logo_1", "logo.bmp"));
    ASSERT_TRUE(export_basic_array(dib, 'V', bas, ""));
    const Bytes v = file_bytes(bas);
    EXPECT_EQ(std::string(v.begin(), v.end()),
              export_basic_text(*export_pack_vertical(dib), "Image_logo_1", ""));
}

// A picture that cannot be packed must fail before a file is made, and a missing folder must not
// be created. The last check gives one byte, too short for the size header, and expects empty
// text.
TEST(ExportSource, FailuresWriteNothing)
{
    TempDir dir;
    DibImage deep, wide;
    ASSERT_TRUE(dib_create(deep, 4, 4, 4, nullptr));
    ASSERT_TRUE(dib_create(wide, 300, 4, 1, nullptr));
    EXPECT_FALSE(export_c_array(deep, 'H', dir.file("a.h"), "d"));
    EXPECT_FALSE(export_basic_array(wide, 'V', dir.file("a.bas"), "d"));
    EXPECT_FALSE(export_c_array(mono({"#"}), 'H', dir.file("no/dir/a.h"), "d"));
    EXPECT_TRUE(dir.names().empty());
    EXPECT_EQ(export_c_text(Bytes{1}, "n", "d"), "");
}

}  // namespace
