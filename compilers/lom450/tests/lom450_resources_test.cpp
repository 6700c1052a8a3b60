// The LOM450 compiler's pictures (BH7 and BMP files made here), buttons, borders, the pattern
// and touch-key fonts and fonts 7..16, with the addresses their tables receive.
#include <gtest/gtest.h>

#include <functional>

#include "bmp_long_header.h"
#include "support/lom450_compile.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/dib.h"

namespace {

using Files = std::map<std::string, std::string>;
using IndexOf = std::function<uint32_t(int x, int y)>;

// Offsets in main.DFO. The 16 font addresses of 3 bytes take up 0..47, and the 768 bytes from 48
// to 815 hold 256 picture addresses of 3 bytes.
constexpr size_t PICTURE_TABLE = 48;
constexpr size_t MACRO_TABLE = 816;
// The entry of border 21, at 816 + 6852 = 7668. Border n follows at 3 * (n - 21) bytes behind it.
constexpr size_t BORDER_TABLE = MACRO_TABLE + 6852;

// A BMP of w x h with bpp bits and `entries` table entries (entry i is red 3i, green 2i,
// blue i); every pixel's index from index_of.
std::string bmp(int w, int h, int bpp, uint32_t entries, const IndexOf& index_of)
{
    DibImage dib;
    // EXPECT and not ASSERT, because an ASSERT macro returns without a value and cannot stand in a
    // function that returns a string.
    EXPECT_TRUE(dib_alloc(dib, w, h, bpp, entries));
    for (uint32_t i = 0; i < entries; ++i)
        dib_set_palette_entry(dib, i, {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_put_index(dib, x, y, index_of(x, y));
    std::vector<uint8_t> file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return std::string(file.begin(), file.end());
}

std::string bmp4(int w, int h)
{
    // The index repeats every 16 dots, so widths above 16 still use valid palette entries.
    return bmp(w, h, 4, 16, [](int x, int) { return uint32_t(x % 16); });
}

// A BH7 file of w x h with bpp bits and `entries` palette entries, rows of 0xA5.
std::string bh7(int w, int h, int bpp, int entries)
{
    // Bytes 0..9 are the fixed start. Bytes 10..15 follow as width and height, low byte first,
    // then the depth and the palette count.
    std::string f = {'\x1B', 'u', 'l', 0, 0, 0, 0, 'B', 'H', '7'};
    f += {char(w & 0xFF), char(w >> 8), char(h & 0xFF), char(h >> 8), char(bpp), char(entries)};
    f += std::string(size_t(entries) * 3, '\x10');
    // Rows are rounded up to whole bytes: 5 dots of 4 bits are 20 bits, and (20 + 7) / 8 gives 3
    // bytes.
    return f + std::string(size_t(h) * size_t((w * bpp + 7) / 8), '\xA5');
}

// A monospaced font text: the codes first..last, each glyph w x h with a frame of ink.
std::string font_text(int first, int last, int w, int h)
{
    std::string out;
    for (int c = first; c <= last; ++c) {
        out += std::to_string(c) + "\n";
        for (int y = 0; y < h; ++y) {
            // Ink on all four edges makes the glyph fill its w x h cell, so the expected font size
            // is plain from the arguments.
            for (int x = 0; x < w; ++x)
                out += (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? '#' : '.';
            out += "\n";
        }
    }
    return out;
}

struct PictureCase {
    const char* name;
    const char* module;
    std::string file;
    std::string message;  // first error, "" when stored
    std::string head;     // hex of the record's bytes 10..15 when stored
};

TEST(Lom450Pictures, CheckedAndStoredAsBh7Records)
{
    // In a head such as 18 00 0A 00 04 10 the width is 24, the height 10, the depth 4 bits and the
    // palette 16 entries. The BH7 case with its first byte moved to the end keeps the right
    // length, so it fails on its signature alone. The last case has exactly
    // LOM450_PICTURE_FILE_LIMIT bytes, which is already refused.
    const PictureCase cases[] = {
        {"4-bit BMP", "LOM450K-E", bmp4(24, 10), "", "18 00 0A 00 04 10"},
        // 16 table entries of an 8-bit picture are packed into 4 bits.
        {"8-bit BMP, 16 entries", "LOM450K-E",
         bmp(5, 2, 8, 16, [](int x, int y) { return uint32_t(x + 5 * y); }), "",
         "05 00 02 00 04 10"},
        {"8-bit BMP, 256 entries", "LOM450K-E", bmp(5, 2, 8, 256, [](int, int) { return 0u; }),
         "This is a Picture with 256 colors ! (max. 16colors are allowed) !", ""},
        {"1-bit BMP", "LOM450-E", bmp(9, 3, 1, 2, [](int x, int) { return uint32_t(x & 1); }), "",
         "09 00 03 00 01 00"},
        // The colour table is counted behind the info header, whatever its length.
        {"8-bit BMP, 16 entries, version 4 header", "LOM450K-E",
         bmp_long_header(bmp(5, 2, 8, 16, [](int x, int y) { return uint32_t(x + 5 * y); }), 108),
         "", "05 00 02 00 04 10"},
        {"1-bit BMP, version 5 header", "LOM450-E",
         bmp_long_header(bmp(9, 3, 1, 2, [](int x, int) { return uint32_t(x & 1); }), 124), "",
         "09 00 03 00 01 00"},
        {"4-bit BMP on the monochrome row", "LOM450-E", bmp4(8, 8),
         "This is a Picture with 16 colors ! (max. 2colors are allowed) !", ""},
        // A 4-bit row of 5 dots takes 3 bytes.
        {"4-bit BH7, width 5", "LOM450K-E", bh7(5, 4, 4, 16), "", "05 00 04 00 04 10"},
        {"BH7 a byte short", "LOM450K-E", bh7(5, 4, 4, 16).substr(1) + "\x1B",
         "This is not a Picturefile (*.BMP, *.BH7) !", ""},
        {"BH7 of a wrong length", "LOM450K-E", bh7(5, 4, 4, 16) + "x",
         "Picturefilelength is false!", ""},
        {"BH7 too wide", "LOM450-E", bh7(321, 1, 1, 0),
         "The Picture is to big (max. 320x240 dots) !", ""},
        {"80000 bytes", "LOM450-E", "BM" + std::string(79998, 'x'), "Picturefile is to big !", ""},
    };
    for (const PictureCase& c : cases) {
        CompileRun run =
            lom450_compile(std::string(c.module) + "\nPICTURE 7 <p.pic>\n", {{"p.pic", c.file}});
        EXPECT_EQ(lom450_first_error(run), c.message) << c.name;
        // A refused picture has no record or address to look at.
        if (!c.message.empty())
            continue;
        const std::string& image = run.files["main.DFO"];
        // Picture 7 has its address at 48 + 7 * 3 = 69.
        const uint32_t at = lom450_u24(image, PICTURE_TABLE + 7 * 3);
        // The picture is the only data of the project, so it starts right behind the system area,
        // whose size depends on the model.
        EXPECT_EQ(at, std::string(c.module) == "LOM450-E" ? 8514u : 10050u) << c.name;
        EXPECT_EQ(golden_hex(image.substr(at + 10, 6)), c.head) << c.name;
        EXPECT_EQ(image.substr(at, 3), "\x1Bul") << c.name;
    }
    // The 8-bit picture's indexes two to a byte, the first in the high nibble.
    CompileRun packed = lom450_compile(
        "LOM450K-E\nPICTURE 0 <p.bmp>\n",
        {{"p.bmp", bmp(5, 2, 8, 16, [](int x, int y) { return uint32_t(x + 5 * y); })}});
    const std::string& image = packed.files["main.DFO"];
    // The pixels start behind 16 header bytes and 16 palette entries of 3 bytes. A row of 5 dots
    // takes 3 bytes, so the low nibble of each row's last byte is a 0 of padding.
    EXPECT_EQ(golden_hex(image.substr(10050 + 16 + 48)), "01 23 40 56 78 90");
}

TEST(Lom450Pictures, ButtonEntryHoldsTheSecondThenTheFirst)
{
    // The second file is an 8-bit bitmap with 16 entries, which is packed to 4 bits and so may be
    // paired with a.bmp. The third is one row too tall and the fourth has only 1 bit, for the
    // refusals below.
    const Files files = {{"a.bmp", bmp4(20, 10)},
                         {"b.bmp", bmp(20, 10, 8, 16, [](int, int) { return 3u; })},
                         {"c.bmp", bmp4(20, 11)},
                         {"m.bmp", bmp(20, 10, 1, 2, [](int, int) { return 0u; })}};
    CompileRun run = lom450_compile("LOM450K-E\nBUTTON 3 <a.bmp> <b.bmp>\n", files);
    ASSERT_EQ(run.exit, 0) << run.console;
    const std::string& image = run.files["main.DFO"];
    // Header, palette and 10 rows of 20 / 2 = 10 bytes: 16 + 48 + 100 = 164 bytes for one picture,
    // hence the 328 bytes the console shows for the button.
    const size_t record = 16 + 48 + 10 * 10;
    // Button 3 is the six-byte entry 1155, at 816 + 6930 = 7746. Its first half points at the
    // second picture, stored one record behind the system area.
    EXPECT_EQ(lom450_u24(image, MACRO_TABLE + 1155 * 6), 10050u + record);
    EXPECT_EQ(lom450_u24(image, MACRO_TABLE + 1155 * 6 + 3), 10050u);
    EXPECT_EQ(image.size(), 10050u + 2 * record);
    // The entry of button 2 beside it is still unset, all bytes 0xFF.
    EXPECT_EQ(image.substr(MACRO_TABLE + 1154 * 6, 6), std::string(6, '\xFF'));
    EXPECT_NE(run.console.find("   1 Buttons:         328 bytes\r\n"), std::string::npos)
        << run.console;

    const struct {
        const char* line;
        const char* message;
        int buttons_before;  // stored before the refused one
    } errors[] = {
        {"BUTTON 0 <a.bmp> <b.bmp>", "Buttonnumber 0 is wrong, (allowed: 1..127) !", 0},
        {"BUTTON 128 <a.bmp> <b.bmp>", "Buttonnumber 128 is wrong, (allowed: 1..127) !", 0},
        {"BUTTON", "No Buttonnumber !", 0},
        {"BUTTON 1 <a.bmp>", "missing 2nd Picturefile for Button !", 0},
        {"BUTTON 1 <a.bmp> <m.bmp>", "Only pictures with 16 colors are allowed for buttons!", 0},
        {"BUTTON 1 <a.bmp> <c.bmp>",
         "Only two pictures with the same size are allowed for buttons!", 0},
        {"BUTTON 1 <a.bmp> <b.bmp>\nBUTTON 1 <a.bmp> <b.bmp>", "Buttonnumber 1 already exists !",
         1},
    };
    for (const auto& e : errors) {
        CompileRun bad = lom450_compile(std::string("LOM450K-E\n") + e.line + "\n", files);
        EXPECT_EQ(lom450_first_error(bad), e.message) << e.line;
        // A refused button stores nothing.
        EXPECT_EQ(bad.ctx->image.length, 10050 + e.buttons_before * 2 * int32_t(record)) << e.line;
    }
}

TEST(Lom450Pictures, BorderRecordsOnTheColourRow)
{
    // Row 0: four dots of index 1, then 0; dot (23, 23) index 14 (2 in its low bits).
    const IndexOf dots = [](int x, int y) {
        return uint32_t(y == 0 && x < 4 ? 1 : x == 23 && y == 23 ? 14 : 0);
    };
    std::string compressed = bmp(24, 24, 4, 16, dots);
    // Byte 30 of a BMP file is the low byte of its compression field, and 2 stands for RLE4. The
    // pixels stay unpacked, since the header alone must cause the refusal.
    compressed[30] = 2;
    // Without its last row, the size field telling so.
    std::string cut = bmp(24, 24, 4, 16, dots);
    // A row of 24 dots at 4 bits is 12 bytes and needs no padding to a multiple of four.
    cut.resize(cut.size() - 12);
    // The size field is the four bytes from offset 2, low byte first. With it corrected the file
    // passes the probe's size check, and the missing row is found only by the decoder, whose
    // longer message is expected below.
    for (int i = 0; i < 4; ++i)
        cut[size_t(2 + i)] = char(cut.size() >> (8 * i));
    // The file with an extra byte keeps its old size field, so the probe refuses it. The 8-bit one
    // has only 16 colours, but a border is not packed down as a button picture is.
    const Files files = {{"b.bmp", bmp(24, 24, 4, 16, dots)},
                         {"w.bmp", bmp(25, 24, 4, 16, dots)},
                         {"e.bmp", bmp(24, 24, 8, 16, [](int, int) { return 0u; })},
                         {"z.bmp", compressed},
                         {"t.bmp", bmp(24, 24, 4, 16, dots) + "x"},
                         {"c.bmp", cut},
                         {"n.txt", "not a picture"}};
    CompileRun run = lom450_compile("LOM450K-E\nBORDER 22 <b.bmp>\nBORDER 40 <b.bmp>\n", files);
    ASSERT_EQ(run.exit, 0) << run.console;
    const std::string& image = run.files["main.DFO"];
    // Border 21 was not given, so the first entry of the table stays unset.
    EXPECT_EQ(image.substr(BORDER_TABLE, 3), "\xFF\xFF\xFF");
    EXPECT_EQ(lom450_u24(image, BORDER_TABLE + 3), 10050u);
    // Border 40 is the last of the 20 entries, at 19 * 3 = 57 bytes behind the first. Its record
    // follows the 144 bytes of border 22.
    EXPECT_EQ(lom450_u24(image, BORDER_TABLE + 19 * 3), 10050u + 144);
    const std::string record = image.substr(10050, 144);
    std::string expected(144, '\0');
    // Four dots of index 1 are the bit pairs 01 01 01 01, which make 0x55.
    expected[0] = '\x55';
    // Dot (23, 23) is in byte 23 * 6 + 5 = 143, in the lowest two bits, and 14 & 3 is 2.
    expected[143] = '\x02';
    EXPECT_EQ(golden_hex(record), golden_hex(expected));
    EXPECT_NE(run.console.find("   2 Borders:         288 bytes\r\n"), std::string::npos);

    const struct {
        const char* line;
        const char* message;
    } errors[] = {
        {"BORDER 20 <b.bmp>", "Bordernumber 20 is wrong, (allowed: 21..40) !"},
        {"BORDER", "No Bordernumber !"},
        {"BORDER 21 <w.bmp>",
         "only pictures with 16 colors and 24x24 Pixel are allowed for borders!"},
        {"BORDER 21 <e.bmp>",
         "only pictures with 16 colors and 24x24 Pixel are allowed for borders!"},
        {"BORDER 21 <z.bmp>", "Only uncompressed Pictures are allowed !"},
        {"BORDER 21 <t.bmp>", "Picturefilelength is false!"},
        {"BORDER 21 <c.bmp>",
         "Picturefilelength is false (the file ends before the picture is complete)!"},
        {"BORDER 21 <n.txt>", "This is not a Picturefile (*.BMP) !"},
        {"BORDER 21 <b.bmp>\nBORDER 21 <b.bmp>", "Bordernumber 21 already exists !"},
    };
    for (const auto& e : errors) {
        // Each line is compiled in a project of its own, so no border number is taken by an
        // earlier case.
        CompileRun bad = lom450_compile(std::string("LOM450K-E\n") + e.line + "\n", files);
        EXPECT_EQ(lom450_first_error(bad), e.message) << e.line;
    }
}

TEST(Lom450Fonts, SlotsOfFontsPatternAndTouchKeys)
{
    // The glyph rows of the bad font differ in length, two dots and then one, so the file is no
    // valid font text.
    const Files files = {{"f.fxt", font_text(48, 57, 6, 8)},
                         {"p.fxt", font_text(0, 3, 16, 16)},
                         {"k.fxt", font_text(1, 2, 24, 24)},
                         {"bad.fxt", "'A'\n##\n#\n"}};
    // The LOM450-E row has fewer than 3 colours, so BORDER takes a touch-key font here and no
    // number.
    CompileRun run =
        lom450_compile("LOM450-E\nFONT 7 <f.fxt>\nPATTERN <p.fxt>\nBORDER <k.fxt>\nFONT 16 "
                       "<f.fxt>\n",
                       files);
    ASSERT_EQ(run.exit, 0) << run.console;
    const std::string& image = run.files["main.DFO"];
    const uint32_t font7 = lom450_u24(image, 6 * 3);
    // Font 7 comes first in the source and therefore starts the data, although its slot is number
    // 6.
    EXPECT_EQ(font7, 8514u);
    // Behind the four fixed bytes stand the first and last code, 0x30 and 0x39 for 48..57, then
    // the width 6 and the height 8.
    EXPECT_EQ(image.substr(font7, 8), std::string("FH7\x01\x30\x39\x06\x08", 8));
    // The length 8 has to be given: the first code of the pattern font is 0, and a plain literal
    // would end at that byte.
    EXPECT_EQ(image.substr(lom450_u24(image, 0), 8), std::string("FH7\x01\x00\x03\x10\x10", 8));
    EXPECT_EQ(image.substr(lom450_u24(image, 3), 8), std::string("FH7\x01\x01\x02\x18\x18", 8));
    EXPECT_EQ(image.substr(lom450_u24(image, 15 * 3), 8), image.substr(font7, 8));
    EXPECT_EQ(image.substr(6, 12), std::string(12, '\xFF'));  // slots 2..5
    EXPECT_NE(run.console.find("Open Border Font-File <"), std::string::npos);
    // The pattern and touch-key fonts are counted together with the two numbered ones.
    EXPECT_NE(run.console.find("   4 Fonts:"), std::string::npos);

    // A ready record is taken as it stands.
    const std::string record = image.substr(font7, 16 + 10 * 3 + 10 * 8);
    CompileRun ready = lom450_compile("FONT 9 <r.fh7>\n", {{"r.fh7", record}});
    ASSERT_EQ(ready.exit, 0) << ready.console;
    // The project names no module and its data still starts at 8514. Comparing up to the end of
    // the file also shows that nothing follows the record.
    EXPECT_EQ(ready.files["main.DFO"].substr(8514), record);

    const struct {
        const char* line;
        std::string message;
    } errors[] = {
        {"FONT 6 <f.fxt>", "Fontnumber 6 is wrong, (allowed: 7..16) !"},
        {"FONT 17 <f.fxt>", "Fontnumber 17 is wrong, (allowed: 7..16) !"},
        {"FONT 7,8 <f.fxt>", "too many parameters !"},
        {"FONT <f.fxt>", "no Fontnumber !"},
        {"FONT 7 <f.fxt>\nFONT 7 <f.fxt>", "Fontnumber 7 already exists !"},
        {"FONT 7 <bad.fxt>", "No valid Font- Textfile $WORK/bad.fxt !"},
        {"FONT 7 <none.fxt>", "Cannot Open Fontfile $WORK/none.fxt !"},
        {"PATTERN <f.fxt>", "This is not a valid Pattern-Fontfile (monospaced characters with "
                            "16x16 dots) !"},
        {"PATTERN <p.fxt>\nPATTERN <p.fxt>", "Pattern Fontfile already exists !"},
        {"BORDER <p.fxt>", "This is not a valid Touch-Key-Fontfile (monospaced characters with "
                           "24x24 dots) !"},
        {"BORDER <k.fxt>\nBORDER <k.fxt>", "Touch-Key Fontfile already exists !"},
    };
    for (const auto& e : errors) {
        CompileRun bad = lom450_compile(std::string("LOM450-E\n") + e.line + "\n", files);
        std::string got = lom450_first_error(bad);
        const std::string work = bad.ctx ? bad.ctx->io.work_dir : "";
        // Font messages contain the full path, which depends on the work folder, so that part is
        // replaced before comparing. An empty folder name must be skipped: find would match it at
        // position 0 every time and the loop would not end.
        if (!work.empty())
            for (size_t at; (at = got.find(work)) != std::string::npos;)
                got.replace(at, work.size(), "$WORK");
        EXPECT_EQ(got, e.message) << e.line;
    }
}

}  // namespace
