/*
 * Draws areas, lines, frames and copied pixels into packed display planes, eight pixels a byte
 * with bit 7 leftmost. Window-level functions mostly build rectangles and hand them to disp_area
 * or disp_tile, which ask selected_planes where to draw; these end in disp_plane_area or
 * disp_plane_bits, which clip, reject modes that draw nothing and combine whole bytes through
 * masks. Area fills on planes with 8 bits per pixel branch off to disp_colour_area. Refreshing is
 * a separate last step: the low-level routines do not call disp_refresh, so a function built on
 * them has to report the changed rectangle itself.
 */
#include "engine/display/disp_draw.h"

#include <algorithm>
#include <cstring>

#include "imaging/picture/line_walk.h"

namespace {

// Frame records are built from an edge profile: bit 7 - k of the profile puts a line k
// pixels inside the edge. Rounded profiles cut each line's corner by one pixel. Odd numbers
// are borders, the following even number an addition drawn over its border.
struct FrameSpec {
    uint8_t profile;
    bool rounded;
    bool fill;
};
constexpr FrameSpec FRAME_SPECS[DISP_FRAMES] = {
    {0x80, false, false}, {0x20, false, false},  // 1, 2: thin line; inner line
    {0xC0, false, false}, {0x10, false, false},  // 3, 4: two-pixel line; inner line
    {0xE0, true, false},  {0x08, true, false},   // 5, 6: three-pixel rounded; inner rounded
    {0xA0, false, false}, {0x04, false, false},  // 7, 8: double line; inner line
    {0x80, true, false},  {0x20, true, false},   // 9, 10: thin rounded; inner rounded
    {0xF0, false, false}, {0x02, false, false},  // 11, 12: four-pixel line; fine inner line
    {0x90, true, false},  {0x40, false, false},  // 13, 14: line with inner line; second line
    {0xAA, false, false}, {0x01, false, false},  // 15, 16: four thin lines; innermost line
    {0xC0, true, true},   {0x20, true, false},   // 17, 18: filled rounded; inner line
};

struct FrameTable {
    // Offsets in a record: 0 left side, 1 fill flag, 2 right side, 3 top-left corner, 11 top edge,
    // 19 top-right corner, 27 bottom-left corner, 35 bottom edge, 43 bottom-right corner. A tile
    // takes 8 bytes, one per row, which brings the record to 51. frame_record relies on these
    // offsets.
    uint8_t bytes[DISP_FRAMES][DISP_FRAME_BYTES];
};

// Tells whether pixel (r, c) of a corner tile lies on a line. The smaller coordinate k is the
// distance from the nearer outer edge, so line k forms an L with its bend at (k, k).
int corner_pixel(const FrameSpec& s, int r, int c)
{
    // r, c counted from the outer corner.
    int k = std::min(r, c);
    if (!(s.profile & (0x80 >> k)))
        return 0;
    // r + c is 2k plus the distance from the diagonal, so this drops the bend and its two
    // neighbours: for k = 0, (0, 0), (0, 1) and (1, 0).
    if (s.rounded && r + c < 2 * k + 2)
        return 0;
    return 1;
}

int corner_pixel_rounded_dot(const FrameSpec& s, int r, int c)
{
    // The rounded corner's diagonal dot: (k + 1, k + 1) for every line k of the profile.
    if (!s.rounded || r != c || r == 0)
        return 0;
    int k = r - 1;
    return (s.profile & (0x80 >> k)) && !(s.profile & (0x80 >> r)) ? 1 : 0;
}

FrameTable build_frames()
{
    FrameTable t{};
    for (int n = 0; n < DISP_FRAMES; ++n) {
        const FrameSpec& s = FRAME_SPECS[n];
        uint8_t* f = t.bytes[n];
        uint8_t right = 0;
        // The right side is the profile mirrored, since its outer edge is the low bit: 0xA0
        // becomes 0x05.
        for (int b = 0; b < 8; ++b)
            if (s.profile & (0x80 >> b))
                right |= uint8_t(1 << b);
        f[0] = s.profile;
        f[1] = s.fill ? 1 : 0;
        f[2] = right;
        // Corners: (r, c) from the outer corner, mapped into each corner's own rows.
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                int v = corner_pixel(s, r, c) | corner_pixel_rounded_dot(s, r, c);
                if (!v)
                    continue;
                // Columns are mirrored for the right-hand tiles and rows for the bottom ones.
                // Pixel (0, 2) sets 0x20 in byte 3, 0x04 in byte 19, 0x20 in byte 34 and 0x04 in
                // byte 50.
                f[3 + r] |= uint8_t(0x80 >> c);               // top-left
                f[19 + r] |= uint8_t(0x80 >> (7 - c));        // top-right
                f[27 + (7 - r)] |= uint8_t(0x80 >> c);        // bottom-left
                f[43 + (7 - r)] |= uint8_t(0x80 >> (7 - c));  // bottom-right
            }
        }
        for (int r = 0; r < 8; ++r) {
            f[11 + r] = (s.profile & (0x80 >> r)) ? 0xFF : 0x00;        // top edge
            f[35 + (7 - r)] = (s.profile & (0x80 >> r)) ? 0xFF : 0x00;  // bottom edge
        }
    }
    return t;
}

