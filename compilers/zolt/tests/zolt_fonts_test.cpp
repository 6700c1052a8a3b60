// Fonts of the Zolt compiler: FONT from font text and FH7 files, WINFONT from a font file,
// the FH7 record, character-code lines and the overview sheet.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "frontend/overview_chart.h"
#include "frontend/compile_driver.h"
#include "golden.h"
#include "imaging/codecs/bmp.h"
#include "imaging/fonts/font_text.h"
#include "imaging/formats/g16_block.h"
#include "imaging/fonts/winfont.h"
#include "platform/clock.h"
#include "frontend/font_keywords.h"
#include "zolt/zolt_profile.h"

namespace {

// Tests that render this face check that the file exists and skip themselves when it does not, so
// a machine without it reports skips and not failures.
const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Everything a test may look at after compile returns. The directory and the host are locals of
// compile, so the log and the file names are copied out here before they go.
struct FontRun {
    int exit = 0;
    std::string log;
    std::unique_ptr<CompileContext> ctx;
    std::vector<std::string> files;
};

// Runs one whole compile of source as main.zmc. The entries of files are written beside it under
// their keys, so a FONT line can name them without a path.
FontRun compile(const std::string& source, const std::map<std::string, std::string>& files = {})
{
    TempDir dir;
    golden_write_file(dir.path + "/main.zmc", source);
    for (const auto& [name, data] : files)
        golden_write_file(dir.path + "/" + name, data);
    CapturedHost host;
    FontRun run;
    run.ctx = std::make_unique<CompileContext>(zolt_profile(), host.io(dir.path));
    FakeClock clock;
    run.exit = compiler_run(*run.ctx, {"main.zmc"});
    // The log takes its name from the source, main.zmc giving main.log.
    run.log = golden_read_file(dir.path + "/main.log");
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        run.files.push_back(e.path().filename().string());
    // directory_iterator gives names in no fixed order; sorting makes the list the same on every
    // run.
    std::sort(run.files.begin(), run.files.end());
    return run;
}

// The font table holds offsets into the image bytes, indexed directly by font number, and a
// negative offset means that no font has that number. The pointer leads into run's own image, so
// run must outlive it.
const uint8_t* font_at(const FontRun& run, int n)
{
    const int32_t at = run.ctx->image.font_table[size_t(n)];
    return at < 0 ? nullptr : run.ctx->image.bytes.data() + at;
}

TEST(ZoltFonts, FontTextBecomesTheRecord)
{
    FontRun run = compile(
        "ZOLT418-C\nLOGFONTWIDTH 8\nFONT 3 <f.fxt>\nFONT 4 <g.fxt>\n",
        {{"f.fxt", golden_font_text(32, 127, 8, 16)}, {"g.fxt", golden_font_text(65, 66, 9, 4)}});
    ASSERT_EQ(run.exit, 0) << run.log;
    const uint8_t* r = font_at(run, 3);
    ASSERT_NE(r, nullptr);
    // Record head: the letters FH7, a 1, first and last code, width, height, then at byte 8 the
    // low-byte-first offset of the glyph data. For 32..127 that offset is 16 + 3 * 96 = 304.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 3), "FH7");
    EXPECT_EQ(r[3], 1);
    EXPECT_EQ(r[4], 32);
    EXPECT_EQ(r[5], 127);
    EXPECT_EQ(r[6], 8);
    EXPECT_EQ(r[7], 16);
    EXPECT_EQ(get_le16(r + 8), 304);
    // From byte 16 each code has three bytes: its width, then where its glyph starts, counted from
    // the glyph data and not from the record. A glyph of 8 x 16 dots takes 16 bytes, so code 34
    // starts at 32.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r[16 + 3 * i], 8);
        EXPECT_EQ(get_le16(r + 17 + 3 * i), 16 * i);
    }
    EXPECT_EQ(r[304], 0x80);  // row 0 of code 32: ink at x 0
    // Bit 7 is the leftmost dot, so 0x40 in row 1 is ink at x 1.
    EXPECT_EQ(r[305], 0x40);
    // 1840 is the 304 bytes ahead of the glyphs plus 96 glyphs of 16 bytes.
    EXPECT_NE(run.log.find("size: 8x16 dots, used codes: 32..127, 1840 bytes"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("             width: 32:' '=  8   33:'!'=  8  "), std::string::npos)
        << run.log;
    // The width list breaks after eight codes: 32..39 fill the first line and 40 opens the next,
    // indented to stand under it.
    EXPECT_NE(run.log.find(" 39:'''=  8  \r\n                    40:'('=  8  "), std::string::npos)
        << run.log;
    const uint8_t* g = font_at(run, 4);
    ASSERT_NE(g, nullptr);
    // Two codes give 16 + 3 * 2 = 22.
    EXPECT_EQ(get_le16(g + 8), 22);
    EXPECT_EQ(g[22], 0x80);
    EXPECT_EQ(g[23], 0x00);  // 9 wide: two bytes a row
    // Byte 29 is the second byte of row 3 and the last of the first glyph, whose four rows of two
    // bytes fill 22..29. Of the 9 dots only the one at x 8 falls into a second byte.
    EXPECT_EQ(g[22 + 2 * 3 + 1], 0x00);
    EXPECT_EQ(run.ctx->resources.fonts, 2);
}

// Each source must fail with its own message; the exit code alone would also accept a refusal for
// some other reason.
TEST(ZoltFonts, FontKeywordErrors)
{
    struct Case {
        std::string source;
        std::map<std::string, std::string> files;
        const char* message;
    };
    const std::string ok = golden_font_text(65, 66, 4, 4);
    std::string big;  // 65536 bytes of glyph data: 256 glyphs of 16 x 128 dots
    {
        std::string rows;
        for (int y = 0; y < 128; ++y)
            rows += std::string(16, '#') + "\n";
        // In font text a glyph is its code on a line, then its rows, then an empty line.
        for (int c = 0; c < 256; ++c)
            big += std::to_string(c) + "\n" + rows + "\n";
    }
    // The head announces codes 65..66 and glyph data at byte 22, but the string ends before that,
    // so the width table it promises cannot be complete.
    std::string fh7_broken =
        "FH7\x01\x41\x42\x04\x04\x16\x00" + std::string(6, '\0') + "\x04\x00\x00";
    // The first glyph sets the measure for the others: 66 with one row fails against the two rows
    // of 65. Within a glyph the rows must agree too, so three dots after four fail. The size limit
    // refuses its own value, since exactly 65536 bytes is already too big.
    const Case cases[] = {
        {"FONT 16 <a.fxt>", {{"a.fxt", ok}}, "Fontnumber 16 is wrong, (allowed: 1..15) !"},
        {"FONT 3 <a.fxt>\nFONT 3 <a.fxt>", {{"a.fxt", ok}}, "Fontnumber 3 already exists !"},
        {"FONT <a.fxt>", {{"a.fxt", ok}}, "no Fontnumber !"},
        {"FONT 1,2 <a.fxt>", {{"a.fxt", ok}}, "too many parameters !"},
        {"FONT 1 <none.fxt>", {}, "Cannot Open Fontfile"},
        {"FONT 1 <a.fxt>",
         {{"a.fxt", "65\n####\n####\n###\n"}},
         "wrong character width (ASCII NR. 65)"},
        {"FONT 1 <a.fxt>",
         {{"a.fxt", "65\n##\n##\n\n66\n##\n"}},
         "wrong character height (ASCII NR. 66)"},
        {"FONT 1 <a.fxt>", {{"a.fxt", "; nothing\n"}}, "no valid Character defined !"},
        {"FONT 1 <a.fxt>",
         {{"a.fxt", big}},
         "Fontdatasize = 65536 Bytes is too big (max. 65536 Byte) !"},
        {"FONT 1 <a.fh7>", {{"a.fh7", fh7_broken}}, "is not a valid font record !"},
    };
    for (const Case& c : cases) {
        FontRun run = compile("ZOLT418-C\n" + c.source + "\n", c.files);
        EXPECT_NE(run.exit, 0) << c.source;
        EXPECT_NE(run.log.find(c.message), std::string::npos) << c.source << "\n" << run.log;
    }
}

// A record taken out of one image and given back as an .fh7 file must arrive byte for byte, even
// under another font number, as the number is no part of the record.
TEST(ZoltFonts, ReadyRecordsAreCopied)
{
    FontRun first =
        compile("ZOLT418-C\nFONT 2 <f.fxt>\n", {{"f.fxt", golden_font_text(48, 57, 6, 8)}});
    ASSERT_EQ(first.exit, 0);
    const uint8_t* r = font_at(first, 2);
    // Ten digits: 16 bytes of head, 30 of width table and 10 * 8 of glyphs, since 6 dots fit in
    // one byte a row. That makes 126.
    const size_t length = 16 + 3 * 10 + 10 * 8;
    const std::string record(reinterpret_cast<const char*>(r), length);
    FontRun second = compile("ZOLT418-C\nFONT 5 <f.fh7>\n", {{"f.fh7", record}});
    ASSERT_EQ(second.exit, 0) << second.log;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(font_at(second, 5)), length), record);
    // STRING_W reads the stored font: "12" is two glyphs of 6 dots.
    FontRun measured =
        compile("ZOLT418-C\nFONT 2 <f.fxt>\n!T!='12'\nMACRO 1\n#ZL STRING_W(!T!,0,2),0,'x'\n",
                {{"f.fxt", golden_font_text(48, 57, 6, 8)}});
    ASSERT_EQ(measured.exit, 0) << measured.log;
    // The command as stored: 0x1B and its two letters, the measured width 2 * 6 = 12, the 0, then
    // the text with its closing 0. It is searched for because its place in the image does not
    // matter here.
    const std::vector<uint8_t> want = {0x1B, 'Z', 'L', 12, 0, 'x', 0};
    const auto& bytes = measured.ctx->image.bytes;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), want.begin(), want.end()), bytes.end());
}

