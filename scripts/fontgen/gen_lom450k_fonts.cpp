// Generates the LOM450K-E simulator's proportional built-in fonts 17..23
// (simulators/engine/display/lom450/lom450k_font_data.cpp) as "FH7" records from DejaVu Sans
// and DejaVu Sans Bold (Debian package fonts-dejavu-core, free licence). Fonts 17..22 hold
// codes 32..248 (32..126 as ASCII, 160..248 as Latin-1; 127..159 are absent, width 0); font 23
// holds codes 32..58 (digits and signs). Each glyph is rendered monochrome at the largest
// pixel height whose ASCII glyphs fit the cell (narrowed to the nominal width), the baseline
// below the tallest of them; its width is its advance (at least its ink, at most the nominal
// width).
//   g++ gen_lom450k_fonts.cpp -I/usr/include/freetype2 -lfreetype -o gen
//   ./gen /usr/share/fonts/truetype/dejavu/ > lom450k_font_data.cpp
// A third argument (a font number) prints that font's glyphs as text for a look.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct Shape {
    int number, width, height, last;
    const char* file;
};

constexpr Shape SHAPES[] = {
    {17, 9, 12, 248, "DejaVuSans.ttf"},       {18, 12, 16, 248, "DejaVuSans.ttf"},
    {19, 17, 20, 248, "DejaVuSans.ttf"},      {20, 23, 26, 248, "DejaVuSans.ttf"},
    {21, 23, 28, 248, "DejaVuSans-Bold.ttf"}, {22, 33, 38, 248, "DejaVuSans.ttf"},
    {23, 37, 57, 58, "DejaVuSans-Bold.ttf"},
};
constexpr int FIRST = 32;

bool present(int c)
{
    return c < 127 || c >= 160;
}

struct Glyph {
    int width = 0;
    std::vector<uint8_t> rows;  // height rows of (width + 7) / 8 bytes
};

// Renders code c; false when FreeType has no glyph for it.
bool render(FT_Face face, int c)
{
    const unsigned index = FT_Get_Char_Index(face, FT_ULong(c == 160 ? 32 : c));
    return index && !FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO);
}

// Measures codes 32..min(last, 126) at pixel size x by y: rows above and below the baseline
// and the widest glyph.
void measure(FT_Face face, const Shape& s, int x, int y, int& ascent, int& descent, int& widest)
{
    FT_Set_Pixel_Sizes(face, FT_UInt(x), FT_UInt(y));
    ascent = descent = widest = 0;
    for (int c = FIRST; c <= std::min(s.last, 126); ++c) {
        if (!render(face, c))
            continue;
        const FT_GlyphSlot g = face->glyph;
        ascent = std::max(ascent, g->bitmap_top);
        descent = std::max(descent, int(g->bitmap.rows) - g->bitmap_top);
        widest = std::max(widest,
                          std::max(int(g->advance.x >> 6), g->bitmap_left + int(g->bitmap.width)));
    }
}

// The largest pixel height at which the ASCII glyphs fit the cell's rows, then the largest
// pixel width (at most the height) at which they fit the nominal width, so that wide letters
// come out narrowed rather than small. Leaves the face at that size; the baseline (rows above
// it) comes back in `baseline`.
void fit(FT_Face face, const Shape& s, int& baseline)
{
    int ascent = 0, descent = 0, widest = 0, y = s.height;
    for (; y > 4; --y) {
        measure(face, s, y, y, ascent, descent, widest);
        if (ascent + descent <= s.height)
            break;
    }
    int x = y;
    for (; x > 3; --x) {
        measure(face, s, x, y, ascent, descent, widest);
        if (widest <= s.width)
            break;
    }
    baseline = ascent + (s.height - ascent - descent) / 2;
}

