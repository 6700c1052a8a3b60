/*
 * Builds the LOM450-E's frame pictures and font records from short descriptions and turns them
 * into what the display draws with. Frame pictures and fonts are computed once, on first use, and
 * stay in static storage, so pointers and spans to them remain valid. Loading copies a built-in
 * picture, or a glyph that image_glyph finds in the memory image, into a pattern record or a
 * LomFrame. Drawing a frame then works from that LomFrame alone, so a frame has to be loaded
 * before its box is drawn.
 */
#include "engine/display/lom450/lom450e_looks.h"

#include <algorithm>
#include <cmath>

#include "engine/display/disp_draw.h"
#include "engine/display/font_fh7.h"
#include "imaging/fonts/lom_builtin_glyphs.h"

namespace {

// ---- built-in frames: 24 x 24 pictures described by their bands ----

// A frame's picture follows from the distance of a pixel to the outer edge (0..7 in the
// border band, 8 and more inside): `rings` has bit d set for the distances that are set;
// corners are rounded with radius `round`; `dots` leaves every other pixel along the edge
// clear, `dashes` the last 3 of every 8; the centre is clear, set or a checker.
enum class Centre : uint8_t { Clear, Set, Checker };

struct FrameLook {
    uint8_t rings;
    uint8_t round;
    bool dots = false;
    bool dashes = false;
    Centre centre = Centre::Clear;
};

// Entry n - 1 describes frame n. Bits of `rings` count from the edge inwards: 0x0D has bits 0, 2
// and 3, so the outermost line is set, the next is clear and two more are set.
constexpr FrameLook FRAME_LOOKS[LOM450E_FRAMES] = {
    {.rings = 0x01, .round = 0},
    {.rings = 0x05, .round = 0},
    {.rings = 0x07, .round = 0},
    {.rings = 0x0D, .round = 0},
    {.rings = 0x01, .round = 4},
    {.rings = 0x05, .round = 6},
    {.rings = 0x07, .round = 6},
    {.rings = 0x01, .round = 0, .dots = true},
    {.rings = 0x15, .round = 0},
    {.rings = 0x01, .round = 0, .dashes = true},
    {.rings = 0x03, .round = 0, .centre = Centre::Set},
    {.rings = 0x01, .round = 4, .centre = Centre::Checker},
    {.rings = 0x29, .round = 0},
    {.rings = 0x03, .round = 7},
    {.rings = 0x3F, .round = 0},
    {.rings = 0x05, .round = 0, .dots = true},
};

bool frame_pixel(const FrameLook& f, int x, int y)
{
    const int dx = std::min(x, 23 - x), dy = std::min(y, 23 - y);
    const int dist = lom450_frame_distance(x, y, f.round);
    if (dist < 0)
        return false;
    // This test has to come before the shift, as `rings` has only bits 0 to 7. A distance of 8 or
    // more means x and y both lie in 8..15, which is exactly the centre tile lom450e_frame_load
    // cuts out.
    if (dist >= 8) {
        if (f.centre == Centre::Set)
            return true;
        return f.centre == Centre::Checker && ((x ^ y) & 1) != 0;
    }
    if (!((f.rings >> dist) & 1))
        return false;
    // The coordinate that runs along the nearer edge; a diagonal pixel takes x. Pixel (0, 5) lies
    // on the left edge, so along is 5: clear with dots, and clear with dashes too. Both rhythms
    // repeat within 8 pixels, so they continue across tiles.
    const int along = dx < dy ? y : x;
    if (f.dots && (along & 1))
        return false;
    return !(f.dashes && (along & 7) >= 5);
}

struct FrameBytes {
    uint8_t bytes[LOM450E_FRAMES][LOM450E_FRAME_BYTES];
};

FrameBytes build_frames()
{
    // Starts all clear, since the loops only OR bits in. Bit 7 is the leftmost pixel: x = 10, y =
    // 2 goes to byte 2 * 3 + 1 = 7 with mask 0x20.
    FrameBytes t{};
    for (int n = 0; n < LOM450E_FRAMES; ++n)
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                if (frame_pixel(FRAME_LOOKS[n], x, y))
                    t.bytes[n][y * 3 + x / 8] |= uint8_t(0x80 >> (x & 7));
    return t;
}

// The glyph of code n in the "FH7" font that the 24-bit pointer at `entry` locates, when it is
// `width` pixels wide: its first `bytes` bytes. False when there is none.
bool image_glyph(const DispByteSource* image, uint32_t entry, int n, int width, uint8_t* out,
                 size_t bytes)
{
    if (!disp_src_holds(image, entry, 3))
        return false;
    // The pointer is stored low byte first: 34 12 01 gives 0x011234.
    const uint32_t p = disp_src_u8(image, entry) | uint32_t(disp_src_u8(image, entry + 1)) << 8 |
                       uint32_t(disp_src_u8(image, entry + 2)) << 16;
    FontSlot font;
    int w = 0;
    uint32_t at = 0;
    // The order matters: the glyph lookup needs the loaded font, and w and at are meaningful only
    // after it succeeds. 0xFFFFFF counts as no font. Nothing is written to `out` until all checks
    // have passed.
    if (p == 0xFFFFFF || !font_fh7_load(image, p, font) || !font_fh7_glyph(font, n, w, at) ||
        w != width || !disp_src_holds(image, at, uint32_t(bytes)))
        return false;
    for (size_t i = 0; i < bytes; ++i)
        out[i] = disp_src_u8(image, at + uint32_t(i));
    return true;
}

// ---- built-in fonts ----

struct FontShape {
    // `last` is the highest character code. The glyph table's number is not the font's number:
    // font 5 uses table 6 and font 6 uses table 5.
    int width, height, last, gap, glyphs;  // glyphs: the glyph table's number
};

// Fonts 1..6: 4 x 6, 5 x 6, 6 x 8, 8 x 8, 7 x 12, 8 x 16; all fixed pitch.
constexpr FontShape FONT_SHAPES[LOM450E_BUILTIN_FONTS] = {
    {4, 6, 158, 1, 1}, {5, 6, 158, 1, 2},  {6, 8, 255, 2, 3},
    {8, 8, 255, 2, 4}, {7, 12, 255, 0, 6}, {8, 16, 255, 2, 5},
};

constexpr int FIRST_CODE = 32;

// Lays out a record as header, then 3 bytes per glyph (width and a 16-bit offset), then the glyph
// rows. Font 6 has 224 glyphs of 16 bytes, so its last offset is 3568 and fits the two offset
// bytes.
std::vector<uint8_t> build_font(const FontShape& f, int gap)
{
    const uint16_t* glyphs = lom_builtin_glyphs(f.glyphs);
    const int count = f.last - FIRST_CODE + 1;
    const size_t per_glyph = size_t((f.width + 7) / 8) * size_t(f.height);
    const size_t table = FONT_HEADER_BYTES, data = table + 3 * size_t(count);
    std::vector<uint8_t> r(data + per_glyph * size_t(count));
    r[0] = 'F';
    r[1] = 'H';
    r[2] = '7';
    r[3] = 1;
    r[4] = FIRST_CODE;
    r[5] = uint8_t(f.last);
    r[6] = uint8_t(f.width);
    r[7] = uint8_t(f.height);
    r[8] = uint8_t(data & 0xFF);
    r[9] = uint8_t(data >> 8);
    r[10] = uint8_t(gap);
    for (int i = 0; i < count; ++i) {
        // Counted from the start of the glyph data, not from the start of the record.
        const size_t offset = per_glyph * size_t(i);
        uint8_t* e = &r[table + 3 * size_t(i)];
        e[0] = uint8_t(f.width);
        e[1] = uint8_t(offset & 0xFF);
        e[2] = uint8_t(offset >> 8);
        // The source table starts at code 0, hence the added FIRST_CODE. Each row is a 16-bit word
        // whose high byte holds the leftmost pixels; taking one byte per row is enough only while
        // fonts are at most 8 pixels wide.
        const uint16_t* rows = glyphs + size_t(FIRST_CODE + i) * size_t(f.height);
        for (int y = 0; y < f.height; ++y)
            r[data + offset + size_t(y)] = uint8_t(rows[y] >> 8);
    }
    return r;
}

// The sources in `fonts` are made from the vectors in `bytes`, so both are kept together and left
// unchanged once built.
struct FontRecords {
    std::vector<uint8_t> bytes[LOM450E_BUILTIN_FONTS];
    std::array<DispBuiltinFont, LOM450E_BUILTIN_FONTS> fonts;
};

const FontRecords& font_records()
{
    static const FontRecords records = [] {
        FontRecords r;
        for (int i = 0; i < LOM450E_BUILTIN_FONTS; ++i) {
            r.bytes[i] = build_font(FONT_SHAPES[i], FONT_SHAPES[i].gap);
            r.fonts[size_t(i)] = {.number = i + 1, .source = DispSpanSource(r.bytes[i])};
        }
        return r;
    }();
    return records;
}

}  // namespace