// A definition gives the characters on the left, one by one, the codes on the right, where numbers
// and quoted text may be mixed: a becomes $41, b becomes B and c becomes C.
TEST(ZoltFonts, CodeDefinitionLines)
{
    FontRun run = compile("ZOLT418-C\n'abc'=$41,'BC'\nMACRO 1\n#ZL 0,0,'abc'\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::vector<uint8_t> want = {0x1B, 'Z', 'L', 0, 0, 0x41, 'B', 'C', 0};
    const auto& bytes = run.ctx->image.bytes;
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), want.begin(), want.end()), bytes.end());
    // Two characters for one value, a missing closing quote and a missing right side all end in
    // the same message.
    for (const char* bad : {"'ab'=1", "'ab", "'ab'"}) {
        FontRun r = compile(std::string("ZOLT418-C\n") + bad + "\n");
        EXPECT_NE(r.exit, 0);
        EXPECT_NE(r.log.find("valid syntax to define new character codes"), std::string::npos)
            << bad;
    }
    // A definition under CODETABLE 2 leaves table 1 alone.
    FontRun two = compile("ZOLT418-C\nCODETABLE 2\n'a'=66\nCODETABLE 1\nMACRO 1\n#ZL 0,0,'a'\n");
    // With a shared table the text would hold 66 here and not the letter a.
    const std::vector<uint8_t> plain = {0x1B, 'Z', 'L', 0, 0, 'a', 0};
    EXPECT_NE(std::search(two.ctx->image.bytes.begin(), two.ctx->image.bytes.end(), plain.begin(),
                          plain.end()),
              two.ctx->image.bytes.end());
}

