/*
 * Reads picture records and turns 1-bit ones into a mask ready for drawing. One reader serves both
 * the command stream and the memory image through two small byte sources with the same interface.
 * The setting commands store rotation, zoom and pattern in the display's PictSettings;
 * lom450_pict_mask later takes rotation and zoom from there, while the pattern is passed in by its
 * caller.
 */
#include "engine/display/lom450/lom450_pict.h"

#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/display/pict_image.h"
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/sim_module.h"
#include "engine/sim_reader.h"

namespace {

// The command stream as a byte source: every byte is a parameter byte of 'UL'. A pending
// reset or quit ends it: the bytes left would all read as 0.
struct StreamBytes {
    SimModule& m;
    uint8_t next() { return sim_param_byte(m); }
    // Skipped stream bytes must still be consumed, or the rest of the picture would be taken for
    // commands.
    void skip(size_t n)
    {
        while (n-- > 0 && !stopped())
            sim_param_byte(m);
    }
    bool stopped() const { return sim_stop_pending(m); }
};

// The memory image from an address on (0 beyond its end).
struct ImageBytes {
    const DispByteSource* image;
    uint32_t at;
    uint8_t next() { return disp_src_u8(image, at++); }
    void skip(size_t n) { at += uint32_t(n); }
    bool stopped() const { return false; }
};

// The record from its "BH7" on. A depth the modules do not know (only 1, 4 and 8 bits) ends
// the read behind the depth byte with the picture empty, so that its width cannot make the
// reader walk through a length the command never carries.
template <class Source> bool read_record(Source& src, Lom450Picture& p, int keep_pixels)
{
    src.skip(3);
    p.width = src.next();
    // Low byte first: 0x40 then 0x01 gives 320. Two statements keep the two reads in order.
    p.width |= src.next() << 8;
    p.height = src.next();
    src.next();  // the high byte of the height is not used
    p.bpp = src.next();
    if (p.bpp != 1 && p.bpp != 4 && p.bpp != 8) {
        p.width = p.height = 0;
        return false;
    }
    p.entries = src.next();
    // A count of 0 at 4 or 8 bits means 256 entries, 768 palette bytes; at 1 bit it means no
    // palette.
    const int stored = p.entries == 0 && p.bpp > 1 ? 256 : p.entries;
    p.palette.resize(size_t(3 * stored));
    for (uint8_t& b : p.palette)
        b = src.next();
    const int full = lom450_pict_row_bytes(p.width, p.bpp);
    // A 4-bit row of 400 pixels with keep_pixels 240 takes 200 bytes, of which 120 are kept and 80
    // skipped. 1-bit rows stay whole because lom450_pict_mask hands them on with their width and
    // no separate row length.
    p.row_bytes = p.bpp == 1 ? full : lom450_pict_row_bytes(std::min(p.width, keep_pixels), p.bpp);
    // Filled with zeros first, so rows not reached after a stop are blank; the function still
    // returns true then.
    p.rows.assign(size_t(p.row_bytes) * size_t(p.height), 0);
    for (int y = 0; y < p.height && !src.stopped(); ++y) {
        uint8_t* row = p.rows.data() + size_t(y) * size_t(p.row_bytes);
        for (int i = 0; i < p.row_bytes; ++i)
            row[i] = src.next();
        src.skip(size_t(full - p.row_bytes));
    }
    return true;
}

}  // namespace

int lom450_pict_row_bytes(int width, int bpp)
{
    // Rounds up to whole bytes: 10 pixels at 1 bit take 2 bytes, and so do 3 pixels at 4 bits.
    return int((int64_t(width) * bpp + 7) / 8);
}

bool lom450_pict_read_stream(SimModule& m, Lom450Picture& p, int keep_pixels)
{
    StreamBytes src{m};
    return read_record(src, p, keep_pixels);
}

bool lom450_pict_read_image(const Display& d, int n, Lom450Picture& p, int keep_pixels)
{
    const uint32_t entry = LOM450_PICT_DIRECTORY + 3u * uint32_t(n & 0xFF);
    if (!disp_src_holds(d.image, entry, 3))
        return false;
    uint32_t at = disp_src_u8(d.image, entry) | uint32_t(disp_src_u8(d.image, entry + 1)) << 8 |
                  uint32_t(disp_src_u8(d.image, entry + 2)) << 16;
    // The pointer is checked as well as the entry, since it comes from the image and may point
    // past its end.
    if (at == 0xFFFFFF || !disp_src_holds(d.image, at, 3))
        return false;
    if (disp_src_u8(d.image, at) == 27 && disp_src_u8(d.image, at + 1) == 'u' &&
        disp_src_u8(d.image, at + 2) == 'l')
        at += 7;
    if (disp_src_u8(d.image, at) != 'B' || disp_src_u8(d.image, at + 1) != 'H' ||
        disp_src_u8(d.image, at + 2) != '7')
        return false;
    ImageBytes src{d.image, at};
    return read_record(src, p, keep_pixels);
}