const FrameTable& frames()
{
    // Built on the first call and kept until the program ends, so pointers from disp_frame_record
    // stay valid.
    static const FrameTable table = build_frames();
    return table;
}

// Combines eight pixels at once, o being the old byte and p the pattern. The result covers the
// whole byte, so callers mask it where a range starts or ends inside one.
inline uint8_t link_byte(uint8_t o, uint8_t p, int mode)
{
    switch (mode) {
    case DISP_MODE_SET: return uint8_t(o | p);
    case DISP_MODE_CLEAR: return uint8_t(o & ~p);
    case DISP_MODE_INVERT: return uint8_t(o ^ p);
    case DISP_MODE_REPLACE: return p;
    case DISP_MODE_REPLACE_INV: return uint8_t(~p);
    case DISP_MODE_ZERO: return 0;
    case DISP_MODE_ONE: return 0xFF;
    default: return o;
    }
}

// Modes 6 and 7 exist only as the blink plane's share of text and pictures; as a mode given
// by the host they (like 0 and 8..255) leave the pixels as they are.
inline bool mode_writes(int mode)
{
    return mode >= DISP_MODE_SET && mode <= DISP_MODE_ONE;
}
inline bool host_mode_writes(int mode)
{
    return mode >= DISP_MODE_SET && mode <= DISP_MODE_REPLACE_INV;
}

// Applies the row of pattern bytes prow (one byte per display byte) to columns x1..x2.
inline void apply_row(uint8_t* row, int x1, int x2, const uint8_t* prow, int mode)
{
    int b1 = x1 >> 3, b2 = x2 >> 3;
    for (int b = b1; b <= b2; ++b) {
        // Only bits inside x1..x2 may change. For columns 3 to 12, byte 0 gets mask 0x1F and byte
        // 1 gets 0xF8; if both ends fall in one byte, the two masks are ANDed.
        uint8_t mask = 0xFF;
        if (b == b1)
            mask &= uint8_t(0xFF >> (x1 & 7));
        if (b == b2)
            mask &= uint8_t(0xFF << (7 - (x2 & 7)));
        row[b] = uint8_t((row[b] & ~mask) | (link_byte(row[b], prow[b], mode) & mask));
    }
}

// Applies one pattern byte to columns x1..x2 of a row.
inline void apply_row_const(uint8_t* row, int x1, int x2, uint8_t p, int mode)
{
    int b1 = x1 >> 3, b2 = x2 >> 3;
    // The masks must be joined here: the two separate writes below would reach outside the range
    // and, in invert mode, flip the pixels inside it back.
    if (b1 == b2) {
        uint8_t mask = uint8_t((0xFF >> (x1 & 7)) & (0xFF << (7 - (x2 & 7))));
        row[b1] = uint8_t((row[b1] & ~mask) | (link_byte(row[b1], p, mode) & mask));
        return;
    }
    uint8_t m1 = uint8_t(0xFF >> (x1 & 7));
    row[b1] = uint8_t((row[b1] & ~m1) | (link_byte(row[b1], p, mode) & m1));
    for (int b = b1 + 1; b < b2; ++b)
        row[b] = link_byte(row[b], p, mode);
    uint8_t m2 = uint8_t(0xFF << (7 - (x2 & 7)));
    row[b2] = uint8_t((row[b2] & ~m2) | (link_byte(row[b2], p, mode) & m2));
}

