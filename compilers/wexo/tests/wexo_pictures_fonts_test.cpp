// Pictures and fonts of the Wexo compiler: BLH records and 1-bit BMP files, the size rule,
// buttons, FH7 fonts from font texts and ready records, the font numbers, 4-byte records and
// STRING_W/H over a stored font.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "wexo_support.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/byteio.h"

namespace {

constexpr size_t DATA = 6144;    // the data area's start in the object file
constexpr size_t PICTURES = 32;  // the picture table (16-bit entries)

uint32_t le16(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}

// The record an entry of a table points to (offset / 4 behind the system area).
std::string record(const std::string& eeo, size_t table, int n, size_t length)
{
    return eeo.substr(DATA + 4 * le16(eeo, table + 2 * size_t(n)), length);
}

std::string blh(int width, int height, char fill)
{
    return std::string{char(width), char(height)} +
           std::string(size_t((width + 7) / 8 * height), fill);
}

std::string first_error(const TftRun& run)
{
    return golden_first_error(run.log);
}

}  // namespace

TEST(WexoPictures, BlhRecordsAreCopiedOnFourByteUnits)
{
    const std::string a = blh(16, 16, '\x5A'), b = blh(8, 1, '\x81');
    ASSERT_EQ(a.size(), 34u);
    TftRun run = wexo_compile("WEXO418-C\nPICTURE 3 <a.blh>\nPICTURE 4 <b.blh>\n",
                              {{"a.blh", a}, {"b.blh", b}}, {"-o"});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& eeo = run.files["main.EEO"];
    EXPECT_EQ(le16(eeo, PICTURES + 6), 0u);
    EXPECT_EQ(le16(eeo, PICTURES + 8), 36u / 4);  // behind 34 bytes and 2 of fill
    EXPECT_EQ(record(eeo, PICTURES, 3, 34), a);
    EXPECT_EQ(record(eeo, PICTURES, 4, 3), b);
    EXPECT_NE(run.console.find("              size: 16x16 dots, 34 bytes\r\n"), std::string::npos);
    EXPECT_NE(run.console.find("   2 Pictures:        40 bytes"), std::string::npos) << run.console;
}

TEST(WexoPictures, SizeRuleOfTheModule)
{
    // WEXO418-C is 128 x 64: a picture may be as tall as the module is wide.
    struct Case {
        int width, height;
        bool stored;
    } cases[] = {{128, 64, true},  {64, 100, true},  {128, 128, true},
                 {129, 10, false}, {10, 129, false}, {100, 129, false}};
    for (const Case& c : cases) {
        const std::vector<std::string> rows(size_t(c.height), std::string(size_t(c.width), '.'));
        TftRun run = wexo_compile("WEXO418-C\nPICTURE 1 <p.bmp>\n", {{"p.bmp", golden_bmp1(rows)}});
        EXPECT_EQ(run.exit == 0, c.stored) << c.width << "x" << c.height << run.log;
        if (!c.stored) {
            EXPECT_EQ(first_error(run), "The Picture is to big (max. 128x64 dots) !");
        }
    }
}

TEST(WexoPictures, BmpFilesBecomeBlhRecords)
{
    const std::vector<std::string> rows = {"#........#", "..........", ".########."};
    const std::string want =
        std::string{10, 3} + "\x80\x40" + std::string("\x00\x00", 2) + "\x7F\x80";
    for (bool black_first : {false, true}) {
        TftRun run = wexo_compile("WEXO418-C\nPICTURE 1 <p.bmp>\n",
                                  {{"p.bmp", golden_bmp1(rows, black_first)}}, {"-o"});
        ASSERT_EQ(run.exit, 0) << run.log;
        EXPECT_EQ(golden_hex(record(run.files["main.EEO"], PICTURES, 1, want.size())),
                  golden_hex(want))
            << black_first;
    }
    // A 4-bit file is refused even when it uses two colours only; so is a file that is none.
    DibImage dib;
    ASSERT_TRUE(dib_create(dib, 4, 4, 4, nullptr));
    std::vector<uint8_t> four;
    ASSERT_TRUE(bmp_encode(dib, four));
    std::string cut = golden_bmp1(rows);
    cut.resize(cut.size() - 1);
    // Without its last row, the size field telling so: the reader says why it is refused.
    std::string rows_cut = golden_bmp1(rows);
    rows_cut.resize(rows_cut.size() - 4);
    put_le32(reinterpret_cast<uint8_t*>(rows_cut.data()) + 2, uint32_t(rows_cut.size()));
    // The most negative height has no size (its magnitude is no 32-bit number).
    std::string no_height = golden_bmp1(rows);
    put_le32(reinterpret_cast<uint8_t*>(no_height.data()) + 22, 0x80000000u);
    struct Case {
        std::string file, error;
    } cases[] = {
        {std::string(four.begin(), four.end()),
         "This is a Picture with 16 colors ! (max. 2colors are allowed) !"},
        {"GIF89a......", "This is not a Picturefile (*.BMP, *.BLH) !"},
        {cut, "Picturefilelength is false!"},
        {rows_cut, "Picturefilelength is false (the file ends before the picture is complete)!"},
        {no_height, "This is not a Picturefile (*.BMP, *.BLH) !"},
        {std::string(64000, 'B'), "Picturefile is to big !"},
    };
    for (const Case& c : cases) {
        TftRun run = wexo_compile("WEXO418-C\nPICTURE 1 <p.bmp>\n", {{"p.bmp", c.file}});
        EXPECT_NE(run.exit, 0);
        EXPECT_EQ(first_error(run), c.error);
    }
}

