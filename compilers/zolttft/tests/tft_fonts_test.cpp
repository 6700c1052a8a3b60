// Fonts and strings of the ZoltTFT compiler: FONT from font texts and picture files, the font
// text's errors at their own file and line, the height rule, pages, WINFONT from an installed
// face (the accents of its capitals kept), and STRING_W/H over a stored font and STRING texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "alloc_peak.h"
#include "imaging/picture/byteio.h"
#include "tft_support.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_resources.h"

namespace {

const char* TEST_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The stored glyph block of font number on page, empty when there is none.
std::span<const uint8_t> font_block(const TftRun& run, int number, int page = 0)
{
    return tft_resource_lookup(*run.ctx, TFT_RES_FONTS, number, page);
}

bool has_bytes(const TftRun& run, const std::vector<uint8_t>& want)
{
    const std::vector<uint8_t>& image = run.ctx->image.bytes;
    return std::search(image.begin(), image.end(), want.begin(), want.end()) != image.end();
}

}  // namespace

TEST(TftFonts, FontTextBecomesAGlyphBlock)
{
    TftRun run = tft_compile("ZoltTFT66-R\nFONT 0 <f.fxt>\nFONT 3[2] <f.fxt>\nFONT 3[2] <f.fxt>\n",
                             {{"f.fxt", golden_font_text('A', 'C', 6, 8)}});
    EXPECT_NE(run.exit, 0);
    EXPECT_EQ(golden_first_error(run.log), "Fontnumber 3 already exists !");
    EXPECT_EQ(run.ctx->error_count, 1);
    const std::span<const uint8_t> b = font_block(run, 0);
    ASSERT_GE(b.size(), 22u);
    EXPECT_EQ(std::string(b.begin() + 7, b.begin() + 10), "G16");
    EXPECT_EQ(b[10], 1);  // one bit per dot
    EXPECT_EQ(b[15], 3);  // one width, one height
    EXPECT_EQ(b[16], 'A');
    EXPECT_EQ(b[17], 'C');
    EXPECT_EQ(get_le16(b.data() + 18), 6u);
    EXPECT_EQ(get_le16(b.data() + 20), 8u);
    EXPECT_FALSE(font_block(run, 3, 2).empty());
    EXPECT_TRUE(font_block(run, 3, 1).data() == font_block(run, 3, 0).data());  // page 0 for 1
    EXPECT_NE(run.console.find("Import Font <"), std::string::npos);
    EXPECT_NE(run.console.find("            size: 6x8 dots, used codes: 65..67, " +
                               std::to_string(font_block(run, 3, 2).data() - b.data()) +
                               " bytes\r\n"),
              std::string::npos)
        << run.console;
}

TEST(TftFonts, RefusedFonts)
{
    std::string bad_row = golden_font_text('A', 'B', 6, 8);
    bad_row.replace(bad_row.find("\n..#...\n", bad_row.find("66\n")), 8, "\n..#....\n");
    std::string taller = golden_font_text('A', 'B', 6, 8);
    taller.replace(taller.find("66\n"), 3, "66\n......\n");
    struct Case {
        std::string text, error;
    } cases[] = {
        {taller, "different height ! (only fonts with the same height are allowed)"},
        {golden_font_text('A', 'A', 256, 2), "font is to big! (max. 255x255 dots)"},
    };
    for (const Case& c : cases) {
        TftRun run = tft_compile("ZoltTFT66-R\nFONT 1 <f.fxt>\n", {{"f.fxt", c.text}});
        EXPECT_NE(run.exit, 0);
        EXPECT_EQ(golden_first_error(run.log), c.error);
        EXPECT_TRUE(font_block(run, 1).empty());
    }
    // An error of the font text is reported at its own line of its own file.
    TftRun run = tft_compile("ZoltTFT66-R\nFONT 1 <f.fxt>\n", {{"f.fxt", bad_row}});
    EXPECT_NE(run.exit, 0);
    EXPECT_NE(run.log.find("f.fxt>\r\n--->LINE 15: wrong character width (ASCII NR. 66)"),
              std::string::npos)
        << run.log;
}

TEST(TftFonts, FilesLargerThanTheirKindCanHoldAreRefusedBeforeTheyAreRead)
{
    // A font text holds at most 256 glyphs of 255 rows of 254 characters: a larger one (here
    // a sparse file) is refused at once, like a picture file beyond the largest picture, and
    // none of its bytes is read into memory.
    TempDir dir;
    struct Case {
        const char* line;
        const char* file;
        uintmax_t size;
    } cases[] = {
        {"FONT 1", "big.fxt", uintmax_t(100) << 20},
        {"FONT 2", "over.FXT", (uintmax_t(16) << 20) + 1},
        {"PICTURE 3", "big.bmp", uintmax_t(300) << 20},
    };
    const size_t baseline = alloc_largest_block([] { tft_compile("ZoltTFT66-R\n"); });
    for (const Case& c : cases) {
        const std::string path = dir.path + "/" + c.file;
        golden_write_file(path, "BM");
        std::filesystem::resize_file(path, c.size);
        TftRun run;
        const size_t largest = alloc_largest_block([&] {
            run = tft_compile("ZoltTFT66-R\n" + std::string(c.line) + " <" + path + ">\n");
        });
        EXPECT_EQ(golden_first_error(run.log), "Picturefile is to big !") << c.file;
        EXPECT_LE(largest, std::max<size_t>(baseline, 1 << 20)) << c.file;
    }
}