// Applies a 16-pixel pattern row to columns x1..x2: byte columns with an even number take
// the high byte, odd ones the low byte.
inline void apply_row_wide(uint8_t* row, int x1, int x2, uint16_t p, int mode)
{
    const uint8_t pb[2] = {uint8_t(p >> 8), uint8_t(p)};
    int b1 = x1 >> 3, b2 = x2 >> 3;
    for (int b = b1; b <= b2; ++b) {
        uint8_t mask = 0xFF;
        if (b == b1)
            mask &= uint8_t(0xFF >> (x1 & 7));
        if (b == b2)
            mask &= uint8_t(0xFF << (7 - (x2 & 7)));
        row[b] = uint8_t((row[b] & ~mask) | (link_byte(row[b], pb[b & 1], mode) & mask));
    }
}

// The rows of pattern n: a pointer to its first row, (width / 8) bytes a row, and the mask
// that takes a display row to a pattern row. Null rows for the solid and the empty pattern.
struct PatternRows {
    const uint8_t* rows = nullptr;
    int bytes = 1;
    // Height - 1, applied with &, so a table's height has to be a power of two: with height 8,
    // display row 13 takes pattern row 5.
    int row_mask = 0;
    uint8_t constant = 0;  // the byte of every row without rows
};

PatternRows pattern_rows(const Display& d, int n)
{
    // The special numbers are handled first, because the modulo below would turn negative ones
    // into ordinary table patterns.
    if (n == DISP_SOLID || n == d.lineage->patterns.solid_number)
        return PatternRows{.constant = 0xFF};
    if (n == DISP_EMPTY)
        return PatternRows{};
    // Record numbers count downwards: -3, -4 and -5 select records 0, 1 and 2, read as 16 rows of
    // two bytes.
    if (n <= disp_pattern_record(0) && n >= disp_pattern_record(2))
        return PatternRows{.rows = d.pattern_records[size_t(disp_pattern_record(0) - n)].data(),
                           .bytes = 2,
                           .row_mask = 15};
    const DispPatternTable& t = d.lineage->patterns;
    const int bytes = t.width / 8;
    const size_t index = size_t(unsigned(n) % unsigned(t.count));
    return PatternRows{.rows = t.rows + index * size_t(t.height) * size_t(bytes),
                       .bytes = bytes,
                       .row_mask = t.height - 1};
}

uint16_t pattern_row(const PatternRows& p, int y)
{
    if (!p.rows)
        return uint16_t(p.constant << 8 | p.constant);
    const uint8_t* row = p.rows + size_t(y & p.row_mask) * size_t(p.bytes);
    // An 8-pixel row fills both halves, so callers can index by x & 15 for either width: 0x81
    // gives 0x8181.
    return p.bytes == 2 ? uint16_t(row[0] << 8 | row[1]) : uint16_t(row[0] << 8 | row[0]);
}

// Stores the drawing targets in planes and returns how many there are. Terminal drawing wins over
// blink-only drawing, and that over plane_sel. With blink_only set on a lineage without a blink
// plane the entry is null, which disp_plane_area and disp_plane_bits take as nothing to draw.
int selected_planes(Display& d, uint8_t* planes[2])
{
    if (d.draw_terminal) {
        planes[0] = d.term.data();
        return 1;
    }
    if (d.blink_only) {
        planes[0] = disp_blink_plane(d);
        return 1;
    }
    if (d.plane_sel == 1 && disp_blink_plane(d)) {
        planes[0] = disp_blink_plane(d);
        planes[1] = d.mem.data();
        return 2;
    }
    planes[0] = d.mem.data();
    return 1;
}

// The pen rectangle around a coordinate: w = 1 gives the point itself.
void pen_span(int32_t v, int w, int32_t last, int32_t& a, int32_t& b)
{
    if (w <= 1) {
        a = b = v;
    } else {
        // An even pen reaches one pixel further right or down: width 4 at 10 covers 9 to 12, width
        // 3 covers 9 to 11.
        a = v - (w - 1) / 2;
        b = a + w - 1;
    }
    a = std::max<int32_t>(a, 0);
    b = std::min<int32_t>(b, last);
}

// Ignores plane_sel, blink_only and draw_terminal, so the whole-display functions change picture
// and blink plane alike and leave the terminal plane alone.
void both_planes_area(Display& d, const DispRect& r, int mode, int pattern)
{
    if (uint8_t* blink = disp_blink_plane(d))
        disp_plane_area(d, blink, r, mode, pattern);
    disp_plane_area(d, d.mem.data(), r, mode, pattern);
}

