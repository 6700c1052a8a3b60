// Palette window and colour picker.
#include "pixelforge/core/bme_colours.h"

#include <algorithm>

// Runs the two colour windows on the shared state: a palette grid for pictures of few bits and a
// picker with prebuilt field and strips for 16 bits or more. Opening must come first, since it
// computes the grid sizes or builds the rasters that painting and mouse handling read. Left clicks
// end in draw_colour and right clicks in the transparent colour, which is kept both in the state
// and as a key in the picture list. A changed transparency reaches the canvas through
// bme_view_update followed by a repaint; the palette does this on the click, the picker on the
// button's release.
ColourWindow bme_colour_window_kind(const PixelForgeState& st)
{
    return st.bpp <= 1    ? ColourWindow::NONE
           : st.bpp >= 16 ? ColourWindow::PICKER
                          : ColourWindow::PALETTE;
}

ColourWindow bme_colour_window_open(PixelForgeState& st)
{
    const ColourWindow kind = bme_colour_window_kind(st);
    st.colour_window = kind != ColourWindow::NONE;
    if (kind == ColourWindow::PICKER) {
        // Both picker colours are set before the strips are built, because the strips are made
        // from them.
        st.picker_colour = RASTER_BLACK;
        st.picker_base = RASTER_WHITE;
        const bool look = bme_picker_look565(st);
        st.picker_field = bme_picker_field_build(look);
        st.picker_shade = bme_picker_shade_build(st.picker_colour, look);
        st.picker_blend = bme_picker_blend_build(st.picker_colour, st.picker_base, look);
    } else if (kind == ColourWindow::PALETTE) {
        bme_palette_layout(st);
        if (st.selected_index >= st.colours)
            st.selected_index = std::max(st.colours - 1, 0);
        // The clamp keeps the lookup inside the 256 entries, so a negative selected_index reads
        // entry 0.
        st.draw_colour = st.palette[size_t(std::clamp(st.selected_index, 0, 255))];
    }
    return kind;
}

void bme_colour_window_close(PixelForgeState& st)
{
    st.colour_window = false;
}

void bme_palette_layout(PixelForgeState& st)
{
    if (st.colours < 8) {
        // At least one cell per row, because painting divides by this value.
        st.cells_per_row = std::max(st.colours, 1);
        st.cell_size = 24;
        st.cell_rows = 1;
    } else if (st.colours <= 64) {
        st.cells_per_row = 8;
        st.cell_size = 24;
        // Rounds up to whole rows: 16 colours need 2 rows and 20 need 3.
        st.cell_rows = (st.colours + 7) / 8;
    } else {
        st.cells_per_row = 16;
        st.cell_size = 14;
        st.cell_rows = (std::min(st.colours, 256) + 15) / 16;
    }
}

int32_t bme_palette_client_width(const PixelForgeState& st)
{
    // Neighbouring cells share a border line. With 8 cells of 24 pixels the border coordinates run
    // from 0 to 192, which takes 193 pixels.
    return st.cells_per_row * st.cell_size + 1;
}

int32_t bme_palette_client_height(const PixelForgeState& st)
{
    return st.cell_rows * st.cell_size + 1;
}

Raster bme_palette_paint(const PixelForgeState& st)
{
    Raster r = raster_make(bme_palette_client_width(st), bme_palette_client_height(st), false,
                           BME_BUTTON_FACE);
    const int32_t cs = st.cell_size;
    for (int32_t k = 0; k < std::min(st.colours, 256) && !r.empty(); ++k) {
        const int32_t x = 1 + (k % st.cells_per_row) * cs, y = 1 + (k / st.cells_per_row) * cs;
        const ColorRef entry = st.palette[size_t(k)];
        const bool selected = k == st.selected_index, key = k == st.transparent_index;
        ColorRef outline = entry;
        // The mark fills the whole cell and the entry is painted over its middle, leaving a frame.
        // An entry that is both selected and transparent gets the transparent mark's fill with a
        // black edge.
        if (selected || key) {
            const ColorRef fill = key ? BME_MARK_TRANSPARENT : RASTER_BLACK;
            const ColorRef edge = selected ? RASTER_BLACK : BME_MARK_TRANSPARENT;
            raster_rect(r, x - 1, y - 1, x + cs - 1, y + cs - 1, fill, true);
            raster_rect(r, x - 1, y - 1, x + cs - 1, y + cs - 1, edge, false);
            outline = RASTER_WHITE;
        }
        raster_rect(r, x + 1, y + 1, x + cs - 3, y + cs - 3, entry, true);
        raster_rect(r, x + 1, y + 1, x + cs - 3, y + cs - 3, outline, false);
    }
    return r;
}