TEST(TftFonts, FontFromPictureFiles)
{
    // Two pictures of one height become the codes 1 and 2 of a proportional font.
    TftRun run = tft_compile(
        "ZoltTFT66-R\nLOGFONTWIDTH 8\nFONT 7 <a.bmp> <b.bmp>\n",
        {{"a.bmp", golden_bmp1({"#..", "..#"})}, {"b.bmp", golden_bmp1({"#....", "....#"})}});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::span<const uint8_t> b = font_block(run, 7);
    ASSERT_GE(b.size(), 22u);
    EXPECT_EQ(b[15], 2);
    EXPECT_EQ(b[16], 1);
    EXPECT_EQ(b[17], 2);
    EXPECT_NE(run.console.find("            height: 2 dots, used codes: 1..2"), std::string::npos);
    EXPECT_NE(run.log.find("             width:  1:---=  3    2:---=  5  "), std::string::npos)
        << run.log;
}

TEST(TftFonts, StringExtentOverStoredFontsAndStrings)
{
    // "AB|C" in a 6 x 8 font: 12 wide; two lines of 8 + 2 x addheight.
    TftRun run = tft_compile("ZoltTFT66-R\nFONT 1 <f.fxt>\nSTRING 5 'AB|C'\n!T!='AB|C'\nMACRO 1\n"
                             "#AE STRING_W(!T!,STRING_P(1,1,0,1,0,0),1),"
                             "STRING_H(!T!,STRING_P(1,1,0,1,0,0),1)\n"
                             "#AL STRING_W(5,0,1),STRING_H(5,0,1)\n",
                             {{"f.fxt", golden_font_text('A', 'C', 6, 8)}});
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_TRUE(has_bytes(run, {0x1B, 'A', 'E', 12, 20}));
    EXPECT_TRUE(has_bytes(run, {0x1B, 'A', 'L', 12, 16}));
}

TEST(TftFonts, WinFontFromAnInstalledFace)
{
    if (!std::filesystem::exists(TEST_FONT))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TftRun run =
        tft_compile("ZoltTFT66-R\nEXPORTWINFONT 1\nWINFONT 2 \"DejaVu Sans\",0,1,48,57,20\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    EXPECT_NE(run.console.find("Import WinFont \"DejaVu Sans\", ANSI, Bold\r\n"),
              std::string::npos);
    const std::span<const uint8_t> b = font_block(run, 2);
    ASSERT_GE(b.size(), 22u);
    EXPECT_EQ(b[16], 48);
    EXPECT_EQ(b[17], 57);
    EXPECT_EQ(get_le16(b.data() + 20), 20u);
    EXPECT_EQ(run.files.count("Font2_DejaVu Sans_20_ANSI_B_48-57.fxt"), 1u);
}

TEST(TftFonts, WinFontCapitalsKeepTheirAccents)
{
    // The face fontconfig gives for Times has its typographic ascent below the accents of
    // capitals; the exported A with diaeresis is the A with its two dots above.
    if (!std::filesystem::exists("/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf"))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    TftRun run = tft_compile("ZoltTFT61-R\nEXPORTWINFONT 1\nWINFONT 3 \"Times\",0,0,65-65,20\n"
                             "WINFONT 4 \"Times\",0,0,196-196,20\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    // The glyph's pixel rows in the font text.
    auto glyph_rows = [&](const std::string& name) {
        std::vector<std::string> rows;
        std::istringstream in(run.files[name]);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line.find_first_not_of(".#") == std::string::npos)
                rows.push_back(line);
        }
        return rows;
    };
    const std::vector<std::string> a = glyph_rows("Font3_Times_20_ANSI_N_65-65.fxt");
    const std::vector<std::string> umlaut = glyph_rows("Font4_Times_20_ANSI_N_196-196.fxt");
    ASSERT_EQ(a.size(), 20u);
    ASSERT_EQ(umlaut.size(), 20u);
    // Ink runs in the first inked row: the apex of the A, the two dots of the umlaut.
    auto top_runs = [](const std::vector<std::string>& rows) {
        for (const std::string& row : rows)
            if (row.find('#') != std::string::npos) {
                int runs = 0;
                for (size_t x = 0; x < row.size(); ++x)
                    runs += row[x] == '#' && (x == 0 || row[x - 1] == '.');
                return runs;
            }
        return 0;
    };
    EXPECT_EQ(top_runs(a), 1);
    EXPECT_EQ(top_runs(umlaut), 2);
    EXPECT_NE(a, umlaut);
}