// Draws an 8 x 8 tile (or the first `h` rows of it, `w` columns) at (x, y) on the selected
// planes in `mode`.
void frame_record(Display& d, const uint8_t* f, int mode)
{
    const DispRect w = d.win;
    // The corner tiles take 8 pixels at each side, so a 16-pixel window has no inside. Set mode
    // without the fill flag skips the inside, which lets an inner line be added without wiping the
    // contents.
    if (w.x2 - w.x1 > 15 && w.y2 - w.y1 > 15) {
        DispRect in{w.x1 + 8, w.y1 + 8, w.x2 - 8, w.y2 - 8};
        if (mode == DISP_MODE_INVERT)
            disp_area(d, in, DISP_MODE_INVERT, DISP_SOLID);
        else if (mode == DISP_MODE_REPLACE || f[1])
            disp_area(d, in, DISP_MODE_REPLACE, f[1] ? DISP_SOLID : DISP_EMPTY);
    }
    disp_tile(d, w.x1, w.y1, 8, 8, f + 3, mode);
    disp_tile(d, w.x2 - 7, w.y1, 8, 8, f + 19, mode);
    disp_tile(d, w.x1, w.y2 - 7, 8, 8, f + 27, mode);
    disp_tile(d, w.x2 - 7, w.y2 - 7, 8, 8, f + 43, mode);
    // The width less the two corner tiles. A 30-pixel window leaves 14, drawn as one 8-pixel tile
    // and one cut to 6.
    int32_t span = w.x2 - w.x1 - 15;
    for (int32_t x = w.x1 + 8; span > 0; x += 8, span -= 8) {
        int32_t tw = std::min<int32_t>(8, span);
        disp_tile(d, x, w.y1, tw, 8, f + 11, mode);
        disp_tile(d, x, w.y2 - 7, tw, 8, f + 35, mode);
    }
    int32_t rows = w.y2 - w.y1 - 15;
    if (rows > 0) {
        uint8_t left[1] = {f[0]};
        uint8_t right[1] = {f[2]};
        uint8_t* planes[2];
        int n = selected_planes(d, planes);
        for (int i = 0; i < n; ++i) {
            // One profile byte is stretched down the whole side: row_bytes 0 makes disp_plane_bits
            // read just that byte, and zy = rows maps all the rows to source row 0.
            disp_plane_bits(d, planes[i], DispRect{w.x1, w.y1 + 8, w.x1 + 7, w.y1 + 7 + rows}, w.x1,
                            w.y1 + 8, left, 0, 1, 1, rows, mode);
            disp_plane_bits(d, planes[i], DispRect{w.x2 - 7, w.y1 + 8, w.x2, w.y1 + 7 + rows},
                            w.x2 - 7, w.y1 + 8, right, 0, 1, 1, rows, mode);
        }
    }
}

}  // namespace

uint16_t disp_pattern_row(const Display& d, int n, int y)
{
    return pattern_row(pattern_rows(d, n), y);
}

int disp_pattern_bit(const Display& d, int n, int x, int y)
{
    return (disp_pattern_row(d, n, y) >> (15 - (x & 15))) & 1;
}

void disp_tile(Display& d, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rows,
               int mode)
{
    DispRect r{x, y, x + w - 1, y + h - 1};
    uint8_t* planes[2];
    int n = selected_planes(d, planes);
    for (int i = 0; i < n; ++i)
        disp_plane_bits(d, planes[i], r, x, y, rows, 1, h, 1, 1, mode);
}

const uint8_t* disp_frame_record(int n)
{
    if (n < 1 || n > DISP_FRAMES)
        return nullptr;
    return frames().bytes[n - 1];
}

int disp_pixel_test(const Display& d, const uint8_t* plane, int x, int y)
{
    return (plane[y * d.geo.row_bytes + (x >> 3)] >> (7 - (x & 7))) & 1;
}

void disp_pixel_set(const Display& d, uint8_t* plane, int x, int y, int value)
{
    uint8_t mask = uint8_t(0x80 >> (x & 7));
    uint8_t& b = plane[y * d.geo.row_bytes + (x >> 3)];
    b = value ? uint8_t(b | mask) : uint8_t(b & ~mask);
}

uint8_t* disp_drawn_plane(Display& d)
{
    return d.draw_terminal && !d.term.empty() ? d.term.data() : d.mem.data();
}
uint8_t* disp_blink_plane(Display& d)
{
    // The blink plane follows the picture plane in the same buffer.
    return d.lineage->blink_plane ? d.mem.data() + d.geo.plane_bytes : nullptr;
}

