/*
 * Turns two-bit frame pictures and four-bit touch-key pictures into coloured pixels in display
 * memory. lom450k_frame_load takes a 24 x 24 picture, computed from a short description or read
 * from the image, and cuts it into nine 8 x 8 tiles; lom450k_frame_box draws these along the
 * window's edge and fills the inside. Loading comes first, and a loaded frame serves any number of
 * boxes. Key pictures go straight from image to display. Both kinds are placed by d.win, which the
 * caller must have set.
 */
#include "engine/display/lom450/lom450k_frames.h"

#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/display/lom450/lom450e_looks.h"

namespace {

constexpr uint8_t TRANSPARENT = 0x40;

// ---- built-in frames: 24 x 24 pictures described by their bands ----

// The value of a pixel follows from its distance to the outer edge: `rings` holds two bits
// per distance 0..7 (distance d in bits 2d+1..2d); corners are rounded with radius `round`;
// the inside (distance 8 and more) takes `centre`, or a checker of values 1 and 2 for
// CHECKER.
constexpr uint8_t CHECKER = 4;

// centre is 0..3 or CHECKER, which lies outside the two-bit range and so cannot be taken for a
// pixel value.
struct ColourFrameLook {
    uint16_t rings;
    uint8_t round;
    uint8_t centre;
};

// Ring values listed from the outer edge inwards.
constexpr uint16_t rings(std::array<int, 8> v)
{
    // The outermost ring is in the lowest bits: 1, 2, 2, 1 and four zeros give 1 + 8 + 32 + 64 =
    // 105. The mask keeps a value from spilling into its neighbour.
    uint16_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = uint16_t(r | (v[size_t(i)] & 3) << (2 * i));
    return r;
}

// Frame n is entry n - 1. Entries missing from the list would be zero and give blank frames.
constexpr ColourFrameLook COLOUR_FRAME_LOOKS[LOM450K_FRAMES] = {
    {.rings = rings({1, 0, 0, 0, 0, 0, 0, 0}), .round = 0, .centre = 0},
    {.rings = rings({1, 1, 0, 0, 0, 0, 0, 0}), .round = 0, .centre = 0},
    {.rings = rings({1, 2, 2, 0, 0, 0, 0, 0}), .round = 0, .centre = 0},
    {.rings = rings({1, 2, 2, 2, 2, 2, 2, 1}), .round = 0, .centre = 3},
    {.rings = rings({1, 0, 0, 0, 0, 0, 0, 0}), .round = 5, .centre = 0},
    {.rings = rings({1, 2, 2, 1, 0, 0, 0, 0}), .round = 6, .centre = 0},
    {.rings = rings({2, 1, 1, 1, 1, 1, 1, 1}), .round = 6, .centre = 1},
    {.rings = rings({1, 3, 3, 3, 3, 3, 3, 3}), .round = 0, .centre = 3},
    {.rings = rings({3, 1, 1, 2, 2, 2, 2, 2}), .round = 4, .centre = 2},
    {.rings = rings({1, 0, 1, 0, 1, 0, 0, 0}), .round = 0, .centre = 0},
    {.rings = rings({2, 2, 1, 1, 3, 3, 3, 3}), .round = 0, .centre = 3},
    {.rings = rings({1, 2, 3, 3, 3, 3, 3, 3}), .round = 7, .centre = 3},
    {.rings = rings({1, 1, 1, 1, 1, 1, 1, 1}), .round = 0, .centre = 1},
    {.rings = rings({1, 2, 0, 0, 0, 0, 0, 0}), .round = 3, .centre = CHECKER},
    {.rings = rings({2, 1, 2, 1, 2, 1, 2, 1}), .round = 0, .centre = 2},
    {.rings = rings({1, 3, 2, 3, 0, 0, 0, 0}), .round = 5, .centre = 0},
    {.rings = rings({3, 3, 1, 0, 0, 0, 0, 0}), .round = 0, .centre = 0},
    {.rings = rings({1, 1, 2, 2, 3, 3, 0, 0}), .round = 0, .centre = 0},
    {.rings = rings({2, 2, 2, 1, 1, 1, 3, 3}), .round = 7, .centre = 3},
    {.rings = rings({1, 2, 1, 2, 0, 0, 0, 0}), .round = 2, .centre = CHECKER},
};

int frame_value(const ColourFrameLook& f, int x, int y)
{
    const int dist = lom450_frame_distance(x, y, f.round);
    // Must be caught before the shift below, which needs a distance of 0..7.
    if (dist < 0)
        return 0;
    // The checker gives 1 where x and y are both even or both odd, else 2: (8, 8) is 1, (9, 8) is
    // 2.
    if (dist >= 8)
        return f.centre == CHECKER ? 1 + ((x ^ y) & 1) : f.centre;
    return (f.rings >> (2 * dist)) & 3;
}

struct ColourFrameBytes {
    uint8_t bytes[LOM450K_FRAMES][LOM450K_FRAME_BYTES];
};

ColourFrameBytes build_colour_frames()
{
    // Must start at zero since pixels are ORed in, four to a byte with the leftmost on top: x = 5
    // goes to byte 1 of its row, shifted by 4.
    ColourFrameBytes t{};
    for (int n = 0; n < LOM450K_FRAMES; ++n)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                t.bytes[n][y * 6 + x / 4] |=
                    uint8_t(frame_value(COLOUR_FRAME_LOOKS[n], x, y) << (6 - 2 * (x & 3)));
    return t;
}

// Lowest byte first and without a range check; callers test the three bytes with disp_src_holds.
uint32_t src_u24(const DispByteSource* src, uint32_t at)
{
    return disp_src_u8(src, at) | uint32_t(disp_src_u8(src, at + 1)) << 8 |
           uint32_t(disp_src_u8(src, at + 2)) << 16;
}

// Draws the first w x h pixels of a two-bit tile at (x, y) in the colours, cut at the display.
void tile(Display& d, int32_t x, int32_t y, int32_t w, int32_t h, const std::array<uint8_t, 16>& t,
          const std::array<uint8_t, 4>& colours)
{
    // w and h may be 8 at most, as t holds eight rows of two bytes.
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) {
            const int32_t px = x + c, py = y + r;
            if (px < 0 || py < 0 || px > d.geo.last_x() || py > d.geo.last_y())
                continue;
            const int v = (t[size_t(r * 2 + c / 4)] >> (6 - 2 * (c & 3))) & 3;
            const uint8_t colour = colours[size_t(v)];
            if (!(colour & TRANSPARENT))
                d.mem[size_t(py * d.geo.row_bytes + px)] = colour;
        }
}