int32_t bme_palette_hit(const PixelForgeState& st, int32_t x, int32_t y)
{
    // The column test keeps the extra border pixel from wrapping: with 8 cells of 24, x = 192
    // would give column 8 and hit the first cell of the next row.
    if (x < 0 || y < 0 || st.cell_size < 1 || x / st.cell_size >= st.cells_per_row)
        return -1;
    const int32_t k = (y / st.cell_size) * st.cells_per_row + x / st.cell_size;
    return k < std::min(st.colours, 256) ? k : -1;
}

void bme_palette_click(PixelForgeState& st, int32_t x, int32_t y, bool right)
{
    const int32_t k = bme_palette_hit(st, x, y);
    if (k < 0)
        return;
    if (!right) {
        st.selected_index = k;
        st.draw_colour = st.palette[size_t(k)];
    } else {
        // A right click on the entry that is already transparent switches transparency off; -1
        // stands for no entry.
        if (k == st.transparent_index) {
            st.transparent_index = -1;
            st.pictures.transparent = 0;
        } else {
            st.transparent_index = k;
            st.transparent_colour = st.palette[size_t(k)];
            st.pictures.key = bgr_of(st.transparent_colour);
            st.pictures.transparent = 1;
        }
        // The view is updated before the repaint, since the canvas paints from the view bitmap
        // while the document is transparent.
        bme_view_update(st);
        if (st.view)
            st.view->repaint_canvas();
    }
    if (st.view)
        st.view->palette_changed();
}

// Cuts red and blue to 5 bits and green to 6, then repeats the top bits in the freed low ones, so
// that 0 stays 0 and 255 stays 255. A red of 200 becomes 200 | 6 = 206, a green of 100 becomes 100
// | 1 = 101.
ColorRef bme_rgb565_look(ColorRef c)
{
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    return rgb_colorref(uint8_t((r & 0xF8) | r >> 5), uint8_t((g & 0xFC) | g >> 6),
                        uint8_t((b & 0xF8) | b >> 5));
}

bool bme_picker_look565(const PixelForgeState& st)
{
    const DibImage& first = st.pictures.images[st.pictures.first];
    return !first.empty() && first.bpp() == 16;
}