bool lom450_pict_mask(Display& d, std::span<const uint8_t> rows, int width, int height, int32_t x,
                      int32_t y, int pattern, Lom450PictMask& out)
{
    // The window moves to x, y even when the picture turns out empty and false is returned.
    d.win.x1 = x;
    d.win.y1 = y;
    if (width <= 0 || height <= 0)
        return false;
    const PictSettings& s = d.pict;
    pict_read(d.work, rows, width, height, s.rotation, d.geo.height);
    const WorkPicture& w = d.work;
    int zx = s.zoom_x, zy = s.zoom_y;
    // The work picture is already turned, so after a quarter turn its width is the former height
    // and takes the vertical zoom.
    if (s.rotation & 1)
        std::swap(zx, zy);
    // A picture 30 wide at zoom 2 from x = 200 would end at 259; on a display 240 wide it is cut
    // to 239.
    const DispRect r{x, y, std::min<int32_t>(x + w.width * zx - 1, d.geo.last_x()),
                     std::min<int32_t>(y + w.height * zy - 1, d.geo.last_y())};
    d.win = r;
    if (w.width == 0 || w.height == 0 || r.empty())
        return false;
    out.r = r;
    out.row_bytes = (r.x2 - r.x1 + 1 + 7) / 8;
    out.bits.assign(size_t(out.row_bytes) * size_t(r.y2 - r.y1 + 1), 0);
    for (int32_t py = r.y1; py <= r.y2; ++py) {
        // Works back from display pixels to source pixels: at zoom 3, offsets 0 to 2 read source
        // row 0. The zooms are divisors here and must not be 0, which the 'Z' setting ensures by
        // storing 1 to 8.
        const uint8_t* src = w.rows.data() + size_t((py - y) / zy) * size_t(w.row_bytes);
        uint8_t* dst = out.bits.data() + size_t(py - y) * size_t(out.row_bytes);
        for (int32_t px = r.x1; px <= r.x2; ++px) {
            const int32_t sx = (px - x) / zx;
            // The leftmost pixel is the highest bit: source column 10 is bit 5 of byte 1.
            if (!((src[sx >> 3] >> (7 - (sx & 7))) & 1))
                continue;
            if (pattern != DISP_SOLID && !disp_pattern_bit(d, pattern, px, py))
                continue;
            dst[(px - x) >> 3] |= uint8_t(0x80 >> ((px - x) & 7));
        }
    }
    return true;
}

bool lom450_cmd_picture_setting(SimModule& m, const CmdArgs& args)
{
    const uint8_t sub = args.sub;
    if (sub != 'V' && sub != 'W' && sub != 'Z' && sub != 'B' && sub != 'M')
        return false;
    const uint8_t a = args.byte(0);
    const uint8_t b = args.byte(1);
    DispCommand c(m);
    PictSettings& s = c.d.pict;
    switch (sub) {
    case 'V': s.mode = a & 7; break;
    case 'W': s.rotation = a & 3; break;
    case 'B': s.blink = a & 3; break;
    case 'M': s.pattern = a; break;
    default:
        // 1 to 8 stay as they are, 0 becomes 8 and 9 becomes 1.
        s.zoom_x = uint8_t(((a - 1) & 7) + 1);
        s.zoom_y = uint8_t(((b - 1) & 7) + 1);
        break;
    }
    return true;
}

bool lom450_cmd_picture_read(SimModule& m, const CmdArgs& a, SimPoint& at, Lom450Picture& pic)
{
    at = a.point(0);
    // For 'L' the result is false when the depth is refused; any other sub-letter is looked up in
    // the image.
    if (a.sub == 'L')
        return lom450_pict_read_stream(m, pic, m.display.geo.width);
    const uint8_t n = a.byte(1);
    return lom450_pict_read_image(m.display, n, pic, m.display.geo.width);
}
