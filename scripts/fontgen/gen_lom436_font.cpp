// Generates the LOM436 family's demonstration font (codes 32..127 in 6 x 8 cells) from
// DejaVu Sans Mono (Debian package fonts-dejavu-core, free licence): each glyph rendered
// monochrome at the given pixel size, its baseline on the given row, centred in the cell.
//   g++ gen_lom436_font.cpp -I/usr/include/freetype2 -lfreetype -o gen
//   ./gen /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf 9 7 > glyphs.inc
// A fourth argument prints the glyphs as text for a look.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>
#include <cstdio>
#include <cstdlib>

constexpr int CELL_W = 6, CELL_H = 8;

int main(int argc, char** argv)
{
    if (argc < 4)
        return 2;
    const int px = atoi(argv[2]), base = atoi(argv[3]);
    const bool show = argc > 4;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) || FT_New_Face(lib, argv[1], 0, &face))
        return 1;
    FT_Set_Pixel_Sizes(face, 0, px);
    for (int code = 32; code < 128; ++code) {
        uint8_t cell[CELL_H] = {};
        const unsigned index = FT_Get_Char_Index(face, code);
        if (index && !FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
            const FT_GlyphSlot g = face->glyph;
            const int shift = (CELL_W - int(g->advance.x >> 6)) / 2;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    if (!(g->bitmap.buffer[r * g->bitmap.pitch + c / 8] & (0x80 >> (c % 8))))
                        continue;
                    const int y = base - g->bitmap_top + int(r);
                    const int x = g->bitmap_left + int(c) + (shift > 0 ? shift : 0);
                    if (x >= 0 && x < CELL_W && y >= 0 && y < CELL_H)
                        cell[y] |= uint8_t(0x80 >> x);
                }
        }
        if (show) {
            printf("%d '%c'\n", code, code);
            for (uint8_t row : cell) {
                for (int x = 0; x < CELL_W; ++x)
                    putchar(row & (0x80 >> x) ? '#' : '.');
                putchar('\n');
            }
            continue;
        }
        printf("    {");
        for (int r = 0; r < CELL_H; ++r)
            printf("0x%02X%s", cell[r], r + 1 < CELL_H ? ", " : "");
        printf("},  // %d\n", code);
    }
    return 0;
}