void disp_plane_area(const Display& d, uint8_t* plane, const DispRect& r0, int mode, int pattern)
{
    DispRect r = disp_clip(d, r0);
    // Modes 6 and 7 stop here, although disp_plane_bits accepts them.
    if (!plane || r.empty() || !host_mode_writes(mode))
        return;
    // This has to come after clipping, since disp_colour_area indexes the plane with r as given.
    if (d.geo.bits == 8) {
        disp_colour_area(d, plane, r, mode, pattern);
        return;
    }
    const int rb = d.geo.row_bytes;
    const PatternRows p = pattern_rows(d, pattern);
    if (p.bytes == 2) {
        for (int y = r.y1; y <= r.y2; ++y)
            apply_row_wide(plane + y * rb, r.x1, r.x2, pattern_row(p, y), mode);
        return;
    }
    for (int y = r.y1; y <= r.y2; ++y)
        apply_row_const(plane + y * rb, r.x1, r.x2, p.rows ? p.rows[y & p.row_mask] : p.constant,
                        mode);
}

void disp_area(Display& d, const DispRect& r, int mode, int pattern)
{
    uint8_t* planes[2];
    int n = selected_planes(d, planes);
    for (int i = 0; i < n; ++i)
        disp_plane_area(d, planes[i], r, mode, pattern);
}

// Builds each display row of source pixels in prow, aligned to display columns, and lets apply_row
// combine it with the plane. Columns of r past the end of a source row stay 0 in prow, and the
// replace modes still paint them, so r decides the painted width. Display rows beyond the source
// height are left untouched.
void disp_plane_bits(const Display& d, uint8_t* plane, const DispRect& r0, int32_t x0, int32_t y0,
                     const uint8_t* rows, int32_t row_bytes, int32_t height, int zx, int zy,
                     int mode)
{
    DispRect r = disp_clip(d, r0);
    if (!plane || r.empty() || !mode_writes(mode) || height <= 0 || zx < 1 || zy < 1)
        return;
    const int plane_row = d.geo.row_bytes;
    // The spare bytes take the bits that the shift below pushes past the last display byte.
    const size_t prow_bytes = size_t(plane_row) + 2;
    uint8_t local[66];  // rows of up to 512 pixels
    std::vector<uint8_t> wide;
    if (prow_bytes > sizeof local)
        wide.resize(prow_bytes);
    uint8_t* prow = wide.empty() ? local : wide.data();
    int32_t src_w = (r.x2 - x0) / zx + 1;  // source pixels that reach the window's right edge
    for (int y = r.y1; y <= r.y2; ++y) {
        int32_t sy = (y - y0) / zy;
        if (sy < 0 || sy >= height)
            continue;
        const uint8_t* src = rows + size_t(sy) * size_t(row_bytes);
        // Fixed sizes are cleared without a call.
        if (prow_bytes <= 32)
            std::memset(prow, 0, 32);
        else if (wide.empty())
            std::memset(prow, 0, sizeof local);
        else
            std::memset(prow, 0, prow_bytes);
        // Unzoomed rows move a byte at a time. With x0 = 5 and r.x2 = 20, 16 source pixels make
        // two bytes, each split into b >> 5 and b << 3 over neighbouring display bytes.
        if (zx == 1 && x0 >= 0) {
            int shift = x0 & 7;
            int base = x0 >> 3;
            int32_t nbytes = std::min<int32_t>((src_w + 7) / 8, row_bytes == 0 ? 1 : row_bytes);
            for (int32_t i = 0; i < nbytes && base + i < plane_row; ++i) {
                uint8_t b = src[i];
                prow[base + i] |= uint8_t(b >> shift);
                if (shift)
                    prow[base + i + 1] |= uint8_t(b << (8 - shift));
            }
        } else {
            // Zoomed rows, and rows starting left of the display, are traced back from display
            // column to source pixel: with zx = 3 and x0 = 10, column 17 reads source pixel 2.
            for (int x = r.x1; x <= r.x2; ++x) {
                int32_t sx = (x - x0) / zx;
                if ((sx >> 3) >= row_bytes && row_bytes > 0)
                    break;
                if ((src[row_bytes > 0 ? sx >> 3 : 0] >> (7 - (sx & 7))) & 1)
                    prow[x >> 3] |= uint8_t(0x80 >> (x & 7));
            }
        }
        apply_row(plane + y * plane_row, r.x1, r.x2, prow, mode);
    }
}

