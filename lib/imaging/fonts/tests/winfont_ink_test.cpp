// Every glyph keeps all its ink: a rendered glyph holds the rows and pixels FreeType draws for
// it at the same size, whatever the face's metrics say. The faces whose typographic ascent
// lies below the accents of capitals (the URW faces fontconfig gives for Times, Helvetica and
// Courier), a Type 1 face without an OS/2 table, and copies of DejaVu Sans whose Windows
// metrics are zero, too small or missing.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/fonts/font_cell.h"
#include "imaging/fonts/winfont.h"
#include "modbmp_test_support.h"

namespace {

using modbmp_test::Bytes;

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string URW = "/usr/share/fonts/opentype/urw-base35/";
const std::string URW_TYPE1 = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";

bool installed(const std::string& file)
{
    std::error_code ec;
    return std::filesystem::exists(file, ec);
}

// A copy of a TrueType file with its OS/2 table's Windows ascent and descent replaced, or with
// the table renamed so that no reader finds it.
Bytes with_windows_metrics(Bytes font, int ascent, int descent, bool hidden = false)
{
    auto be16 = [&](size_t at) { return size_t(font[at]) << 8 | font[at + 1]; };
    auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
    for (size_t i = 0, tables = be16(4); i < tables; ++i) {
        const size_t entry = 12 + 16 * i;
        if (std::memcmp(&font[entry], "OS/2", 4) != 0)
            continue;
        if (hidden) {
            font[entry + 3] = 'x';
        } else {
            const size_t os2 = be32(entry + 8);
            font[os2 + 74] = uint8_t(ascent >> 8);
            font[os2 + 75] = uint8_t(ascent);
            font[os2 + 76] = uint8_t(descent >> 8);
            font[os2 + 77] = uint8_t(descent);
        }
    }
    return font;
}

struct FreeType {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    explicit FreeType(const std::string& file)
    {
        if (!FT_Init_FreeType(&lib) && FT_New_Face(lib, file.c_str(), 0, &face))
            face = nullptr;
    }
    ~FreeType()
    {
        if (face)
            FT_Done_Face(face);
        if (lib)
            FT_Done_FreeType(lib);
    }
    FreeType(const FreeType&) = delete;
    FreeType& operator=(const FreeType&) = delete;
};

struct Ink {
    int rows = 0;     // rows that hold ink
    long pixels = 0;  // ink pixels

    bool operator==(const Ink&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Ink& ink)
{
    return out << ink.rows << " rows, " << ink.pixels << " pixels";
}

Ink ink_of(const DibImage& d)
{
    Ink ink;
    for (int y = 0; y < d.height(); ++y) {
        int row = 0;
        for (int x = 0; x < d.width(); ++x)
            row += dib_get_index(d, x, y);
        ink.rows += row > 0;
        ink.pixels += row;
    }
    return ink;
}

// FreeType's own rendering of a character at a pixel size, without a cell: the ink within
// its advance width (the glyph picture's width).
Ink freetype_ink(FT_Face face, uint32_t code, int pixels)
{
    Ink ink;
    if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) ||
        FT_Load_Glyph(face, FT_Get_Char_Index(face, code), FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) ||
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO))
        return ink;
    const FT_GlyphSlot g = face->glyph;
    const int advance = std::max(int((g->advance.x + 32) >> 6), 1);
    for (unsigned r = 0; r < g->bitmap.rows; ++r) {
        const uint8_t* src = g->bitmap.buffer + int64_t(r) * g->bitmap.pitch;
        int row = 0;
        for (unsigned c = 0; c < g->bitmap.width; ++c) {
            const int x = g->bitmap_left + int(c);
            row += x >= 0 && x < advance && (src[c / 8] & (0x80 >> (c % 8)));
        }
        ink.rows += row > 0;
        ink.pixels += row;
    }
    return ink;
}

struct Face {
    std::string name{};  // looked up through fontconfig when file is empty
    std::string file{};
    std::string family{};  // the family fontconfig must give for the name
    std::string needs{};   // the installed file the row needs
};