namespace {

ColorRef looked(ColorRef c, bool look565)
{
    return look565 ? bme_rgb565_look(c) : c;
}

// One 64 x 64 tile of the field, placed by tile column and row. The channel codes are chosen so
// that tiles touching in the cross agree along their common edge; changing one code breaks that.
// The top tile ends in (0, u, 255), which is how the centre tile begins.
struct Face {
    int32_t column, row;
    // Each channel from u (0), v (1), 255 - u (2), 255 - v (3), 0 (4) or 255 (5).
    int red, green, blue;
};
constexpr Face FACES[] = {
    {.column = 1, .row = 0, .red = 4, .green = 0, .blue = 1},
    {.column = 0, .row = 1, .red = 1, .green = 4, .blue = 0},
    {.column = 1, .row = 1, .red = 1, .green = 0, .blue = 5},
    {.column = 2, .row = 1, .red = 1, .green = 5, .blue = 2},
    {.column = 3, .row = 1, .red = 1, .green = 2, .blue = 4},
    {.column = 1, .row = 2, .red = 5, .green = 0, .blue = 3},
};

// A 32 x 32 square by its top left corner, lying outside the tiles of the cross. Colours have red
// in the low byte, so 0x0000FF is red.
struct Square {
    int32_t x, y;
    ColorRef colour;
};
constexpr Square SQUARES[] = {
    {.x = 142, .y = 16, .colour = 0x0000FF},  {.x = 176, .y = 16, .colour = 0x00FF00},
    {.x = 210, .y = 16, .colour = 0xFF0000},  {.x = 142, .y = 144, .colour = 0xFFFF00},
    {.x = 176, .y = 144, .colour = 0xFF00FF}, {.x = 210, .y = 144, .colour = 0x00FFFF},
    {.x = 16, .y = 144, .colour = 0xFFFFFF},
};

int channel(int which, int u, int v)
{
    switch (which) {
    case 0: return u;
    case 1: return v;
    case 2: return 255 - u;
    case 3: return 255 - v;
    case 4: return 0;
    default: return 255;
    }
}

// a + (b - a) * i / n per channel, truncated towards zero.
ColorRef mix(ColorRef a, ColorRef b, int i, int n)
{
    ColorRef out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int ca = int((a >> shift) & 0xFF), cb = int((b >> shift) & 0xFF);
        out |= ColorRef(ca + (cb - ca) * i / n) << shift;
    }
    return out;
}

}  // namespace

Raster bme_picker_field_build(bool look565)
{
    Raster r = raster_make(256, 192, false, RASTER_BLACK);
    for (const Face& f : FACES)
        for (int row = 0; row < 64; ++row)
            for (int col = 0; col < 64; ++col) {
                // Spreads 0..63 over the full 0..255: 16 gives 65 and 63 gives 252 + 3 = 255.
                const int u = 4 * col + col / 16, v = 4 * row + row / 16;
                const ColorRef c =
                    rgb_colorref(uint8_t(channel(f.red, u, v)), uint8_t(channel(f.green, u, v)),
                                 uint8_t(channel(f.blue, u, v)));
                r.at(f.column * 64 + col, f.row * 64 + row) = looked(c, look565);
            }
    for (const Square& s : SQUARES)
        raster_fill_rect(r, s.x, s.y, s.x + 31, s.y + 31, looked(s.colour, look565));
    return r;
}

Raster bme_picker_shade_build(ColorRef c, bool look565)
{
    Raster r = raster_make(16, 192, false);
    for (int row = 0; row < 192; ++row) {
        // Both halves reach c exactly, so rows 95 and 96 show the same colour.
        const ColorRef v = row < 96 ? mix(RASTER_WHITE, c, row, 95) : mix(c, 0, row - 96, 95);
        raster_fill_rect(r, 0, row, 15, row, looked(v, look565));
    }
    return r;
}

Raster bme_picker_blend_build(ColorRef a, ColorRef b, bool look565)
{
    Raster r = raster_make(16, 192, false);
    for (int row = 0; row < 192; ++row)
        raster_fill_rect(r, 0, row, 15, row, looked(mix(a, b, row, 191), look565));
    return r;
}

// Strip picks pass rebuild as false, so the strip stays unchanged under the pointer while it is
// dragged along.
bool bme_picker_take(PixelForgeState& st, ColorRef colour, bool rebuild, bool keep_base,
                     bool as_transparent)
{
    colour &= 0xFFFFFF;
    if (rebuild) {
        // Must run before picker_colour is overwritten below, as the base is the colour shown
        // until now.
        if (keep_base)
            st.picker_base = st.picker_colour;
        const bool look = bme_picker_look565(st);
        st.picker_shade = bme_picker_shade_build(colour, look);
        st.picker_blend = bme_picker_blend_build(colour, st.picker_base, look);
    }
    st.picker_colour = colour;
    if (as_transparent) {
        st.transparent_colour = colour;
        st.pictures.transparent = 1;
        st.pictures.key = bgr_of(colour);
        // The number fields show draw_colour, which a transparent pick leaves alone.
        return false;
    }
    st.draw_colour = colour;
    return true;
}