// The pen rectangle of the window in colour c, solid.
void pen_frame(Display& d, uint8_t c)
{
    // The pen works from these display settings, so they are saved and put back; otherwise later
    // line commands would draw with the frame's.
    const uint8_t mode = d.line_mode, fg = d.colour_fg;
    const int pattern = d.line_pattern;
    d.line_mode = DISP_MODE_REPLACE;
    d.line_pattern = DISP_SOLID;
    d.colour_fg = c;
    disp_rectangle_pen(d);
    d.line_mode = mode;
    d.line_pattern = pattern;
    d.colour_fg = fg;
}

// Where a touch-key image's header and rows lie: the load-picture command, or the picture
// without the command's first 7 bytes.
struct KeyPicture {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t rows = 0;
};

// out may be partly filled on failure and counts only when the result is true.
bool key_picture_find(const DispByteSource* src, int n, KeyPicture& out)
{
    const uint32_t entry = LOM450K_KEY_PICTURE_TABLE + 3 * uint32_t(n);
    if (!disp_src_holds(src, entry, 3))
        return false;
    const uint32_t p = src_u24(src, entry);
    auto bh7 = [&](uint32_t at) {
        return disp_src_holds(src, at, 3) && disp_src_u8(src, at) == 'B' &&
               disp_src_u8(src, at + 1) == 'H' && disp_src_u8(src, at + 2) == '7';
    };
    uint32_t head;  // address of "BH7"
    if (p == 0xFFFFFF)
        return false;
    // The table may point at the "BH7" or 7 bytes before it; the bound on p keeps p + 7 within 24
    // bits.
    if (bh7(p))
        head = p;
    else if (p <= 0xFFFFFF - 7 && bh7(p + 7))
        head = p + 7;
    else
        return false;
    if (!disp_src_holds(src, head, 9) || disp_src_u8(src, head + 7) != 4)
        return false;
    // A count of 0 stands for 256. The entries, three bytes each, are skipped: 16 of them put the
    // rows at head + 57.
    const uint32_t entries = disp_src_u8(src, head + 8) ? disp_src_u8(src, head + 8) : 256;
    out.width = disp_src_u16(src, head + 3);
    out.height = disp_src_u8(src, head + 5);
    out.rows = head + 9 + 3 * entries;
    // An odd width rounds up, 5 pixels to 3 bytes a row. The whole picture is checked here, so
    // lom450k_key_picture reads it without further tests.
    const uint32_t bytes = uint32_t(out.width + 1) / 2 * uint32_t(out.height);
    return out.width > 0 && out.height > 0 && disp_src_holds(src, out.rows, bytes);
}

}  // namespace

const uint8_t* lom450k_frame_picture(int n)
{
    // Built once, on the first call, and kept, so returned pointers stay valid.
    static const ColourFrameBytes frames = build_colour_frames();
    if (n < 1 || n > LOM450K_FRAMES)
        return nullptr;
    return frames.bytes[n - 1];
}