int lom450_frame_distance(int x, int y, int round)
{
    const int dx = std::min(x, 23 - x), dy = std::min(y, 23 - y);
    // Inside a corner square the distance is measured from the arc, using pixel centres (the 0.5).
    // With round 4, pixel (0, 0) has r = 4.95 and lies outside, while (1, 1) has r = 3.54 and
    // gives int(0.46) = 0, so it belongs to the outer ring.
    if (round > 0 && dx < round && dy < round) {
        const double ox = round - dx - 0.5, oy = round - dy - 0.5;
        const double r = std::sqrt(ox * ox + oy * oy);
        return r > round ? -1 : int(round - r);
    }
    return std::min(dx, dy);
}

const uint8_t* lom450e_frame_picture(int n)
{
    static const FrameBytes frames = build_frames();
    if (n < 1 || n > LOM450E_FRAMES)
        return nullptr;
    return frames.bytes[n - 1];
}

void lom450e_pattern_load(Display& d, int& number, int k, int n, const uint8_t* builtin)
{
    if (n == 0 || n == number)
        return;
    // Stored before the glyph is looked up, so a number the image lacks is not searched for again
    // on the next call.
    number = n;
    uint8_t* record = d.pattern_records[size_t(k)].data();
    if (n <= 16) {
        std::copy_n(builtin + 32 * n, 32, record);
        return;
    }
    uint8_t bytes[32];
    if (image_glyph(d.image, LOM450E_PATTERN_FONT, n, 16, bytes, sizeof bytes))
        std::copy_n(bytes, 32, record);
}