// Blink mode 2 returns the opposite operation, so after a replace the two planes differ in each
// pixel drawn. Blink mode 1 answers the replacing modes with all zeros or all ones and otherwise
// leaves the blink plane alone. Other values of b pass m through, so both planes are drawn alike.
int disp_blink_mode(int m, int b)
{
    if (b == 1) {
        if (m == DISP_MODE_REPLACE)
            return DISP_MODE_ZERO;
        if (m == DISP_MODE_REPLACE_INV)
            return DISP_MODE_ONE;
        return DISP_MODE_NONE;
    }
    if (b == 2) {
        switch (m) {
        case DISP_MODE_SET: return DISP_MODE_CLEAR;
        case DISP_MODE_CLEAR: return DISP_MODE_SET;
        case DISP_MODE_REPLACE: return DISP_MODE_REPLACE_INV;
        case DISP_MODE_REPLACE_INV: return DISP_MODE_REPLACE;
        default: return DISP_MODE_NONE;
        }
    }
    return m;
}

void disp_clear_display(Display& d)
{
    // The window is not put back afterwards, so later window functions act on the whole display.
    d.win = d.geo.full();
    both_planes_area(d, d.win, DISP_MODE_REPLACE, DISP_EMPTY);
    disp_refresh(d, d.win);
}

void disp_fill_display(Display& d)
{
    d.win = d.geo.full();
    both_planes_area(d, d.win, DISP_MODE_REPLACE, DISP_SOLID);
    disp_refresh(d, d.win);
}

void disp_invert_display(Display& d)
{
    d.win = d.geo.full();
    both_planes_area(d, d.win, DISP_MODE_INVERT, DISP_SOLID);
    disp_refresh(d, d.win);
}

void disp_clear_window(Display& d)
{
    disp_area(d, d.win, DISP_MODE_REPLACE, DISP_EMPTY);
    disp_refresh(d, d.win);
}

void disp_fill_window(Display& d)
{
    disp_area(d, d.win, DISP_MODE_REPLACE, DISP_SOLID);
    disp_refresh(d, d.win);
}

void disp_invert_window(Display& d)
{
    disp_area(d, d.win, DISP_MODE_INVERT, DISP_SOLID);
    disp_refresh(d, d.win);
}

void disp_pattern_window(Display& d, int n)
{
    // Pattern 0 draws nothing here, whereas disp_box passes 0 on like any other number.
    if (n != 0)
        disp_area(d, d.win, DISP_MODE_REPLACE, n);
    disp_refresh(d, d.win);
}

void disp_box(Display& d, int n)
{
    DispRect w = d.win;
    // Everything is set first, then the inside is replaced one pixel in from the edge, which
    // leaves the frame. A window one or two pixels wide has no inside and stays solid.
    disp_area(d, w, DISP_MODE_SET, DISP_SOLID);
    disp_area(d, DispRect{w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1}, DISP_MODE_REPLACE, n);
    disp_refresh(d, w);
}

static DispRect point_rect(const Display& d, int32_t x, int32_t y)
{
    DispRect r;
    pen_span(x, d.pen_w, d.geo.last_x(), r.x1, r.x2);
    pen_span(y, d.pen_h, d.geo.last_y(), r.y1, r.y2);
    return r;
}

void disp_point(Display& d, int32_t x, int32_t y)
{
    DispRect r = point_rect(d, x, y);
    disp_area(d, r, d.line_mode, d.line_pattern);
    disp_refresh(d, r);
}

void disp_line(Display& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    DispRect box;
    {
        // Measured with the full pen, before it is narrowed below, so the refresh covers what the
        // walk draws.
        DispRect a = point_rect(d, std::min(x1, x2), std::min(y1, y2));
        DispRect b = point_rect(d, std::max(x1, x2), std::max(y1, y2));
        box = DispRect{a.x1, a.y1, b.x2, b.y2};
    }
    if (y1 == y2) {
        DispRect r;
        pen_span(y1, d.pen_h, d.geo.last_y(), r.y1, r.y2);
        r.x1 = std::min(x1, x2);
        r.x2 = std::max(x1, x2);
        disp_area(d, r, d.line_mode, d.line_pattern);
        disp_refresh(d, r);
        return;
    }
    if (x1 == x2) {
        DispRect r;
        pen_span(x1, d.pen_w, d.geo.last_x(), r.x1, r.x2);
        r.y1 = std::min(y1, y2);
        r.y2 = std::max(y1, y2);
        disp_area(d, r, d.line_mode, d.line_pattern);
        disp_refresh(d, r);
        return;
    }
    // The pen is one dot wide along a shallow line and one dot high along a steep one.
    const uint8_t saved_w = d.pen_w, saved_h = d.pen_h;
    // An exact diagonal counts as steep and gets height 1. Steps along the longer axis then do not
    // overlap, which matters in invert mode, where a pixel drawn twice returns to its old value.
    if (std::abs(int64_t(y2) - y1) < std::abs(int64_t(x2) - x1))
        d.pen_w = 1;
    else
        d.pen_h = 1;
    line_walk(
        x1, y1, x2, y2,
        [&](int32_t x, int32_t y) {
            disp_area(d, point_rect(d, x, y), d.line_mode, d.line_pattern);
        },
        LineSteps::MODULE);
    // point_rect reads the pen from d, so the narrowed size must not outlive the walk.
    d.pen_w = saved_w;
    d.pen_h = saved_h;
    disp_refresh(d, box);
}