bool bme_picker_mouse(PixelForgeState& st, PickerClip& clip, const PickerMouse& m)
{
    // Equal left and right means both buttons or neither, and both cases are ignored.
    if (m.left == m.right || m.middle || m.shift || m.ctrl || st.picker_field.empty())
        return false;
    const bool right = m.right;
    // Only the low 16 bits count, so -1 reads as 65535 and lies in no area unless a held area
    // pulls it back.
    int32_t x = m.x & 0xFFFF, y = m.y & 0xFFFF;
    if (clip.active) {
        x = std::clamp(x, clip.area.x0, clip.area.x1);
        y = std::clamp(y, clip.area.y0, clip.area.y1);
    }
    bool fields = false;
    auto hold = [&](const PickerRect& area) {
        clip.active = true;
        clip.area = area;
    };
    // The five areas do not overlap, so at most one of these blocks takes the point.
    if (PICKER_FIELD.contains(x, y)) {
        hold(PICKER_FIELD);
        // Only the press moves the old colour to the blend's end; later moves of the same drag
        // keep that end fixed.
        fields |= bme_picker_take(st, st.picker_field.at(x, y), true, m.press, right);
    }
    if (PICKER_SHADE.contains(x, y)) {
        hold(PICKER_SHADE);
        fields |=
            bme_picker_take(st, st.picker_shade.at(x - PICKER_SHADE.x0, y), false, false, right);
    }
    if (PICKER_BLEND.contains(x, y)) {
        hold(PICKER_BLEND);
        fields |=
            bme_picker_take(st, st.picker_blend.at(x - PICKER_BLEND.x0, y), false, false, right);
    }
    if (PICKER_CURRENT.contains(x, y) && right) {
        hold(PICKER_CURRENT);
        bme_picker_take(st, st.draw_colour, false, false, true);
    }
    // The transparent swatch reacts only while the document is transparent: left takes its colour
    // for drawing, right switches transparency off.
    if (PICKER_KEY.contains(x, y) && bme_transparent(st)) {
        if (!right) {
            hold(PICKER_KEY);
            fields |= bme_picker_take(st, st.transparent_colour, false, false, false);
        } else {
            st.pictures.transparent = 0;
        }
    }
    return fields;
}

bool bme_picker_confine(const PickerClip& clip, int32_t& x, int32_t& y)
{
    if (!clip.active || clip.area.contains(x, y))
        return false;
    x = std::clamp(x, clip.area.x0, clip.area.x1);
    y = std::clamp(y, clip.area.y0, clip.area.y1);
    return true;
}

void bme_picker_release(PixelForgeState& st, PickerClip& clip, bool right)
{
    clip.active = false;
    // Only the right button can have changed the transparency, so a left release needs no new
    // view.
    if (!right)
        return;
    bme_view_update(st);
    if (st.view)
        st.view->repaint_canvas();
}

namespace {

// Reads leading digits and stops at the first other character, so "12a" is 12 and empty text is 0.
// The modulus inside the loop keeps the last five digits and so prevents overflow; 300 ends as 44.
int field_number(const std::string& text)
{
    int n = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9')
            break;
        n = (n * 10 + (ch - '0')) % 100000;
    }
    return n % 256;
}

}  // namespace

void bme_picker_typed(PixelForgeState& st, const std::string& red, const std::string& green,
                      const std::string& blue)
{
    // The old colour is saved as the blend's end before the typed one replaces it.
    st.picker_base = st.picker_colour;
    st.picker_colour = rgb_colorref(uint8_t(field_number(red)), uint8_t(field_number(green)),
                                    uint8_t(field_number(blue)));
    st.draw_colour = st.picker_colour;
    const bool look = bme_picker_look565(st);
    st.picker_shade = bme_picker_shade_build(st.picker_colour, look);
    st.picker_blend = bme_picker_blend_build(st.picker_colour, st.picker_base, look);
}
