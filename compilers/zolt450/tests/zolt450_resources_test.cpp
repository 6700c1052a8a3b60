// The Zolt450 compiler's pictures (BH7 and BMP files, pages, double pictures, #UL), the sizes
// PICTURE_W/H read back, and its fonts 1..31.
#include <gtest/gtest.h>

#include <string>

#include "golden.h"
#include "zolt450/zolt450_profile.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/dib.h"

namespace {

using Files = std::map<std::string, std::string>;

CompileRun z450(const std::string& source, const Files& files = {})
{
    return golden_compile(zolt450_profile(), source, files);
}

// A BH7 file of w x h with bpp bits and `entries` palette entries (byte 15 = flag when
// given), rows filled with fill; extra bytes are appended to spoil its length.
std::string bh7(int w, int h, int bpp, int entries = 0, uint8_t fill = 0xA5, int flag = -1)
{
    std::string f = {'\x1B', 'u', 'l', 0, 0, 0, 0, 'B', 'H', '7'};
    f += char(w & 0xFF);
    f += char(w >> 8);
    f += char(h & 0xFF);
    f += char(h >> 8);
    f += char(bpp);
    f += char(flag >= 0 ? flag : entries);
    f += std::string(size_t(entries) * 3, '\x10');
    f += std::string(size_t(h) * size_t((w * bpp + 7) / 8), char(fill));
    return f;
}

// A 1-bit BMP of w x h, ink on the diagonal.
std::string bmp1(int w, int h)
{
    DibImage dib;
    EXPECT_TRUE(dib_create(dib, w, h, 1, nullptr));
    dib_set_palette_entry(dib, 0, {255, 255, 255});
    dib_set_palette_entry(dib, 1, {0, 0, 0});
    for (int i = 0; i < std::min(w, h); ++i)
        dib_put_index(dib, i, i, 1);
    std::vector<uint8_t> file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return std::string(file.begin(), file.end());
}

// bmp1 without its last row, its size field telling the shorter length.
std::string bmp1_rows_cut(int w, int h)
{
    std::string f = bmp1(w, h);
    f.resize(f.size() - 4);
    for (int i = 0; i < 4; ++i)
        f[size_t(2 + i)] = char(f.size() >> (8 * i));
    return f;
}

// n bytes of the data at data offset at (a finished image has its data behind the system
// area).
std::string bytes_at(const CompileRun& run, int32_t at, size_t n)
{
    const auto& b = run.ctx->image.bytes;
    const int64_t from = int64_t(at) + run.ctx->finished.system_size;
    return std::string(b.begin() + from, b.begin() + from + int64_t(n));
}

struct PictureCase {
    const char* name;
    std::string module;  // module line ("" = the Zolt450-E default)
    std::string file;
    const char* message;  // first error, "" when stored
    std::string head;     // hex of the stored record's first 16 bytes when stored
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Z450PictureFiles : public testing::TestWithParam<PictureCase> {};

TEST_P(Z450PictureFiles, CheckedAndStored)
{
    const PictureCase& c = GetParam();
    CompileRun run = z450(c.module + "\nPICTURE 3 <p.pic>\n", {{"p.pic", c.file}});
    EXPECT_EQ(golden_first_error(run.log), c.message) << run.log;
    const int32_t slot = run.ctx->image.picture_table[3];
    if (c.head.empty()) {
        EXPECT_EQ(slot, FLASH_UNSET);
        EXPECT_EQ(run.ctx->image.length, 0);
        return;
    }
    ASSERT_EQ(slot, 0);
    EXPECT_EQ(golden_hex(bytes_at(run, 0, 16)), c.head);
    EXPECT_EQ(run.ctx->resources.picture_bytes, run.ctx->image.length - 578 - 3);
}

std::string compressed_bmp()
{
    std::string f = bmp1(10, 3);
    f[30] = 1;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Z450PictureFiles,
    testing::Values(
        PictureCase{"bh7_mono", "", bh7(8, 2, 1), "",
                    "1B 75 6C 00 00 00 00 42 48 37 08 00 02 00 01 00"},
        // 16 colours of width 3: rows of 2 bytes as the format has them.
        PictureCase{"bh7_16_colours_odd_width", "ZoltTFT61-R", bh7(3, 2, 4, 16), "",
                    "1B 75 6C 00 00 00 00 42 48 37 03 00 02 00 04 10"},
        PictureCase{"bh7_256_colours_count_0", "ZoltTFT61-R", bh7(2, 2, 8, 256, 1, 0), "",
                    "1B 75 6C 00 00 00 00 42 48 37 02 00 02 00 08 00"},
        PictureCase{"bh7_16_colours_on_mono", "", bh7(8, 2, 4, 16),
                    "This is a Picture with 16 colors ! (max. 2colors are allowed) !", ""},
        PictureCase{"bh7_16_bit", "ZoltTFT61-R", bh7(2, 2, 16),
                    "Picture with 65536 colors are not supported!", ""},
        PictureCase{"bh7_length", "", bh7(8, 2, 1) + "x", "Picturefilelength is false!", ""},
        PictureCase{"bh7_too_wide", "", bh7(321, 1, 1),
                    "The Picture is to big (max. 320x240 dots) !", ""},
        PictureCase{"bh7_deep_bits", "", bh7(1, 1, 200),
                    "This is a Picture with 2147483648 colors ! (max. 2colors are allowed) !", ""},
        PictureCase{"bmp_mono", "", bmp1(10, 3), "",
                    "1B 75 6C 00 00 00 00 42 48 37 0A 00 03 00 01 00"},
        PictureCase{"bmp_size_field", "", bmp1(10, 3) + "xx", "Picturefilelength is false!", ""},
        PictureCase{"bmp_rows_cut", "", bmp1_rows_cut(10, 3),
                    "Picturefilelength is false (the file ends before the picture is complete)!",
                    ""},
        PictureCase{"bmp_compressed", "", compressed_bmp(),
                    "Only uncompressed Pictures are allowed !", ""},
        PictureCase{"bmp_too_tall", "", bmp1(8, 241), "The Picture is to big (max. 320x240 dots) !",
                    ""},
        PictureCase{"other", "", "GIF89a", "This is not a Picturefile (*.BMP, *.BH7) !", ""},
        PictureCase{"file_limit", "", bh7(8, 2, 1) + std::string(9982, 'x'),
                    "Picturefile is to big !", ""}));

TEST(Z450Pictures, BmpRowsTopFirstInkSet)
{
    CompileRun run = z450("PICTURE 0 <p.bmp>\n", {{"p.bmp", bmp1(10, 3)}});
    ASSERT_EQ(run.ctx->resources.picture_bytes, 16 + 3 * 2) << run.log;
    EXPECT_EQ(golden_hex(bytes_at(run, 16, 6)), "80 00 40 00 20 00");
}

// Pages of pictures, the fallback to page 0 and the double picture's halves, read back in
// the bytes of macros on pages.
TEST(Z450Pictures, PagesAndExtents)
{
    CompileRun run =
        z450("PICTURE 7 <a.bh7>\n"
             "PICTURE 7[2] <b.bh7>\n"
             "PICTURE 7[2] <a.bh7>\n"
             "PICTURE 8[1] <a.bh7> <c.bh7>\n"
             "EXPORTMACRO 2\n"
             "MAKRO 1[2]\n#ZT PICTURE_W(7),PICTURE_H(7),PICTURE_W(7,0)\n"
             "MAKRO 1[3]\n#ZT PICTURE_W(7),PICTURE_H(7),PICTURE_H(8,1)\n"
             "MAKRO 2\n#ZT PICTURE_W(9)\n",
             {{"a.bh7", bh7(8, 2, 1)}, {"b.bh7", bh7(16, 4, 1)}, {"c.bh7", bh7(8, 2, 1, 0, 0x5A)}});
    EXPECT_EQ(golden_first_error(run.log), "Button/Picturenumber 7 already exists !");
    EXPECT_NE(run.log.find("PICTURE number 9 is not available!"), std::string::npos) << run.log;
    EXPECT_EQ(golden_hex(run.files["Macro_1_page_2.bin"]), "1B 5A 54 10 04 08");
    EXPECT_EQ(golden_hex(run.files["Macro_1_page_3.bin"]), "1B 5A 54 08 02 02");
    EXPECT_EQ(run.ctx->resources.pictures, 3);

    // The double picture: the second file's header with the height doubled and byte 15 set,
    // its rows, then the first's.
    const int32_t at = run.ctx->image.picture_table[256 + 8];
    ASSERT_GE(at, 0);
    EXPECT_EQ(golden_hex(bytes_at(run, at, 24)),
              "1B 75 6C 00 00 00 00 42 48 37 08 00 04 00 01 01 5A 5A A5 A5 1B 5A 54 10");
}

TEST(Z450Pictures, DoublePictureErrors)
{
    struct Case {
        std::string line;
        const char* message;
    };
    const Files files = {{"a.bh7", bh7(8, 2, 1)},
                         {"b.bh7", bh7(16, 2, 1)},
                         {"d.bh7", bh7(8, 4, 1, 0, 0xA5, 1)},
                         {"k.bh7", bh7(8, 2, 4, 16)}};
    for (const Case& c :
         {Case{"<a.bh7> <b.bh7>", "Only two pictures with the same size are allowed!"},
          Case{"<d.bh7> <a.bh7>", "d.bh7> is already a double-picture"},
          Case{"<a.bh7> <d.bh7>", "d.bh7> is already a double-picture"},
          Case{"<k.bh7> <k.bh7>", "Only monochrome pictures can be a double-picture !"}}) {
        CompileRun run = z450("ZoltTFT61-R\nPICTURE 1 " + c.line + "\n", files);
        EXPECT_NE(golden_first_error(run.log).find(c.message), std::string::npos) << c.line << "\n"
                                                                                  << run.log;
        EXPECT_EQ(run.ctx->image.picture_table[1], FLASH_UNSET) << c.line;
        EXPECT_EQ(run.ctx->image.length, 0) << c.line;
    }
}

// #UL appends its command, then the picture record, both counted into the macro.
TEST(Z450Pictures, LoadPictureCommand)
{
    CompileRun run = z450("EXPORTMACRO 2\nMACRO 1\n#UL 1,300 <a.bh7>\n", {{"a.bh7", bh7(8, 1, 1)}});
    EXPECT_EQ(golden_hex(run.files["Macro_1.bin"]),
              "1B 55 4C 01 00 2C 01 1B 75 6C 00 00 00 00 42 48 37 08 00 01 00 01 00 A5");
}

const std::string FONT_TEXT = "65\n#.\n.#\n\n66\n##\n##\n";

TEST(Z450Fonts, SlotsOneToThirtyOne)
{
    CompileRun run =
        z450("FONT 31 <f.fxt>\nFONT 32 <f.fxt>\nFONT 0 <f.fxt>\n"
             "!T!='AB'\nEXPORTMACRO 2\nMACRO 1\n#ZT STRING_W(!T!,0,31),STRING_H(!T!,0,31)\n"
             "#ZT STRING_W(!T!,0,5)\n",
             {{"f.fxt", FONT_TEXT}});
    EXPECT_EQ(golden_first_error(run.log), "Fontnumber 32 is wrong, (allowed: 1..31) !");
    EXPECT_NE(run.log.find("Fontnumber 0 is wrong, (allowed: 1..31) !"), std::string::npos);
    EXPECT_NE(run.log.find("font number 5 is not available!"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("\r\n            size: 2x2 dots, used codes: 65..66, "),
              std::string::npos)
        << run.log;
    EXPECT_EQ(run.ctx->image.font_table[31], 0);
    EXPECT_EQ(run.ctx->resources.fonts, 1);
    EXPECT_EQ(golden_hex(run.files["Macro_1.bin"].substr(0, 5)), "1B 5A 54 04 02");
}

}  // namespace
