// Dummies of fonts and instruments under DISABLEBIGIMAGES (glyphs of one width sharing their
// dots, instrument frames rebuilt with the header's point and angles), and the exports of
// EXPORTOVERVIEW for fonts and instruments: blocks, pictures and charts.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "imaging/picture/byteio.h"
#include "imaging/formats/g16_block.h"
#include "imaging/formats/i16_block.h"
#include "imaging/formats/imgfile.h"
#include "platform/text_format.h"
#include "tft_support.h"
#include "zolttft/tft_lookups.h"
#include "zolttft/tft_resources.h"

namespace {

// needle1.bmp .. needle<n>.bmp: w x h pictures, an ink dot at x = frame in the top row.
std::map<std::string, std::string> needles(int last, int w = 12, int h = 6)
{
    std::map<std::string, std::string> files;
    for (int n = 1; n <= last; ++n) {
        std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
        rows[0][size_t(n)] = '#';
        files["needle" + std::to_string(n) + ".bmp"] = golden_bmp1(rows);
    }
    return files;
}

std::span<const uint8_t> stored(const TftRun& run, int32_t table, int number)
{
    return tft_resource_lookup(*run.ctx, table, number, 0);
}

size_t glyph_offset(std::span<const uint8_t> b, int code)
{
    const uint8_t* e = b.data() + 22 + 8 * size_t(code - b[16]);
    return size_t(e[4]) | size_t(e[5]) << 8 | size_t(e[6]) << 16;
}

ImageList load(const std::string& bytes, const std::string& name)
{
    ImageList list;
    EXPECT_TRUE(imgfile_load_bytes(
        list, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), name, 0))
        << name;
    return list;
}

}  // namespace

TEST(TftDummies, FontGlyphsOfOneWidthShareTheirDots)
{
    // Codes 30..90 of 8 x 16: 61 glyphs, all one width, beyond 1 kB.
    TftRun run = tft_compile("ZoltTFT66-R\nDISABLEBIGIMAGES 1\nFONT 1 <f.fxt>\n",
                             {{"f.fxt", golden_font_text(30, 90, 8, 16)}});
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::span<const uint8_t> b = stored(run, TFT_RES_FONTS, 1);
    // Code 30 and the space keep their own 16 bytes; every other glyph takes code 30's.
    EXPECT_EQ(b.size(), 22u + 61 * 8 + 2 * 16);
    EXPECT_NE(run.console.find(text_format("               Font > 1kB, replace with small dummy "
                                           "images, %d bytes\r\n",
                                           int(b.size()))),
              std::string::npos)
        << run.console;
    for (int code : {31, 33, 65, 90})
        EXPECT_EQ(glyph_offset(b, code), glyph_offset(b, 30)) << code;
    EXPECT_NE(glyph_offset(b, 32), glyph_offset(b, 30));
    ImageList glyphs;
    ASSERT_TRUE(g16_read_bytes(glyphs, b));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(dib_get_index(glyphs.images[32], x, y), 0u) << x << "," << y;
    EXPECT_EQ(dib_get_index(glyphs.images[65], 0, 0), 1u);  // the dummy's top edge
}

TEST(TftDummies, ProportionalWinFontStoresEachWidthOnce)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    TftRun run = tft_compile("ZoltTFT66-R\nDISABLEBIGIMAGES 1,\"F\"\n"
                             "WINFONT 2 \"DejaVu Sans\",0,0,32,126,24\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::span<const uint8_t> b = stored(run, TFT_RES_FONTS, 2);
    ASSERT_GE(b.size(), 22u + 95 * 8);
    EXPECT_NE(run.console.find(text_format("               WinFont > 1kB, replace with small "
                                           "dummy images, %d bytes\r\n",
                                           int(b.size()))),
              std::string::npos)
        << run.console;
    std::set<int> widths;
    std::set<size_t> offsets;
    for (int code = 33; code <= 126; ++code) {
        widths.insert(int(get_le16(b.data() + 22 + 8 * size_t(code - 32))));
        offsets.insert(glyph_offset(b, code));
    }
    EXPECT_GT(widths.size(), 3u);
    EXPECT_EQ(offsets.size(), widths.size());
    EXPECT_EQ(offsets.count(glyph_offset(b, 32)), 0u);
    ImageList glyphs;
    EXPECT_TRUE(g16_read_bytes(glyphs, b));
}