Glyph glyph(FT_Face face, const Shape& s, int c, int baseline)
{
    Glyph out;
    if (!present(c) || !render(face, c))
        return out;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& b = g->bitmap;
    const int left = std::max(g->bitmap_left, 0);
    out.width = std::clamp(std::max(int(g->advance.x >> 6), left + int(b.width)), 1, s.width);
    const int row_bytes = (out.width + 7) / 8;
    out.rows.assign(size_t(row_bytes) * size_t(s.height), 0);
    if (c == 160)
        return out;
    for (unsigned r = 0; r < b.rows; ++r)
        for (unsigned x = 0; x < b.width; ++x) {
            if (!(b.buffer[r * unsigned(b.pitch) + x / 8] & (0x80 >> (x % 8))))
                continue;
            const int px = left + int(x);
            const int py = baseline - g->bitmap_top + int(r);
            if (px < out.width && py >= 0 && py < s.height)
                out.rows[size_t(py * row_bytes + px / 8)] |= uint8_t(0x80 >> (px % 8));
        }
    return out;
}

// The "FH7" record: header, character table, glyph data.
std::vector<uint8_t> record(FT_Face face, const Shape& s, bool show)
{
    int baseline = 0;
    fit(face, s, baseline);
    const int count = s.last - FIRST + 1;
    const size_t data = 16 + 3 * size_t(count);
    std::vector<uint8_t> r(data, 0);
    r[0] = 'F';
    r[1] = 'H';
    r[2] = '7';
    r[4] = FIRST;
    r[5] = uint8_t(s.last);
    r[6] = uint8_t(s.width);
    r[7] = uint8_t(s.height);
    r[8] = uint8_t(data & 0xFF);
    r[9] = uint8_t(data >> 8);
    for (int c = FIRST; c <= s.last; ++c) {
        const Glyph g = glyph(face, s, c, baseline);
        const size_t offset = r.size() - data;
        uint8_t* e = &r[16 + 3 * size_t(c - FIRST)];
        e[0] = uint8_t(g.width);
        e[1] = uint8_t(offset & 0xFF);
        e[2] = uint8_t(offset >> 8);
        r.insert(r.end(), g.rows.begin(), g.rows.end());
        if (show && g.width > 0) {
            fprintf(stderr, "code %d width %d\n", c, g.width);
            const int rb = (g.width + 7) / 8;
            for (int y = 0; y < s.height; ++y) {
                for (int x = 0; x < g.width; ++x)
                    fputc(g.rows[size_t(y * rb + x / 8)] & (0x80 >> (x % 8)) ? '#' : '.', stderr);
                fputc('\n', stderr);
            }
        }
    }
    return r;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    const int look = argc > 2 ? atoi(argv[2]) : 0;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    printf("// The LOM450K-E's proportional built-in fonts 17..23 as \"FH7\" records. Generated\n"
           "// by scripts/fontgen/gen_lom450k_fonts.cpp from DejaVu Sans and DejaVu Sans Bold.\n"
           "#include \"engine/display/lom450/lom450k_text.h\"\n\nnamespace {\n\n// clang-format "
           "off\n");
    for (const Shape& s : SHAPES) {
        FT_Face face;
        if (FT_New_Face(lib, (std::string(argv[1]) + "/" + s.file).c_str(), 0, &face))
            return 1;
        const std::vector<uint8_t> r = record(face, s, look == s.number);
        FT_Done_Face(face);
        printf("constexpr uint8_t FONT_%d[%zu] = {", s.number, r.size());
        for (size_t i = 0; i < r.size(); ++i)
            printf("%s%u,", i % 24 == 0 ? "\n    " : "", r[i]);
        printf("\n};\n\n");
    }
    printf("// clang-format on\n\n}  // namespace\n\nstd::span<const uint8_t> "
           "lom450k_font_record(int n)\n{\n"
           "    switch (n) {\n");
    for (const Shape& s : SHAPES)
        printf("    case %d: return FONT_%d;\n", s.number, s.number);
    printf("    default: return {};\n    }\n}\n");
    return 0;
}