TEST(WinFontInk, CapitalsKeepTheirAccentsAndEveryGlyphItsInk)
{
    modbmp_test::TempDir dir;
    std::vector<Face> faces = {
        {.name = "Times", .family = "Nimbus Roman", .needs = URW + "NimbusRoman-Regular.otf"},
        {.name = "Helvetica", .family = "Nimbus Sans", .needs = URW + "NimbusSans-Regular.otf"},
        {.name = "Courier", .family = "Nimbus Mono PS", .needs = URW + "NimbusMonoPS-Regular.otf"},
        {.name = "DejaVu Sans", .family = "DejaVu Sans", .needs = DEJAVU},
        {.name = "Liberation Serif",
         .family = "Liberation Serif",
         .needs = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"},
        {.name = "Nimbus Roman", .file = URW_TYPE1, .needs = URW_TYPE1},
    };
    if (installed(DEJAVU)) {
        const Bytes dejavu = modbmp_test::file_bytes(DEJAVU);
        const struct {
            const char* name;
            Bytes font;
        } copies[] = {{"zero.ttf", with_windows_metrics(dejavu, 0, 0)},
                      {"small.ttf", with_windows_metrics(dejavu, 1000, 0)},
                      {"no-os2.ttf", with_windows_metrics(dejavu, 0, 0, true)}};
        for (const auto& c : copies) {
            modbmp_test::put_file(dir.file(c.name), c.font);
            faces.push_back({.name = c.name, .file = dir.file(c.name), .needs = DEJAVU});
        }
    }
    int tried = 0;
    for (const Face& f : faces) {
        if (!installed(f.needs))
            continue;
        for (int size : {12, 20, 31}) {
            WinFontImport imp;
            imp.face = f.name;
            imp.font_file = f.file;
            imp.size = size;
            imp.range_count = 1;
            imp.ranges[0] = CodeRange{.first_code = 192, .last_code = 255};
            ImageList list;
            ASSERT_TRUE(winfont_render(imp, list)) << f.name;
            if (!f.family.empty()) {
                EXPECT_EQ(imp.used_face, f.family);
            }
            FreeType ft(imp.used_file);
            ASSERT_TRUE(ft.face) << imp.used_file;
            for (uint32_t code = 192; code <= 255; ++code) {
                const DibImage& glyph = list.images[code];
                ASSERT_FALSE(glyph.empty()) << f.name << " " << code;
                EXPECT_EQ(glyph.height(), size);
                EXPECT_EQ(ink_of(glyph), freetype_ink(ft.face, code, imp.used_pixels))
                    << f.name << " code " << code << " at " << size << " rows (" << imp.used_pixels
                    << " pixels per em)";
            }
            ++tried;
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "fonts-urw-base35, fonts-dejavu-core and fonts-liberation2 missing";
}

TEST(WinFontInk, LabelTextsStayInsideTheirCell)
{
    // Drawn into a picture exactly as high as the cell, a text keeps every pixel it has when
    // drawn with room all round.
    if (!installed(URW + "NimbusRoman-Regular.otf"))
        GTEST_SKIP() << "fonts-urw-base35 missing";
    std::string text;
    for (int c = 192; c < 256; ++c)
        text += char(c);
    auto clipped = [&](const LabelFont& font) {
        const int w = font.text_width(text), h = font.text_height();
        DibImage tight, roomy;
        if (!dib_create(tight, w, h, 1, nullptr) || !dib_create(roomy, w, 3 * h, 1, nullptr))
            return -1L;
        font.draw(tight, 0, 0, text, -1, false);
        font.draw(roomy, 0, h, text, -1, false);
        return ink_of(roomy).pixels - ink_of(tight).pixels;
    };
    // The URW faces' typographic ascent lies below their accents; the Windows ascent of
    // Liberation Sans Bold holds the accents of its outlines, but not of every hinted glyph.
    const struct {
        const char* face;
        bool bold;
    } faces[] = {
        {"Times", false}, {"Helvetica", false}, {"Courier", false}, {"Liberation Sans", true}};
    for (const auto& f : faces)
        for (int size : {12, 16, 20, 31}) {
            LabelFont by_height, by_spec;
            ASSERT_TRUE(by_height.open(f.face, size, {}, f.bold));
            EXPECT_EQ(clipped(by_height), 0) << f.face << " " << size;
            LabelFontSpec spec;
            spec.face = f.face;
            spec.em_pixels = size;
            spec.weight = f.bold ? 700 : 400;
            ASSERT_TRUE(by_spec.open(spec));
            EXPECT_EQ(clipped(by_spec), 0) << f.face << " em " << size;
        }
}

TEST(WinFontInk, TheCellIsTheWindowsAscentAndDescentElseTheBoundingBox)
{
    if (!installed(DEJAVU) || !installed(URW_TYPE1))
        GTEST_SKIP() << "fonts-dejavu-core or fonts-urw-base35 missing";
    modbmp_test::TempDir dir;
    const Bytes dejavu = modbmp_test::file_bytes(DEJAVU);
    modbmp_test::put_file(dir.file("zero.ttf"), with_windows_metrics(dejavu, 0, 0));
    modbmp_test::put_file(dir.file("win.ttf"), with_windows_metrics(dejavu, 2048, 1024));
    // At 100 pixels per em, values rounded up to whole pixels.
    const struct {
        std::string file;
        int ascent, descent;
    } cases[] = {
        {URW + "NimbusRoman-Regular.otf", 106, 29},  // Windows 1053 and 281 of 1000
        {URW_TYPE1, 106, 29},                        // no OS/2 table: the box, -281..1053
        {DEJAVU, 93, 24},                            // Windows 1901 and 483 of 2048
        {dir.file("win.ttf"), 100, 50},              // the Windows values, whatever they are
        {dir.file("zero.ttf"), 124, 47},             // both 0: the box, -948..2524
    };
    for (const auto& c : cases) {
        FreeType ft(c.file);
        ASSERT_TRUE(ft.face) << c.file;
        ASSERT_EQ(FT_Set_Pixel_Sizes(ft.face, 0, 100), 0);
        const FontCell cell = font_cell(ft.face);
        EXPECT_EQ(cell.ascent, c.ascent) << c.file;
        EXPECT_EQ(cell.descent, c.descent) << c.file;
    }
}

}  // namespace
