// Generates the glyph table of the simulator's built-in 8 x 8 font
// (simulators/engine/display/zolt436/zolt436_font.cpp) from the 5 x 8 "fixed" bitmap font of
// the X misc fonts (Debian package xfonts-base, public domain):
// codes 32..127 as ASCII, 128..255 as code page 437. Each 5-pixel glyph sits in the middle of
// the 8-pixel cell with its baseline below row 6; line and block characters (U+2500..U+259F) are
// widened to the whole cell so that they join their neighbours.
//   g++ gen_builtin_font.cpp -I/usr/include/freetype2 -lfreetype -o gen
//   ./gen /usr/share/fonts/X11/misc/5x8.pcf.gz > glyphs.inc
// A second argument prints the glyphs as text for a look.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cstdint>
#include <cstdio>
// CP437 upper half as Unicode
static const uint16_t cp437[128] = {
    0xC7,   0xFC,   0xE9,   0xE2,   0xE4,   0xE0,   0xE5,   0xE7,   0xEA,   0xEB,   0xE8,   0xEF,
    0xEE,   0xEC,   0xC4,   0xC5,   0xC9,   0xE6,   0xC6,   0xF4,   0xF6,   0xF2,   0xFB,   0xF9,
    0xFF,   0xD6,   0xDC,   0xA2,   0xA3,   0xA5,   0x20A7, 0x192,  0xE1,   0xED,   0xF3,   0xFA,
    0xF1,   0xD1,   0xAA,   0xBA,   0xBF,   0x2310, 0xAC,   0xBD,   0xBC,   0xA1,   0xAB,   0xBB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x3B1,  0xDF,   0x393,  0x3C0,  0x3A3,  0x3C3,  0xB5,   0x3C4,  0x3A6,  0x398,  0x3A9,  0x3B4,
    0x221E, 0x3C6,  0x3B5,  0x2229, 0x2261, 0xB1,   0x2265, 0x2264, 0x2320, 0x2321, 0xF7,   0x2248,
    0xB0,   0x2219, 0xB7,   0x221A, 0x207F, 0xB2,   0x25A0, 0xA0};
// Drawn glyphs where the source's 4-pixel forms run together at this size (rows 1..6 of the
// source cell, 5 columns each).
struct Drawn {
    int code;
    const char* rows[6];
};
static const Drawn drawn[] = {
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#"}},
    {'W', {"#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};
int main(int argc, char** argv)
{
    const bool show = argc > 2;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Face f;
    if (argc < 2 || FT_New_Face(lib, argv[1], 0, &f) || f->num_fixed_sizes < 1)
        return 1;
    FT_Select_Size(f, 0);
    const int cell_w = int(f->available_sizes[0].width);  // 5
    const int base = 7;  // baseline: rows 0..6 above it, row 7 for descenders
    for (int c = 32; c < 256; c++) {
        const unsigned u = c < 128 ? unsigned(c) : cp437[c - 128];
        const bool widen = u >= 0x2500 && u <= 0x259F;
        uint8_t src[8][8] = {};  // [row][column of the source cell]
        const unsigned gi = FT_Get_Char_Index(f, u);
        if (gi && !FT_Load_Glyph(f, gi, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO)) {
            const FT_Bitmap& b = f->glyph->bitmap;
            for (unsigned r = 0; r < b.rows; r++)
                for (unsigned cc = 0; cc < b.width; cc++)
                    if (b.buffer[r * unsigned(b.pitch) + cc / 8] & (0x80 >> (cc % 8))) {
                        const int y = base - f->glyph->bitmap_top + int(r);
                        const int x = f->glyph->bitmap_left + int(cc);
                        if (x >= 0 && x < 8 && y >= 0 && y < 8)
                            src[y][x] = 1;
                    }
        }
        for (const Drawn& d : drawn)
            if (d.code == c)
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++)
                        src[y][x] = y >= 1 && y <= 6 && x < 5 && d.rows[y - 1][x] == '#';
        uint8_t rows[8] = {0};
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                // Widened: each cell column samples the source column under it; else the
                // glyph's ink (columns 0..3, column 4 is its spacing) moves right by two.
                const int sx = widen ? x * cell_w / 8 : x - 2;
                if (sx >= 0 && sx < 8 && src[y][sx])
                    rows[y] |= uint8_t(0x80 >> x);
            }
        if (show) {
            printf("%d '%c'\n", c, c < 127 ? c : '?');
            for (int r = 0; r < 8; r++) {
                for (int x = 0; x < 8; x++)
                    putchar(rows[r] & (0x80 >> x) ? '#' : '.');
                putchar('\n');
            }
        } else {
            printf("    {");
            for (int r = 0; r < 8; r++)
                printf("0x%02X%s", rows[r], r < 7 ? ", " : "");
            printf("},  // %d\n", c);
        }
    }
}