void disp_rectangle_pen(Display& d)
{
    const int w = d.pen_w, h = d.pen_h;
    const DispRect win = d.win;
    // Offsets the bands as pen_span does. For a window of columns 10 to 50 and rows 20 to 40 with
    // a 3 x 3 pen, a = 9, b = 49, c = 19 and e = 39, giving top rows 19 to 21 and bottom rows 39
    // to 41.
    int32_t a = win.x1 - (w - 1) / 2;
    int32_t b = win.x2 - (w - 1) / 2;
    int32_t c = win.y1 - (h - 1) / 2;
    int32_t e = win.y2 - (h - 1) / 2;
    auto band = [&](DispRect r) {
        r = disp_clip(d, r);
        if (r.empty())
            return;
        disp_area(d, r, d.line_mode, d.line_pattern);
        disp_refresh(d, r);
    };
    band(DispRect{a, c, b + w - 1, c + h - 1});
    band(DispRect{a, e, b + w - 1, e + h - 1});
    // The sides take just the rows between the two bands, 22 to 38 in that example, so invert mode
    // does not flip the corners twice.
    int32_t below_top = std::min<int32_t>(c + h, d.geo.last_y());
    int32_t above_bottom = std::max<int32_t>(e - 1, 0);
    if (below_top <= above_bottom) {
        band(DispRect{a, below_top, a + w - 1, above_bottom});
        band(DispRect{b, below_top, b + w - 1, above_bottom});
    }
}

void disp_frame_box(Display& d, int n, int mode)
{
    const DispRect w = d.win;
    // Two corner tiles need 16 pixels each way. A smaller window gets a plain pen rectangle, even
    // for n = 0, as this test comes first.
    if (w.x2 - w.x1 < 15 || w.y2 - w.y1 < 15) {
        disp_rectangle_pen(d);
        return;
    }
    if (n == 0)
        return;
    // Inverting draws the even record of a pair: 3 and 4 both give record 4.
    if (mode == DISP_MODE_INVERT) {
        const uint8_t* f = disp_frame_record((n + 1) & 0xFE);
        if (f)
            frame_record(d, f, DISP_MODE_INVERT);
    } else {
        // An even frame is its odd border in the given mode, then the addition in set mode so that
        // the border survives: 4 draws record 3, then record 4.
        int border = (n & 1) ? n : n - 1;
        if (const uint8_t* f = disp_frame_record(border))
            frame_record(d, f, mode);
        if (!(n & 1))
            if (const uint8_t* f = disp_frame_record(n))
                frame_record(d, f, DISP_MODE_SET);
    }
    disp_refresh(d, w);
}

void disp_clip_save(Display& d, int k)
{
    ClipRecord& c = d.clip[size_t(k & 1)];
    DispRect w = disp_clip(d, d.win);
    if (w.empty()) {
        // Height 0 marks the buffer as empty, and disp_clip_restore then does nothing.
        c.height = 0;
        return;
    }
    c.x = w.x1;
    c.y = uint8_t(w.y1);
    c.width = w.x2 - w.x1 + 1;
    c.height = uint8_t(w.y2 - w.y1 + 1);
    // Bytes per saved row, packed from the window's left edge: 10 pixels need 2. disp_clip_restore
    // works out the same number from the saved width, so both formulas have to agree.
    int32_t rb = ((w.x2 - w.x1) >> 3) + 1;
    std::fill(c.buffer.begin(), c.buffer.end(), uint8_t(0));
    const size_t plane_bytes = size_t(d.geo.plane_bytes);
    // Covers the planes in mem whatever plane_sel says, each at its own plane_bytes offset in the
    // buffer.
    for (size_t plane = 0; plane < d.mem.size() / plane_bytes; ++plane) {
        const uint8_t* src = d.mem.data() + plane * plane_bytes;
        uint8_t* dst = c.buffer.data() + plane * plane_bytes;
        for (int32_t y = w.y1; y <= w.y2; ++y)
            for (int32_t x = w.x1; x <= w.x2; ++x)
                if (disp_pixel_test(d, src, x, y)) {
                    int32_t i = (y - w.y1) * rb + ((x - w.x1) >> 3);
                    dst[i] |= uint8_t(0x80 >> ((x - w.x1) & 7));
                }
    }
}

