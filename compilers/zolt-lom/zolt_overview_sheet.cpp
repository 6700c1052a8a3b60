/*
 * Draws a font as a one-bit chart: a ruled grid with code labels along its edges and each glyph
 * scaled into its cell. Cell sizes are first derived from the font's dimensions, then widened to
 * suit the measured label text, and only then is the bitmap created, since its size depends on
 * both. Lines and labels go in before the glyphs. A font whose codes fit in one row gets a simpler
 * layout without row labels.
 */
#include "zolt-lom/zolt_overview_sheet.h"

#include <algorithm>
#include <cstdio>

#include "imaging/winfont.h"

namespace {

// Clips to the sheet, so a bar that starts outside loses that part: x = -2 with w = 5 fills
// columns 0 to 2.
void bar(DibImage& d, int x, int y, int w, int h)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, d.width()), y1 = std::min(y + h, d.height());
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
            dib_put_index(d, xx, yy, 1);
}

// The format may use one or both numbers; an unused argument is ignored. Longer results are cut to
// 63 characters.
std::string fmt(const char* f, int a, int b = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

}  // namespace

// Percentages that enlarge small fonts and shrink large ones: height 10 becomes 30 dots, 11
// becomes 22, and 400 becomes 100.
int overview_scale(int h)
{
    return h <= 10    ? 300
           : h <= 20  ? 200
           : h <= 150 ? 100
           : h <= 300 ? 50
           : h <= 450 ? 25
           : h <= 600 ? 16
           : h <= 800 ? 12
                      : 10;
}

OverviewGeometry overview_geometry(int first, int last, int width, int height, int columns)
{
    OverviewGeometry g;
    g.scale = overview_scale(height);
    // A 16 x 24 font has scale 100, so its cell is 16 + 2 + 8 = 26 wide and 24 + 3 + 8 = 35 high.
    const int ws = width * g.scale / 100, hs = height * g.scale / 100;
    g.cell_width = ws + ws / 8 + 8;
    g.cell_height = hs + hs / 8 + 8;
    g.line = std::min(g.cell_width, g.cell_height) / 60 + 1;
    g.double_line = 2 * g.line;
    // Rows start at multiples of columns, which must not be 0. Codes 32 to 126 in 16 columns give
    // 7 - 2 + 1 = 6 rows.
    g.rows = last / columns - first / columns + 1;
    g.single_row = g.rows == 1;
    g.columns = g.single_row ? last - first + 1 : columns;
    g.label_height = g.single_row && g.cell_height > 60
                         ? g.cell_height / (g.cell_height / 60 + 2) - g.double_line
                         : g.cell_height / 2 - g.double_line;
    return g;
}

int draw_font_overview(DibImage& sheet, const ImageList& glyphs, int width, int height, int columns,
                       const std::string& label_font_file)
{
    if (glyphs.count < 1 || columns < 1 || width < 1 || height < 1)
        return 0;
    const int first = glyphs.first, last = glyphs.first + glyphs.count - 1;
    OverviewGeometry g = overview_geometry(first, last, width, height, columns);
    LabelFont label;
    // A font one dot high would yield a label height of 3, so 4 is the floor.
    if (!label.open("Arial", std::max(g.label_height, 4), label_font_file))
        return 0;
    const int L = g.double_line, l = g.line;
    g.cell_width = std::max(g.cell_width, label.text_width("(15)") + 3 * L);
    g.header_height = 2 * label.text_height() + 4 * L;
    g.left_margin = g.single_row ? L : label.text_width("$F0 (dez: 240)") + 4 * L;
    g.width = g.left_margin + g.columns * g.cell_width + L;
    g.height = g.header_height + g.rows * g.cell_height + L;
    const int W = g.width, H = g.height, hh = g.header_height, lm = g.left_margin,
              cw = g.cell_width, ch = g.cell_height;

    if (!dib_create(sheet, W, H, 1, nullptr))
        return 0;
    bar(sheet, 0, 0, L, H);
    bar(sheet, W - L, 0, L, H);
    bar(sheet, 0, 0, W, L);
    bar(sheet, 0, hh - l, W, L);
    bar(sheet, 0, H - L, W, L);
    if (!g.single_row) {
        bar(sheet, lm - l, 0, L, H);
        // The diagonal of the corner cell, as thick as a line.
        const int steps = std::max(lm - L, hh - L);
        for (int i = 0; i <= steps; ++i)
            bar(sheet, L + (lm - L) * i / std::max(steps, 1) - l / 2,
                L + (hh - L) * i / std::max(steps, 1) - l / 2, l, l);
        const bool sixteen = columns == 16;
        label.draw(sheet, lm - 2 * L, 2 * L, sixteen ? "+ Lower" : "+ Offset", 1, false);
        label.draw(sheet, 2 * L, hh - 2 * L, sixteen ? "Upper" : "Base", -1, true);
    }
    for (int i = 0; i < g.columns; ++i) {
        const int x = lm + i * cw;
        if (i > 0)
            bar(sheet, x, 0, l, H);
        const int v = g.single_row ? first + i : i;
        label.draw(sheet, x + l + cw / 2, 2 * L, fmt("$%X", v), 0, false);
        label.draw(sheet, x + l + cw / 2, hh - 2 * L, fmt("(%d)", v), 0, true);
    }
    if (!g.single_row) {
        for (int j = 0; j < g.rows; ++j) {
            const int y = hh + j * ch;
            if (j > 0)
                bar(sheet, 0, y, W, l);
            // The first code of the row: with first = 32 and 16 columns, row 0 is labelled 32 and
            // row 1 is 48.
            const int v = columns * (j + first / columns);
            label.draw(sheet, 2 * L, y + ch / 4, fmt("$%02X (dez: %d)", v, v), -1, false);
        }
    }
    for (int slot = first; slot <= last; ++slot) {
        // Images are indexed by the code itself, not by its distance from first.
        const DibImage& d = glyphs.images[size_t(slot)];
        if (d.empty() || d.width() < 1)
            continue;
        // Code 65 in a chart from 32 with 16 columns lands in column 1, row 4 - 2 = 2.
        const int col = g.single_row ? slot - first : slot % columns;
        const int row = g.single_row ? 0 : slot / columns - first / columns;
        const int sw = d.width() * g.scale / 100, sh = d.height() * g.scale / 100;
        const int x = lm + col * cw + (cw + l - sw) / 2;
        // Centres by the font's height and not the glyph's own, so glyphs in a row share one top
        // edge.
        const int y = hh + row * ch + (ch - height * g.scale / 100) / 2 + l / 2;
        // Walks the target dots and looks up the source dot for each, so enlarging leaves no
        // holes: at 300 percent, target dots 0 to 2 read source dot 0.
        for (int yy = 0; yy < sh; ++yy)
            for (int xx = 0; xx < sw; ++xx)
                if (dib_get_index(d, xx * d.width() / std::max(sw, 1),
                                  yy * d.height() / std::max(sh, 1)) &&
                    x + xx >= 0 && y + yy >= 0 && x + xx < W && y + yy < H)
                    dib_put_index(sheet, x + xx, y + yy, 1);
    }
    // W dots at 10 * W dots per metre make the sheet 10 cm wide; using W for both axes keeps the
    // dots square.
    sheet.set_x_ppm(10 * W);
    sheet.set_y_ppm(10 * W);
    return 1;
}