TEST(WexoPictures, ButtonsOfTwoPicturesOfOneSize)
{
    const std::string a = blh(8, 2, '\x0F'), b = blh(8, 2, '\xF0'), tall = blh(8, 3, '\xF0');
    TftRun run = wexo_compile("WEXO418-C\nPICTURE 1 <a.blh> <b.blh>\nPICTURE 2 <a.blh> <t.blh>\n"
                              "PICTURE 3 <b.blh>\nPICTURE 1 <b.blh>\n",
                              {{"a.blh", a}, {"b.blh", b}, {"t.blh", tall}}, {"-o"});
    EXPECT_NE(run.exit, 0);
    EXPECT_NE(run.log.find("Only two pictures with the same size are allowed for buttons!"),
              std::string::npos);
    EXPECT_NE(run.log.find("Button/Picturenumber 1 already exists !"), std::string::npos);
    ASSERT_NE(run.ctx, nullptr);
    const FlashImage& image = run.ctx->image;
    const std::string button =
        std::string(reinterpret_cast<const char*>(image.bytes.data()) + image.picture_table[1], 7);
    EXPECT_EQ(golden_hex(button), "00 08 02 0F 0F F0 F0");
    // The refused button left nothing: picture 3 follows the button's 8 bytes.
    EXPECT_EQ(image.picture_table[2], FLASH_UNSET);
    EXPECT_EQ(image.picture_table[3], image.picture_table[1] + 8);
}

TEST(WexoFonts, FontNumbersAndFontTextRecords)
{
    const std::string text = golden_font_text('A', 'C', 6, 8);
    TftRun run = wexo_compile("WEXO418-C\nFONT 0 <f.fxt>\nFONT 16 <f.fxt>\nFONT 15 <f.fxt>\n"
                              "FONT 1 <f.fxt>\n",
                              {{"f.fxt", text}}, {"-o"});
    EXPECT_NE(run.exit, 0);
    EXPECT_NE(run.log.find("Fontnumber 0 is wrong, (allowed: 1..15) !"), std::string::npos);
    EXPECT_NE(run.log.find("Fontnumber 16 is wrong, (allowed: 1..15) !"), std::string::npos);
    EXPECT_EQ(run.ctx->error_count, 2);
    const FlashImage& image = run.ctx->image;
    ASSERT_NE(image.font_table[15], FLASH_UNSET);
    // 16 + 3 * 3 + 3 * 8 = 49 bytes, so the next font starts 52 bytes on.
    EXPECT_EQ(image.font_table[1], image.font_table[15] + 52);
    const uint8_t* r = image.bytes.data() + image.font_table[15];
    EXPECT_EQ(golden_hex(std::string(reinterpret_cast<const char*>(r), 28)),
              "46 48 37 01 41 43 06 08 19 00 00 00 00 00 00 00 "
              "06 00 00 06 08 00 06 10 00 80 40 20");
    EXPECT_NE(run.console.find("              size: 6x8 dots, used codes: 65..67, 49 bytes"),
              std::string::npos);
}

// A font file that is no ready record is a font text, and every error of it names the font
// file and its line; an error of the whole font stands at the file's last line.
TEST(WexoFonts, FontTextErrorsNameTheFontFile)
{
    // The header of a record of one code only (first = last) is not taken as ready.
    const std::string one_code = std::string("FH7\x01\x41\x41\x06\x08\x13", 9) +
                                 std::string(7, '\0') + std::string("\x06\x00\x00", 3) +
                                 std::string(8, '\x55');
    const struct {
        std::string bytes;
        const char* block;
    } cases[] = {
        {one_code, "one.fxt>\r\n--->LINE 1: no valid Character defined !\r\n"},
        {"; no glyph\r\n;\r\n;\r\n", "one.fxt>\r\n--->LINE 3: no valid Character defined !\r\n"},
        {"65\r\n#.\r\n#..\r\n", "one.fxt>\r\n--->LINE 2: wrong character width (ASCII NR. 65)"},
    };
    for (const auto& c : cases) {
        TftRun run = wexo_compile("WEXO418-C\nFONT 1 <one.fxt>\n", {{"one.fxt", c.bytes}});
        EXPECT_EQ(run.exit, 1);
        EXPECT_NE(run.log.find(c.block), std::string::npos) << run.log;
        EXPECT_EQ(run.ctx->error_count, 1) << run.log;
    }
}

TEST(WexoFonts, StringExtentOverAStoredFont)
{
    // "AB|C" in a 6 x 8 font with a line gap of 2: two lines, 12 wide and 8 + 2 + 8 high.
    TftRun run =
        wexo_compile("WEXO418-C\nFONT 1 <f.fxt>\n!T!='AB|C'\nMACRO 1\n"
                     "#BA STRING_W(!T!,STRING_P(1,1,2),1),STRING_H(!T!,STRING_P(1,1,2),1)\n",
                     {{"f.fxt", golden_font_text('A', 'C', 6, 8)}});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::vector<uint8_t> want = {0x1B, 'B', 'A', 12, 18};
    const auto& bytes = run.ctx->image.bytes;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), want.begin(), want.end()), bytes.end());
}

TEST(WexoFonts, WinFontFromAnInstalledFace)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TftRun run = wexo_compile("WEXO418-C\nWINFONT 2 \"DejaVu Sans\",0,0,48,57,12\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_NE(run.console.find("Import WinFont \"DejaVu Sans\", ANSI\r\n"), std::string::npos);
    const FlashImage& image = run.ctx->image;
    ASSERT_NE(image.font_table[2], FLASH_UNSET);
    EXPECT_EQ(image.font_table[2] % 4, 0);
    const uint8_t* r = image.bytes.data() + image.font_table[2];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 3), "FH7");
    EXPECT_EQ(r[4], 48);
    EXPECT_EQ(r[5], 57);
    EXPECT_EQ(r[7], 12);
}
