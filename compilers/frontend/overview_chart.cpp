/*
 * Draws a labelled grid of an image list's slots and saves it as BMP. overview_export reports,
 * draws, encodes and writes, while overview_draw makes the picture in a fixed order: measures,
 * lines and labels, then the images, each stretched into the middle of its cell. overview_geometry
 * gives the measures that need no font, and overview_draw completes the same struct from label
 * sizes. The chart's depth steers the last part, since stretch_image sets ink on a 1-bit chart and
 * writes colours on a deeper one.
 */
#include "frontend/overview_chart.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/compile_driver.h"
#include "frontend/report.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/depth.h"
#include "imaging/picture/palette.h"
#include "imaging/fonts/winfont.h"

namespace {

// Fills a rectangle with ink (index 1), clipped to the picture: x = -2 with w = 5 fills columns 0
// to 2. A width or height of zero or less draws nothing.
void bar(DibImage& d, int x, int y, int w, int h)
{
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, d.width()), y1 = std::min(y + h, d.height());
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
            dib_put_index(d, xx, yy, 1);
}

// Text beyond 63 characters is cut. b is passed even when f has a single conversion; printf
// ignores surplus arguments.
std::string fmt(const char* f, int a, int b = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

// The colour of dot (x, y) of an image in its cell: white below the image's own rows (a
// cell is as high as the list's highest image) and where the key colour shows.
ColorRef cell_colour(const ImageList& list, const DibImage& d, int x, int y)
{
    constexpr ColorRef WHITE = 0xFFFFFF;
    if (x >= d.width() || y >= d.height())
        return WHITE;
    const ColorRef c = dib_pixel(d, x, y);
    return list.transparent && c == colorref_of(list.key) ? WHITE : c;
}

// The source area [x0, x1) x [y0, y1) of a stretched dot, at least one dot.
ColorRef area_colour(const ImageList& list, const DibImage& d, int x0, int x1, int y0, int y1)
{
    // When an image is enlarged, the area can come out empty: with w 8 and sw 24, dot 1 spans 8 /
    // 24 = 0 to 16 / 24 = 0. Widening it to one dot also keeps n above zero for the division.
    x1 = std::max(x1, x0 + 1);
    y1 = std::max(y1, y0 + 1);
    uint32_t r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const BgrTriple c = bgr_of(cell_colour(list, d, x, y));
            r += c.r, g += c.g, b += c.b, ++n;
        }
    return rgb_colorref(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n));
}

// Stretches the image's rectangle of width w and the cell height into sw x sh dots at
// (x, y) of the chart: 1-bit images as ink on the chart, others in colour.
void stretch_image(DibImage& chart, const ImageList& list, const DibImage& d, int cell_height,
                   int x, int y, int sw, int sh, int stretch)
{
    const int w = d.width();
    for (int yy = 0; yy < sh; ++yy) {
        const int ty = y + yy;
        if (ty < 0 || ty >= chart.height())
            continue;
        // Rows are mapped by the cell height, not the image's own, so a shorter image keeps the
        // list's scale and sits at the top. With a cell of 16 and sh 8, yy 5 covers source rows 10
        // and 11; with sh 32 it reads row 2.
        const int sy0 = yy * cell_height / sh, sy1 = (yy + 1) * cell_height / sh;
        for (int xx = 0; xx < sw; ++xx) {
            const int tx = x + xx;
            if (tx < 0 || tx >= chart.width())
                continue;
            const int sx0 = xx * w / sw, sx1 = (xx + 1) * w / sw;
            if (chart.bpp() == 1) {
                // sy0 can lie below a short image, so the bounds are tested before the read. Clear
                // dots leave the chart untouched.
                if (sx0 < w && sy0 < d.height() && dib_get_index(d, sx0, sy0))
                    dib_put_index(chart, tx, ty, 1);
                continue;
            }
            const ColorRef c = stretch == OVERVIEW_STRETCH_HALFTONE
                                   ? area_colour(list, d, sx0, sx1, sy0, sy1)
                                   : cell_colour(list, d, sx0, sy0);
            dib_set_pixel(chart, tx, ty, c);
        }
    }
}

}  // namespace

// The first limit that h does not exceed wins, so the limits must stay in ascending order. A
// height of 16 gives 200 percent, or 32 dots; 400 gives 25 percent, or 100 dots.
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

// columns must be at least 1, because it divides the slot numbers below.
OverviewGeometry overview_geometry(int first, int last, int width, int height, int columns)
{
    OverviewGeometry g;
    g.scale = overview_scale(height);
    const int ws = width * g.scale / 100, hs = height * g.scale / 100;
    // The margin is an eighth of the stretched image plus 8 dots: a 16-dot image at 200 percent is
    // 32 wide and gets a cell of 32 + 4 + 8 = 44.
    g.cell_width = ws + ws / 8 + 8;
    g.cell_height = hs + hs / 8 + 8;
    g.line = std::min(g.cell_width, g.cell_height) / 60 + 1;
    g.double_line = 2 * g.line;
    // Rows follow the slot numbers, not the image count: slots 30 to 50 in 16 columns touch rows 1
    // to 3, so there are 3 rows although 21 images would fit in two.
    g.rows = last / columns - first / columns + 1;
    g.single_row = g.rows == 1;
    g.columns = g.single_row ? last - first + 1 : columns;
    // In a single row, tall cells get a smaller share for the label: a 120-dot cell gives 120 / 4
    // = 30 less the double line, where the other rule would start from 60.
    g.label_height = g.single_row && g.cell_height > 60
                         ? g.cell_height / (g.cell_height / 60 + 2) - g.double_line
                         : g.cell_height / 2 - g.double_line;
    return g;
}