// Takes rendered glyphs through the encoder into a record, reads that record back, and then draws
// the overview sheet from the same glyphs.
TEST(ZoltFonts, RecordFromRenderedGlyphs)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP();
    WinFontImport imp;
    imp.font_file = TEST_FONT;
    imp.size = 16;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{.first_code = 32, .last_code = 127};
    ImageList glyphs;
    ASSERT_TRUE(winfont_render(imp, glyphs));
    EncodedBlock block;
    block.option = 2;
    ASSERT_TRUE(g16_encode(glyphs, block, RLE_OFF, 0));
    FontRecordInfo record;
    ASSERT_TRUE(build_font_record(block, record));
    EXPECT_EQ(record.first, 32);
    // Code 127 was asked for but the record stops at 126, so the range has to be read from the
    // record and not from the request.
    EXPECT_EQ(record.last, 126);
    EXPECT_EQ(record.height, 16);
    FontRecordInfo checked;
    ASSERT_TRUE(
        font_record_check(record.bytes, checked));  // what STRING_W/H and the simulators read
    EXPECT_EQ(checked.widths, record.widths);
    // The widths count from the record's first code, so A is entry 65 - 32 = 33, while the images
    // are indexed by the code itself.
    EXPECT_EQ(record.widths[size_t('A' - 32)], glyphs.images['A'].width());

    // The overview sheet: 32..127 at 16 dots is six rows of 16 at scale 200.
    const OverviewGeometry g = overview_geometry(32, 127, record.width, 16, 16);
    EXPECT_EQ(g.scale, 200);
    EXPECT_EQ(g.rows, 6);
    EXPECT_EQ(g.columns, 16);
    EXPECT_FALSE(g.single_row);
    // Ten codes do not fill a row of 16, so the sheet shrinks to one row of ten columns.
    const OverviewGeometry digits = overview_geometry(48, 57, 8, 16, 16);
    EXPECT_TRUE(digits.single_row);
    EXPECT_EQ(digits.columns, 10);
    // Large cells get a small scale and small cells a large one: 500 gives 16 and 10 gives 300.
    EXPECT_EQ(overview_scale(500), 16);
    EXPECT_EQ(overview_scale(10), 300);
    DibImage sheet;
    OverviewOptions chart;
    chart.cell_width = record.width;
    chart.cell_height = record.height;
    chart.label_font_file = TEST_FONT;
    ASSERT_EQ(overview_draw(sheet, glyphs, chart), 1);
    EXPECT_EQ(sheet.bpp(), 1);
    // At scale 200 the sixteen cells alone take twice their width; the sheet must be wider than
    // that.
    EXPECT_GT(sheet.width(), 16 * record.width * 2);
    // The resolution is in pixels per metre, so ten times the width makes the sheet 10 cm wide
    // whatever its pixel count.
    EXPECT_EQ(sheet.x_ppm(), 10 * sheet.width());
}