bool lom450k_frame_load(const Display& d, LomColourFrame& f, int n)
{
    if (n < 1 || n > LOM450K_IMAGE_FRAMES)
        return false;
    // The picture is gathered here first, and f is written only when it is complete; a failed load
    // leaves the earlier frame intact.
    uint8_t picture[LOM450K_FRAME_BYTES];
    if (n <= LOM450K_FRAMES) {
        std::copy_n(lom450k_frame_picture(n), LOM450K_FRAME_BYTES, picture);
    } else {
        const uint32_t entry = LOM450K_FRAME_TABLE + 3 * uint32_t(n);
        if (!disp_src_holds(d.image, entry, 3))
            return false;
        const uint32_t p = src_u24(d.image, entry);
        if (p == 0xFFFFFF || !disp_src_holds(d.image, p, LOM450K_FRAME_BYTES))
            return false;
        for (uint32_t i = 0; i < LOM450K_FRAME_BYTES; ++i)
            picture[i] = disp_src_u8(d.image, p + i);
    }
    for (int b = 0; b < 3; ++b)
        for (int t = 0; t < 3; ++t)
            for (int r = 0; r < 8; ++r) {
                // Tile 5 (b = 1, t = 2), row 3: picture bytes (8 + 3) * 6 + 4 = 70 and 71 become
                // tile bytes 6 and 7.
                f.tiles[size_t(b * 3 + t)][size_t(2 * r)] = picture[(8 * b + r) * 6 + 2 * t];
                f.tiles[size_t(b * 3 + t)][size_t(2 * r + 1)] =
                    picture[(8 * b + r) * 6 + 2 * t + 1];
            }
    // The centre's kind: the value every centre pixel has (a byte of four equal values).
    const auto& centre = f.tiles[4];
    // A centre full of 0xAA has the value 2 throughout; a checker alternates 0x66 and 0x99 and
    // counts as mixed.
    const uint8_t first = centre[0];
    const bool same =
        (first >> 6) == (first & 3) && ((first >> 4) & 3) == (first & 3) &&
        ((first >> 2) & 3) == (first & 3) &&
        std::all_of(centre.begin(), centre.end(), [&](uint8_t v) { return v == first; });
    f.centre = same ? uint8_t(first & 3) : LOM450K_CENTRE_MIXED;
    return true;
}

void lom450k_frame_box(Display& d, const LomColourFrame& f, const std::array<uint8_t, 4>& colours)
{
    const DispRect w = d.win;
    // Below 16 pixels a side two 8-pixel corners do not fit, so a plain rectangle in the second
    // colour is drawn.
    if (w.x2 - w.x1 < 15 || w.y2 - w.y1 < 15) {
        pen_frame(d, colours[1]);
        return;
    }
    // At exactly 16 pixels the corners meet and there is no inside. Otherwise each side loses 8:
    // 8..150 leaves 16..142.
    if (w.x2 - w.x1 > 15 && w.y2 - w.y1 > 15) {
        const DispRect in{w.x1 + 8, w.y1 + 8, w.x2 - 8, w.y2 - 8};
        // The tile repeats from the inside's top left and is cut at the far edges: 127 columns
        // take 15 whole tiles and 7 pixels of another.
        if (f.centre == LOM450K_CENTRE_MIXED) {
            for (int32_t y = in.y1; y <= in.y2; y += 8)
                for (int32_t x = in.x1; x <= in.x2; x += 8)
                    tile(d, x, y, std::min<int32_t>(8, in.x2 - x + 1),
                         std::min<int32_t>(8, in.y2 - y + 1), f.tiles[4], colours);
        } else if (!(colours[f.centre] & TRANSPARENT)) {
            const DispRect c = disp_clip(d, in);
            for (int32_t y = c.y1; y <= c.y2; ++y)
                std::fill_n(d.mem.begin() + ptrdiff_t(y * d.geo.row_bytes + c.x1), c.x2 - c.x1 + 1,
                            colours[f.centre]);
        }
    }
    lom450_frame_tiles(w, [&](int t, int32_t x, int32_t y, int32_t tw, int32_t th) {
        tile(d, x, y, tw, th, f.tiles[size_t(t)], colours);
    });
    disp_refresh(d, w);
}

bool lom450k_key_picture(Display& d, int n)
{
    KeyPicture k;
    if (!key_picture_find(d.image, n, k))
        return false;
    const int32_t x0 = d.win.x1, y0 = d.win.y1;
    const DispRect r = disp_clip(d, DispRect{x0, y0, x0 + k.width - 1, y0 + k.height - 1});
    const uint32_t row_bytes = uint32_t(k.width + 1) / 2;
    for (int32_t y = r.y1; y <= r.y2; ++y)
        for (int32_t x = r.x1; x <= r.x2; ++x) {
            // Counted from the unclipped x0, so cutting does not shift the picture. Even columns
            // are the high half of a byte: column 5 is the low half of byte 2.
            const uint32_t c = uint32_t(x - x0);
            const uint8_t b = disp_src_u8(d.image, k.rows + uint32_t(y - y0) * row_bytes + c / 2);
            d.mem[size_t(y * d.geo.row_bytes + x)] = uint8_t((c & 1) ? b & 15 : b >> 4);
        }
    // The window becomes the part actually drawn.
    d.win = r;
    disp_refresh(d, r);
    return true;
}