int overview_draw(DibImage& chart, const ImageList& list, const OverviewOptions& options)
{
    const int width = options.cell_width, height = options.cell_height;
    const int columns = options.columns;
    if (list.count < 1 || columns < 1 || width < 1 || height < 1 ||
        list.first + list.count > IMGLIST_SLOTS)
        return 0;
    const int first = list.first, last = list.first + list.count - 1;
    OverviewGeometry g = overview_geometry(first, last, width, height, columns);
    LabelFont label;
    if (!label.open("Arial", std::max(g.label_height, 4), options.label_font_file))
        return 0;
    const int L = g.double_line, l = g.line;
    // From here the label font counts: cells widen to hold a column label, the header takes two
    // text lines, and the left margin takes a row label, which a single row does not have.
    g.cell_width = std::max(g.cell_width, label.text_width("(15)") + 3 * L);
    g.header_height = 2 * label.text_height() + 4 * L;
    g.left_margin = g.single_row ? L : label.text_width("$F0 (dez: 240)") + 4 * L;
    g.width = g.left_margin + g.columns * g.cell_width + L;
    g.height = g.header_height + g.rows * g.cell_height + L;
    const int W = g.width, H = g.height, hh = g.header_height, lm = g.left_margin,
              cw = g.cell_width, ch = g.cell_height;

    // Lines and labels are drawn as ink on a 1-bit chart, which a colour list then turns
    // into a 24-bit one for its images.
    if (!dib_create(chart, W, H, 1, nullptr))
        return 0;
    bar(chart, 0, 0, L, H);
    bar(chart, W - L, 0, L, H);
    bar(chart, 0, 0, W, L);
    bar(chart, 0, hh - l, W, L);
    bar(chart, 0, H - L, W, L);
    if (!g.single_row) {
        bar(chart, lm - l, 0, L, H);
        // The diagonal of the corner cell, as thick as a line.
        const int steps = std::max(lm - L, hh - L);
        // steps is the longer side, so each step moves at most one dot either way and the diagonal
        // has no gaps.
        for (int i = 0; i <= steps; ++i)
            bar(chart, L + (lm - L) * i / std::max(steps, 1) - l / 2,
                L + (hh - L) * i / std::max(steps, 1) - l / 2, l, l);
        // With 16 columns the column is the slot's low hex digit and the row its high part; with
        // other widths the slot is the row's base plus the column's offset.
        const bool sixteen = columns == 16;
        label.draw(chart, lm - 2 * L, 2 * L, sixteen ? "+ Lower" : "+ Offset", 1, false);
        label.draw(chart, 2 * L, hh - 2 * L, sixteen ? "Upper" : "Base", -1, true);
    }
    for (int i = 0; i < g.columns; ++i) {
        const int x = lm + i * cw;
        if (i > 0)
            bar(chart, x, 0, l, H);
        const int v = g.single_row ? first + i : i;
        label.draw(chart, x + l + cw / 2, 2 * L, fmt("$%X", v), 0, false);
        label.draw(chart, x + l + cw / 2, hh - 2 * L, fmt("(%d)", v), 0, true);
    }
    if (!g.single_row) {
        for (int j = 0; j < g.rows; ++j) {
            const int y = hh + j * ch;
            if (j > 0)
                bar(chart, 0, y, W, l);
            // Rows are counted from slot 0, not from the list's first: with 10 columns and first
            // 25, the top row is labelled 20 and slot 25 stands in column 5.
            const int v = columns * (j + first / columns);
            label.draw(chart, 2 * L, y + ch / 4, fmt("$%02X (dez: %d)", v, v), -1, false);
        }
    }
    const DibImage& lead = list.images[size_t(first)];
    // The first image decides the depth for the whole chart; an empty one counts as 1-bit.
    const bool colour = !lead.empty() && lead.bpp() > 1;
    if (colour && !dib_to_24(chart))
        return 0;
    const int sh = height * g.scale / 100;
    for (int slot = first; slot <= last; ++slot) {
        const DibImage& d = list.images[size_t(slot)];
        if (d.empty() || d.width() < 1)
            continue;
        const int col = g.single_row ? slot - first : slot % columns;
        const int row = g.single_row ? 0 : slot / columns - first / columns;
        const int sw = d.width() * g.scale / 100;
        // Scaling rounds down, so a 5-dot image at 10 percent comes to 0 dots and its labelled
        // cell stays blank.
        if (sw < 1 || sh < 1)
            continue;
        // Centred between the cell's left line and the next one: cw 44, l 1 and sw 32 leave (44 +
        // 1 - 32) / 2 = 6 dots.
        const int x = lm + col * cw + (cw + l - sw) / 2;
        const int y = hh + row * ch + (ch - sh) / 2 + l / 2;
        stretch_image(chart, list, d, height, x, y, sw, sh, options.stretch);
    }
    if (colour)
        dib_min_palette(chart);
    // Both fields take the width, so the two resolutions are equal and the dots count as square.
    chart.set_x_ppm(10 * W);
    chart.set_y_ppm(10 * W);
    return 1;
}

bool overview_export(CompileContext& ctx, const std::string& path, const ImageList& list,
                     const OverviewOptions& options)
{
    report_output(ctx, text_format("Export Overview <%s>\r\n\r\n", path.c_str()), REPORT_ALL);
    DibImage chart;
    std::vector<uint8_t> file;
    std::string error;
    // Each step runs only if the one before it succeeded; a host without write_file ends in the
    // same error message.
    if (overview_draw(chart, list, options) && bmp_encode(chart, file) && ctx.io.write_file &&
        ctx.io.write_file(context_host_path(ctx, path), file, error))
        return true;
    report_error(ctx, text_format("cannot export overview <%s> !", path.c_str()));
    return false;
}