void lom450e_frame_load(Display& d, LomFrame& f, int n)
{
    if (n == 0)
        return;
    // A local buffer, so a failed lookup leaves the frame's tiles as they were.
    uint8_t picture[LOM450E_FRAME_BYTES];
    if (n <= LOM450E_FRAMES)
        std::copy_n(lom450e_frame_picture(n), LOM450E_FRAME_BYTES, picture);
    else if (!image_glyph(d.image, LOM450E_FRAME_FONT, n, 24, picture, sizeof picture))
        return;
    // Tile b * 3 + t takes byte column t of picture rows 8b to 8b + 7: row 3 of tile 5 (right
    // edge) is byte (8 + 3) * 3 + 2 = 35.
    for (int b = 0; b < 3; ++b)
        for (int t = 0; t < 3; ++t)
            for (int r = 0; r < 8; ++r)
                f.tiles[b * 3 + t][r] = picture[(8 * b + r) * 3 + t];
    const auto& centre = f.tiles[4];
    const bool clear = std::all_of(centre.begin(), centre.end(), [](uint8_t v) { return v == 0; });
    const bool set = std::all_of(centre.begin(), centre.end(), [](uint8_t v) { return v == 0xFF; });
    f.centre = clear ? 2 : set ? 1 : 0;
}

void lom450e_frame_box(Display& d, const LomFrame& f, int mode, bool fill)
{
    const DispRect w = d.win;
    if (w.x2 - w.x1 < 15 || w.y2 - w.y1 < 15) {
        disp_rectangle_pen(d);
        return;
    }
    // Window bounds are inclusive, so a difference of 16 leaves an inside one pixel wide; at 15
    // the corner tiles already meet and `in` would be inverted.
    if (fill && w.x2 - w.x1 >= 16 && w.y2 - w.y1 >= 16) {
        const DispRect in{w.x1 + 8, w.y1 + 8, w.x2 - 8, w.y2 - 8};
        // A uniform centre's kind is passed on as the link mode of a solid area, 1 setting and 2
        // clearing it, so these codes cannot be renumbered freely.
        if (f.centre != 0) {
            disp_area(d, in, f.centre, DISP_SOLID);
        } else {
            // A mixed centre is repeated from the top-left of the inside and cut at the far edges:
            // 20 pixels take tiles of 8, 8 and 4.
            for (int32_t y = in.y1; y <= in.y2; y += 8)
                for (int32_t x = in.x1; x <= in.x2; x += 8)
                    disp_tile(d, x, y, std::min<int32_t>(8, in.x2 - x + 1),
                              std::min<int32_t>(8, in.y2 - y + 1), f.tiles[4].data(),
                              DISP_MODE_REPLACE);
        }
    }
    lom450_frame_tiles(w, [&](int t, int32_t x, int32_t y, int32_t tw, int32_t th) {
        disp_tile(d, x, y, tw, th, f.tiles[size_t(t)].data(), mode);
    });
    disp_refresh(d, w);
}

void lom450e_key_frame(Display& d, int style)
{
    LomFrame f;
    lom450e_frame_load(d, f, style);
    const int pattern = d.line_pattern;
    // The pen rectangle that replaces the frame on small keys would otherwise follow the current
    // line pattern, which is put back afterwards.
    d.line_pattern = DISP_SOLID;
    lom450e_frame_box(d, f, DISP_MODE_SET, false);
    d.line_pattern = pattern;
}

std::span<const DispBuiltinFont> lom450e_builtin_fonts()
{
    return font_records().fonts;
}

std::vector<uint8_t> lom450e_font_bytes(int n, bool line_gap)
{
    if (n < 1 || n > LOM450E_BUILTIN_FONTS)
        return {};
    // Builds a fresh record that the caller owns; the shared records keep their line gaps.
    const FontShape& f = FONT_SHAPES[n - 1];
    return build_font(f, line_gap ? f.gap : 0);
}
