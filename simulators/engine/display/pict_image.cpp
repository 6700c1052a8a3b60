/*
 * Turns packed 1-bit rows from the memory image, a command or the clipboard into dots on the
 * display planes. The drawing entry points share one path: the source rows are read into d.work,
 * turned if the settings ask for it, and then drawn zoomed from the window's top-left corner. That
 * corner must therefore be in d.win before the draw, which then replaces the window with the area
 * covered. Touch-key pictures take the same path but ignore the picture settings. The hardcopy
 * goes the other way and packs dots of d.mem into a load-picture command.
 */
#include "engine/display/pict_image.h"

#include <algorithm>

#include "engine/display/disp_draw.h"

namespace {

// The leftmost pixel of a byte is its top bit, so x = 10 is bit 5 of the row's second byte. Pixels
// past the end of the rows read as 0, so a short source gives blank dots.
int get_bit(std::span<const uint8_t> rows, int row_bytes, int x, int y)
{
    size_t i = size_t(y) * size_t(row_bytes) + size_t(x >> 3);
    return i < rows.size() ? (rows[i] >> (7 - (x & 7))) & 1 : 0;
}

}  // namespace

void pict_power_on(Display& d)
{
    d.pict = PictSettings{};
    d.work = WorkPicture{};
}

// `rows` must not point into out.rows, which is cleared before the source is read.
void pict_read(WorkPicture& out, std::span<const uint8_t> rows, int width, int height, int rotation,
               int max_height)
{
    rotation &= 3;
    int src_rb = (width + 7) / 8;
    int w = width, h = height;
    if (rotation == 1 || rotation == 3) {
        w = height;
        // The cut drops the highest ny values. With rotation 1 those come from the left columns of
        // the source, with rotation 3 from the right ones.
        h = std::min(width, max_height);
    }
    out.width = std::max(w, 0);
    out.height = std::max(h, 0);
    out.row_bytes = (out.width + 7) / 8;
    out.rows.assign(size_t(out.row_bytes) * size_t(out.height), 0);
    // Without a turn the row layout is the same on both sides, so whole bytes are copied;
    // max_height plays no part here.
    if (rotation == 0) {
        for (int y = 0; y < height; ++y)
            for (int i = 0; i < src_rb; ++i) {
                size_t s = size_t(y) * size_t(src_rb) + size_t(i);
                out.rows[s] = s < rows.size() ? rows[s] : 0;
            }
        return;
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (!get_bit(rows, src_rb, x, y))
                continue;
            int nx, ny;
            // A 10x4 picture becomes 4 wide and 10 high: its top-left pixel (0, 0) lands at (0,
            // 9), the bottom left.
            if (rotation == 1) {
                nx = y;
                ny = width - 1 - x;
            } else if (rotation == 2) {
                nx = width - 1 - x;
                ny = height - 1 - y;
            } else {
                nx = height - 1 - y;
                ny = x;
            }
            if (nx < 0 || ny < 0 || nx >= out.width || ny >= out.height)
                continue;
            out.rows[size_t(ny) * size_t(out.row_bytes) + size_t(nx >> 3)] |=
                uint8_t(0x80 >> (nx & 7));
        }
}

void pict_draw_work(Display& d, const WorkPicture& w, int zx, int zy, int mode, int blink,
                    bool refresh)
{
    int32_t x0 = d.win.x1, y0 = d.win.y1;
    DispRect r{x0, y0, std::min<int32_t>(x0 + w.width * zx - 1, d.geo.last_x()),
               std::min<int32_t>(y0 + w.height * zy - 1, d.geo.last_y())};
    // The window is set before the empty test, so an empty picture changes it too.
    d.win = r;
    if (w.width == 0 || w.height == 0 || r.empty())
        return;
    // A mode outside the known range draws as DISP_MODE_NONE.
    if (mode < DISP_MODE_SET || mode > DISP_MODE_REPLACE_INV)
        mode = DISP_MODE_NONE;
    // Terminal drawing touches its own plane alone; plane_sel and the blink mode count only in the
    // other branch.
    if (d.draw_terminal) {
        disp_plane_bits(d, d.term.empty() ? nullptr : d.term.data(), r, x0, y0, w.rows.data(),
                        w.row_bytes, w.height, zx, zy, mode);
    } else {
        if (d.plane_sel == 1)
            disp_plane_bits(d, disp_blink_plane(d), r, x0, y0, w.rows.data(), w.row_bytes, w.height,
                            zx, zy, disp_blink_mode(mode, blink));
        disp_plane_bits(d, d.mem.data(), r, x0, y0, w.rows.data(), w.row_bytes, w.height, zx, zy,
                        mode);
    }
    if (refresh)
        disp_refresh(d, r);
}

// Picture 5 has its pointer at 32 + 10 = 42, and 0xFFFF marks an empty entry. Only the pointer and
// the two size bytes are checked against the image, not the rows. The outputs are left unset on
// false.
bool pict_lookup(const Display& d, int n, uint32_t& rows, int& width, int& height_byte)
{
    uint32_t entry = PICT_DIRECTORY + 2u * uint32_t(n & 0xFF);
    if (!disp_src_holds(d.image, entry, 2))
        return false;
    uint16_t p = disp_src_u16(d.image, entry);
    if (p == 0xFFFF || !disp_src_holds(d.image, p, 2))
        return false;
    width = disp_src_u8(d.image, p);
    height_byte = disp_src_u8(d.image, p + 1u);
    rows = p + 2u;
    return true;
}