void disp_clip_restore(Display& d, int k)
{
    const ClipRecord& c = d.clip[size_t(k & 1)];
    if (c.height == 0)
        return;
    // The size comes from the record, the position from the current window, which then becomes the
    // restored rectangle.
    DispRect r =
        disp_clip(d, DispRect{d.win.x1, d.win.y1, d.win.x1 + c.width - 1, d.win.y1 + c.height - 1});
    d.win = r;
    int32_t rb = ((c.width - 1) >> 3) + 1;
    const size_t plane_bytes = size_t(d.geo.plane_bytes);
    for (size_t plane = 0; plane < d.mem.size() / plane_bytes; ++plane)
        disp_plane_bits(d, d.mem.data() + plane * plane_bytes, r, r.x1, r.y1,
                        c.buffer.data() + plane * plane_bytes, rb, c.height, 1, 1,
                        DISP_MODE_REPLACE);
    disp_refresh(d, r);
}

void disp_copy_area(Display& d, int32_t tx, int32_t ty)
{
    DispRect w = disp_clip(d, d.win);
    if (w.empty())
        return;
    int32_t width = w.x2 - w.x1 + 1, height = w.y2 - w.y1 + 1;
    int32_t rb = ((width - 1) >> 3) + 1;
    std::vector<uint8_t> rows(size_t(rb) * size_t(height));
    // Clipping cuts the target, but the rows stay anchored at (tx, ty): with tx = -3, display
    // column 0 receives source column 3.
    DispRect target = disp_clip(d, DispRect{tx, ty, tx + width - 1, ty + height - 1});
    uint8_t* planes[2];
    int n = selected_planes(d, planes);
    for (int i = 0; i < n; ++i) {
        // The rows are saved whole before any is drawn, so an overlapping target keeps them.
        std::fill(rows.begin(), rows.end(), uint8_t(0));
        for (int32_t y = w.y1; y <= w.y2; ++y)
            for (int32_t x = w.x1; x <= w.x2; ++x)
                if (disp_pixel_test(d, planes[i], x, y))
                    rows[size_t((y - w.y1) * rb + ((x - w.x1) >> 3))] |=
                        uint8_t(0x80 >> ((x - w.x1) & 7));
        disp_plane_bits(d, planes[i], target, tx, ty, rows.data(), rb, height, 1, 1,
                        DISP_MODE_REPLACE);
    }
    d.win = target;
    disp_refresh(d, target);
}

void disp_blink_copy(Display& d, int invert)
{
    DispRect w = disp_clip(d, d.win);
    uint8_t* blink = disp_blink_plane(d);
    if (!blink)
        return;
    const uint8_t* pic = d.mem.data();
    const int rb = d.geo.row_bytes;
    // apply_row indexes prow by display byte, so it holds a full row from column 0; the masks keep
    // pixels outside the window unchanged.
    std::vector<uint8_t> prow(static_cast<size_t>(rb));
    for (int32_t y = w.y1; y <= w.y2; ++y) {
        for (int i = 0; i < rb; ++i)
            prow[size_t(i)] = uint8_t(pic[y * rb + i] ^ (invert ? 0xFF : 0));
        if (!w.empty())
            apply_row(blink + y * rb, w.x1, w.x2, prow.data(), DISP_MODE_REPLACE);
    }
    disp_refresh(d, w);
}

void disp_blink_pattern(Display& d, int n)
{
    // Goes straight to the blink plane, whatever planes are selected. Without one, the null plane
    // is ignored and only the refresh happens.
    disp_plane_area(d, disp_blink_plane(d), d.win, DISP_MODE_REPLACE, n);
    disp_refresh(d, d.win);
}
