// Fonts of the memory image ("FH" records, or records in the member's own byte order, as the
// compiler writes them for it: "Fh" on the LOM422-C, "FV" on the LOM416-C and LOM412-B),
// user characters, characters turned for vertical text, strings of lines and the terminal's
// size.
#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

// Font n (1..16) of the memory image: 16-bit pointer at 16 + 2 (n - 1).
constexpr uint32_t FONT_DIRECTORY = 16;

// The glyph rows of code c: from the font when c lies in its range, else from the user table
// (whose characters have the font's size and byte order).
std::vector<uint8_t> glyph_rows(SimModule& m, const Lom436Font& f, int c)
{
    std::vector<uint8_t> glyph(f.bytes, 0);
    if (c >= f.first && c <= f.last) {
        const uint32_t at = f.data + uint32_t(c - f.first) * f.bytes;
        for (size_t i = 0; i < glyph.size(); ++i)
            glyph[i] = disp_src_u8(m.display.image, at + uint32_t(i));
    } else if (const std::vector<uint8_t>& table = lom436_state(m).user_chars; !table.empty()) {
        const size_t start = size_t((c - 1) & 0xFF) * f.bytes;
        for (size_t i = 0; i < glyph.size(); ++i)
            glyph[i] = table[(start + i) % table.size()];
    }
    return lom436_unpack(f.order, glyph, f.width, f.height);
}

// A quarter turn clockwise: source (x, y) goes to column height - 1 - y, row x.
std::vector<uint8_t> turn(const std::vector<uint8_t>& rows, int w, int h)
{
    const int src_rb = (w + 7) / 8, dst_rb = (h + 7) / 8;
    std::vector<uint8_t> out(size_t(dst_rb) * size_t(w), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((rows[size_t(y * src_rb + x / 8)] >> (7 - (x & 7))) & 1) {
                const int tx = h - 1 - y;
                out[size_t(x * dst_rb + tx / 8)] |= uint8_t(0x80 >> (tx & 7));
            }
    return out;
}

}  // namespace

void lom436_text_power_on(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    for (int slot = 0; slot < 2; ++slot) {
        s.fonts[slot] = Lom436Font{};
        s.styles[slot] = Lom436Style{};
        lom436_font_select(m, 3, slot);
    }
    // The terminal replaces its cells; text sets pixels.
    s.styles[LOM436_FONT_TERMINAL].mode = DISP_MODE_REPLACE;
    s.term_col = s.term_row = 1;
    lom436_terminal_size(m);
}

void lom436_font_select(SimModule& m, int n, int slot)
{
    Lom436State& s = lom436_state(m);
    n = ((n - 1) & 15) + 1;
    Lom436Font& f = s.fonts[slot];
    if (f.number != n) {
        const DispByteSource* src = m.display.image;
        const uint32_t base = disp_src_u16(src, FONT_DIRECTORY + 2 * uint32_t(n - 1));
        const char own = s.member->byte_order;
        const char order = char(disp_src_u8(src, base + 1));
        const bool signed_ok = base != 0xFFFF && disp_src_holds(src, base, 8) &&
                               disp_src_u8(src, base) == 'F' && (order == 'H' || order == own);
        const uint8_t w = disp_src_u8(src, base + 4), h = disp_src_u8(src, base + 5);
        const uint8_t bytes = disp_src_u8(src, base + 7);
        // A header without a usable cell leaves the slot as it was.
        if (signed_ok && w > 0 && h > 0 && bytes > 0) {
            f = Lom436Font{.number = n,
                           .first = disp_src_u8(src, base + 2),
                           .last = disp_src_u8(src, base + 3),
                           .width = w,
                           .height = h,
                           .bytes = bytes,
                           .data = base + 8,
                           .order = order};
        }
    }
    if (slot == LOM436_FONT_TERMINAL)
        lom436_terminal_size(m);
}

void lom436_terminal_size(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    const Lom436Font& f = s.fonts[LOM436_FONT_TERMINAL];
    s.term_cols = std::max(1, m.display.geo.width / f.width);
    s.term_rows = std::max(1, m.display.geo.height / f.height);
    s.term_col = std::min(s.term_col, s.term_cols);
    s.term_row = std::min(s.term_row, s.term_rows);
}

DispRect lom436_terminal_cell(SimModule& m)
{
    Lom436State& s = lom436_state(m);
    const Lom436Font& f = s.fonts[LOM436_FONT_TERMINAL];
    const int x = (s.term_col - 1) * f.width, y = (s.term_row - 1) * f.height;
    return DispRect{x, y, x + f.width - 1, y + f.height - 1};
}

DispRect lom436_char(SimModule& m, int c, int x, int y, int slot)
{
    Lom436State& s = lom436_state(m);
    const Lom436Font& f = s.fonts[slot];
    const Lom436Style& st = s.styles[slot];
    std::vector<uint8_t> rows = glyph_rows(m, f, c & 0xFF);
    int w = f.width, h = f.height, zx = st.zoom_x, zy = st.zoom_y;
    if (st.vertical) {
        rows = turn(rows, w, h);
        std::swap(w, h);
        std::swap(zx, zy);
    }
    return lom436_bits(m.display, x, y, rows.data(), (w + 7) / 8, w, h, zx, zy, st.mode,
                       st.pattern);
}

void lom436_user_char(SimModule& m, int n, std::span<const uint8_t> bytes)
{
    std::vector<uint8_t>& table = lom436_state(m).user_chars;
    if (table.empty())
        return;
    const size_t start = size_t((n - 1) & 0xFF) * bytes.size();
    for (size_t i = 0; i < bytes.size(); ++i)
        table[(start + i) % table.size()] = bytes[i];
}

void lom436_string(SimModule& m, int x, int y, uint8_t alignment, std::span<const uint8_t> text)
{
    Lom436State& s = lom436_state(m);
    Lom436Style& st = s.styles[LOM436_FONT_TEXT];
    const Lom436Font& f = s.fonts[LOM436_FONT_TEXT];
    const bool vertical = alignment == 'O' || alignment == 'M' || alignment == 'U';
    const int along = f.width * st.zoom_x;     // pitch along a line
    const int between = f.height * st.zoom_y;  // pitch between lines
    const DispGeometry& g = m.display.geo;
    st.vertical = vertical;
    int line = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '|')
            ++end;
        const int chars = int(end - start);
        int offset = 0;
        if (alignment == 'R' || alignment == 'U')
            offset = chars * along - 1;
        else if (alignment == 'Z' || alignment == 'M')
            offset = chars * along / 2 - 1;
        if (!vertical) {
            const int ly = y + line * between;
            if (ly > g.last_y())
                break;
            int cx = std::max(0, x - offset);
            for (size_t i = start; i < end && cx <= g.last_x(); ++i, cx += along)
                lom436_char(m, text[i], cx, ly, LOM436_FONT_TEXT);
        } else {
            const int lx = x + 1 - (line + 1) * between;
            if (lx < 0)
                break;
            int cy = std::max(0, y - offset);
            for (size_t i = start; i < end && cy <= g.last_y(); ++i, cy += along)
                lom436_char(m, text[i], lx, cy, LOM436_FONT_TEXT);
        }
        ++line;
        start = end + 1;
    }
    st.vertical = false;
}