static std::vector<uint8_t> image_rows(const Display& d, uint32_t address, int width, int height)
{
    // Bytes beyond the image's end read as 0.
    std::vector<uint8_t> rows(size_t((width + 7) / 8) * size_t(height));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = disp_src_u8(d.image, address + uint32_t(i));
    return rows;
}

static void draw_with_settings(Display& d, int32_t x, int32_t y, int width, int height,
                               std::span<const uint8_t> rows)
{
    // The corner moves even when the picture turns out empty.
    d.win.x1 = std::clamp<int32_t>(x, 0, d.geo.last_x());
    d.win.y1 = std::clamp<int32_t>(y, 0, d.geo.last_y());
    if (width == 0 || height == 0)
        return;
    pict_read(d.work, rows, width, height, d.pict.rotation, d.geo.height);
    int zx = d.pict.zoom_x, zy = d.pict.zoom_y;
    // The zoom factors belong to the unturned picture, so a quarter turn swaps them. A 10x4
    // picture with zoom 2 by 3 is 4x10 after the turn and covers 12x20 dots.
    if (d.pict.rotation & 1)
        std::swap(zx, zy);
    pict_draw_work(d, d.work, zx, zy, d.pict.mode, d.pict.blink);
}

void pict_draw_image(Display& d, int32_t x, int32_t y, int n)
{
    uint32_t rows;
    int width, hb;
    if (!pict_lookup(d, n, rows, width, hb))
        return;
    // A height byte above 128 marks a two-state picture, and the rest is the rows of both states
    // together: 160 gives 32 rows, drawn as one picture.
    int height = hb > 128 ? hb % 128 : hb;
    std::vector<uint8_t> bytes = image_rows(d, rows, width, height);
    draw_with_settings(d, x, y, width, height, bytes);
}

void pict_draw_bytes(Display& d, int32_t x, int32_t y, int width, int height,
                     std::span<const uint8_t> rows)
{
    draw_with_settings(d, x, y, width, height, rows);
}

void pict_draw_clipboard(Display& d, int32_t x, int32_t y, int k)
{
    const ClipRecord& c = d.clip[size_t(k & 1)];
    if (c.height == 0)
        return;
    // The packed rows of the saved picture plane.
    int rb = ((c.width - 1) >> 3) + 1;
    // The span trusts the record: its buffer must hold rb * height bytes.
    std::span<const uint8_t> rows(c.buffer.data(), size_t(rb) * c.height);
    draw_with_settings(d, x, y, c.width, c.height, rows);
}

int pict_key(Display& d, int n, int mode)
{
    uint32_t rows;
    int width, hb;
    if (!pict_lookup(d, n, rows, width, hb))
        return 0;
    int states = hb > 128 ? 2 : 1;
    // Here the height is that of one state: a stored 160 gives 80 % 64 = 16 rows. A stored 129
    // gives 0 and counts as no picture.
    int height = states == 2 ? (hb / 2) % 64 : hb;
    if (width == 0 || height == 0)
        return 0;
    uint8_t saved_sel = d.plane_sel;
    // Selecting plane 1 makes the draw reach the blink plane as well; the caller's choice is put
    // back before returning.
    d.plane_sel = 1;
    int32_t x = d.win.x1, y = d.win.y1;
    std::vector<uint8_t> first = image_rows(d, rows, width, height);
    pict_read(d.work, first, width, height, 0, d.geo.height);
    pict_draw_work(d, d.work, 1, 1, mode, 0);
    // Only the invert mode draws the second state, over the first at the same corner. Its rows
    // follow directly: a 20x16 state takes 3 * 16 = 48 bytes.
    if (states == 2 && mode == DISP_MODE_INVERT) {
        std::vector<uint8_t> second = image_rows(d, rows + uint32_t(first.size()), width, height);
        d.win.x1 = x;
        d.win.y1 = y;
        pict_read(d.work, second, width, height, 0, d.geo.height);
        pict_draw_work(d, d.work, 1, 1, mode, 0);
    }
    d.plane_sel = saved_sel;
    return states;
}

// Rows are repacked from the clipped left edge, so x1 becomes the top bit of each row's first byte
// whatever its position on the display. For x 3 to 12 the width is 10 and a row takes 2 bytes. An
// area wholly off the display gives an empty reply, without a header.
std::vector<uint8_t> pict_hardcopy(const Display& d, const DispRect& r0)
{
    DispRect r = disp_clip(d, r0);
    std::vector<uint8_t> out;
    if (r.empty())
        return out;
    int32_t w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    int32_t rb = ((r.x2 - r.x1) >> 3) + 1;
    out = {27, 'U', 'L', uint8_t(r.x1), uint8_t(r.y1), uint8_t(w), uint8_t(h)};
    size_t start = out.size();
    out.resize(start + size_t(rb) * size_t(h), 0);
    for (int32_t y = r.y1; y <= r.y2; ++y)
        for (int32_t x = r.x1; x <= r.x2; ++x)
            if (disp_pixel_test(d, d.mem.data(), x, y))
                out[start + size_t((y - r.y1) * rb + ((x - r.x1) >> 3))] |=
                    uint8_t(0x80 >> ((x - r.x1) & 7));
    return out;
}