// Restricts fontconfig to a directory that holds only the test font, so that face lookups
// give the same font on every machine.
void use_test_fonts(const TempDir& dir)
{
    std::filesystem::create_directories(dir.path + "/fonts");
    std::filesystem::copy_file(TEST_FONT, dir.path + "/fonts/DejaVuSans.ttf");
    golden_write_file(dir.path + "/fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                                    dir.path + "/fonts</dir><cachedir>" + dir.path +
                                                    "/cache</cachedir></fontconfig>\n");
    // The variable stays set for the rest of the process, so later lookups there use this
    // configuration as well.
    setenv("FONTCONFIG_FILE", (dir.path + "/fonts.conf").c_str(), 1);
    // Fontconfig keeps a configuration it has already loaded, so it must be told to read the new
    // one, after the variable is set.
    FcInitReinitialize();
}

TEST(ZoltFonts, WinfontKeywordExports)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP();
    TempDir fonts;
    use_test_fonts(fonts);
    // The directory holds no Arial, so the lookup has to fall back. That is reported in the log
    // but is no error: the exit code stays 0.
    FontRun substituted = compile("ZOLT418-C\nWINFONT 1 \"Arial\",0,0,65,66,12\n");
    EXPECT_EQ(substituted.exit, 0) << substituted.log;
    EXPECT_NE(substituted.log.find("\"Arial\" is not installed, using \"DejaVu Sans\""),
              std::string::npos)
        << substituted.log;
    // Two of these lines are meant to fail, the second use of number 2 and the range 256-511, so
    // the exit code is not checked. The first WINFONT line must still leave its font in the image
    // and its files on disk.
    FontRun run = compile(
        "ZOLT418-C\nEXPORTWINFONT 1\nEXPORTOVERVIEW 1\nWINFONT 2 \"DejaVu Sans\",0,0,48,57,16\n"
        "WINFONT 2 \"DejaVu Sans\"\nWINFONT 3 \"DejaVu Sans\",-33,0,256-511\n");
    EXPECT_NE(run.log.find("Import WinFont \"DejaVu Sans\", ANSI\r\n"), std::string::npos)
        << run.log;
    EXPECT_NE(run.log.find("Fontnumber 2 already exists !"), std::string::npos);
    EXPECT_NE(run.log.find("too many characters: last code="), std::string::npos) << run.log;
    const uint8_t* r = font_at(run, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[4], 48);
    EXPECT_EQ(r[5], 57);
    EXPECT_EQ(r[7], 16);
    // The file name is built from the font number, face, size and code range, among others.
    // EXPORTWINFONT asks for the font text and EXPORTOVERVIEW for the bitmap.
    EXPECT_NE(
        std::find(run.files.begin(), run.files.end(), "Font2_DejaVu Sans_16_ANSI_N_48-57.fxt"),
        run.files.end())
        << run.log;
    EXPECT_NE(
        std::find(run.files.begin(), run.files.end(), "Font2_DejaVu Sans_16_ANSI_N_48-57.bmp"),
        run.files.end());
}

}  // namespace