TEST(TftDummies, InstrumentFramesKeepPointAndAngles)
{
    const std::string head = "ZoltTFT66-R\nINSTRUMENTPARAM -90,90,3,2\n";
    TftRun plain = tft_compile(head + "INSTRUMENT 1 <needle?.bmp>\n", needles(9, 40, 30));
    TftRun run = tft_compile(head + "DISABLEBIGIMAGES 1,\"I\"\nINSTRUMENT 1 <needle?.bmp>\n"
                                    "DISABLEBIGIMAGES 8\nINSTRUMENT 2 <needle?.bmp>\n",
                             needles(9, 40, 30));
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::span<const uint8_t> real = stored(plain, TFT_RES_INSTRUMENTS, 1);
    ASSERT_GT(real.size(), 1024u);
    // The stored blocks follow one another: the dummy is what instrument 2 leaves.
    const std::span<const uint8_t> dummy =
        stored(run, TFT_RES_INSTRUMENTS, 1)
            .first(size_t(run.ctx->resources.kind_bytes[TFT_RES_INSTRUMENTS]) - real.size());
    ASSERT_GE(dummy.size(), 34u);
    EXPECT_NE(run.console.find(text_format("               Instrument > 1kB, replace with small "
                                           "dummy images, %d bytes\r\n",
                                           int(dummy.size()))),
              std::string::npos)
        << run.console;
    EXPECT_EQ(std::string(dummy.begin(), dummy.begin() + 10),
              std::string(real.begin(), real.begin() + 10));
    EXPECT_EQ(std::string(dummy.begin() + 16, dummy.begin() + 34),
              std::string(real.begin() + 16, real.begin() + 34));  // frames, size, point, angles
    ImageList frames;
    ASSERT_TRUE(i16_decode(frames, dummy, true));
    EXPECT_EQ(frames.count, 9);
    // Under the 8 kB limit the second instrument stays as it is.
    EXPECT_EQ(run.console.find("Instrument > ", run.console.find("Instrument > ") + 1),
              std::string::npos);
    const std::span<const uint8_t> kept = stored(run, TFT_RES_INSTRUMENTS, 2);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), std::string(real.begin(), real.end()));
}

TEST(TftExports, FontBlockPicturesAndChart)
{
    TftRun run = tft_compile("ZoltTFT66-R\nEXPORTOVERVIEW $301\nFONT 1 <f.fxt>\n",
                             {{"f.fxt", golden_font_text('A', 'C', 6, 8)}});
    ASSERT_EQ(run.exit, 0) << run.log;
    ASSERT_EQ(run.files.count("Font1_f_fxt_65-67.G16"), 1u) << run.console;
    const ImageList block = load(run.files["Font1_f_fxt_65-67.G16"], "x.G16");
    EXPECT_EQ(block.first, 65);
    EXPECT_EQ(block.count, 3);
    for (int code = 'A'; code <= 'C'; ++code)
        EXPECT_EQ(run.files.count(text_format("Font1_f_fxt_%03d.bmp", code)), 1u) << code;
    EXPECT_NE(run.console.find("Export Overview <"), std::string::npos);
    const std::string chart = run.files["Font1_f_fxt_65-67.bmp"];
    ASSERT_GT(chart.size(), 54u) << run.console;
    EXPECT_EQ(get_le16(reinterpret_cast<const uint8_t*>(chart.data()) + 28), 1);  // 1-bit font
    // Without bit 0 nothing is exported for a font.
    TftRun none = tft_compile("ZoltTFT66-R\nEXPORTOVERVIEW $306\nFONT 1 <f.fxt>\n",
                              {{"f.fxt", golden_font_text('A', 'C', 6, 8)}});
    EXPECT_EQ(none.files.count("Font1_f_fxt_65-67.bmp"), 0u);
    EXPECT_EQ(none.files.count("Font1_f_fxt_65-67.G16"), 0u);
}

TEST(TftExports, InstrumentFramesAsShownAndAsStored)
{
    struct Case {
        int flags;
        bool block, pictures, cropped;
    } cases[] = {
        {0x004, false, false, false},
        {0x704, true, true, true},
        {0x103, false, false, false},  // fonts and animations only
    };
    for (const Case& c : cases) {
        TftRun run = tft_compile(
            text_format("ZoltTFT66-R\nEXPORTOVERVIEW %d\nINSTRUMENT 1 <needle?.bmp>\n", c.flags),
            needles(9));
        ASSERT_EQ(run.exit, 0) << run.log;
        const bool chart = (c.flags & 4) != 0;
        EXPECT_EQ(run.files.count("Instrument1_9x.bmp"), chart ? 1u : 0u) << c.flags;
        EXPECT_EQ(run.files.count("Instrument1_9x_cropped.bmp"), c.cropped ? 1u : 0u) << c.flags;
        EXPECT_EQ(run.files.count("Instrument1_9x.G16"), c.block ? 1u : 0u) << c.flags;
        EXPECT_EQ(run.files.count("Instrument1_005.bmp"), c.pictures ? 1u : 0u) << c.flags;
        if (!c.block)
            continue;
        // Frames 1..9 as the module shows them: frame n is needle n, 12 x 6.
        const ImageList frames = load(run.files["Instrument1_9x.G16"], "x.G16");
        EXPECT_EQ(frames.first, 1);
        EXPECT_EQ(frames.count, 9);
        for (int n : {1, 5, 9}) {
            const ImageList shot = load(run.files[text_format("Instrument1_%03d.bmp", n)], "x.bmp");
            const DibImage& d = shot.images[shot.first];
            EXPECT_EQ(d.width(), 12);
            EXPECT_EQ(dib_pixel(d, n, 0), rgb_colorref(0, 0, 0)) << n;
            EXPECT_EQ(dib_pixel(d, n == 1 ? 2 : 1, 0), rgb_colorref(255, 255, 255)) << n;
            EXPECT_EQ(dib_pixel(frames.images[size_t(n)], n, 0), rgb_colorref(0, 0, 0)) << n;
        }
    }
}
