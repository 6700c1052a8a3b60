/*
 * Selects fonts into slots and turns strings into pixels. A string is first laid out into lines of
 * (width, code) entries, without drawing; the block then places the lines, each line places its
 * characters, and each character is read from the font, turned, zoomed and drawn. The window
 * carries the position down to the character and its drawn extent back up, where the extents are
 * united for one refresh. Blinking is display state that codes change while lines are drawn, so
 * entries must be processed in order.
 */
#include "engine/display/font_text.h"

#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/display/font_colour.h"
#include "engine/display/font_fh7.h"
#include "engine/display/pict_image.h"

namespace {

// The lineage's built-in font n; false when it has none of that number.
bool load_builtin(const Display& d, int n, FontSlot& s)
{
    for (const DispBuiltinFont& f : d.lineage->fonts)
        if (f.number == n)
            return font_fh7_load(&f.source, 0, s);
    return false;
}

// The lineage's first built-in font (the terminal's).
void load_terminal_font(const Display& d, FontSlot& s)
{
    if (!d.lineage->fonts.empty())
        font_fh7_load(&d.lineage->fonts[0].source, 0, s);
}

// An empty rectangle is neutral here, so a union can start from one and grow only by what was
// really drawn.
DispRect unite(const DispRect& a, const DispRect& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    return DispRect{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
                    std::max(a.y2, b.y2)};
}

}  // namespace

void font_power_on(Display& d)
{
    // A slot's number is forgotten so that the next selection reads the (possibly new) image
    // afresh; until then it draws with the built-in font.
    const DispFontRules& rules = d.lineage->font_rules;
    for (FontSlot& s : d.slots) {
        s = FontSlot{};
        load_terminal_font(d, s);
    }
    // The terminal slot gets its number here because the loop below skips it where the rules do
    // not let it be selected.
    d.slots[FONT_SLOT_TERMINAL].number =
        d.lineage->fonts.empty() ? FONT_BUILTIN : d.lineage->fonts[0].number;
    for (int slot = rules.terminal_selectable ? FONT_SLOT_TERMINAL : FONT_SLOT_STRING;
         slot < FONT_SLOTS; ++slot)
        font_select(d, rules.power_on, slot);
    for (TextStyle& t : d.styles)
        t = TextStyle{};
    d.styles[FONT_SLOT_LABEL].mode = DISP_MODE_INVERT;
    d.text_blink = 0;
}

void font_select(Display& d, int n, int slot)
{
    const DispFontRules& rules = d.lineage->font_rules;
    // Wraps n into first..first + count - 1, also from below: with first 1 and count 8, 9 becomes
    // 1 and 0 becomes 8. The second addition is needed because % keeps the sign of a negative
    // difference.
    n = (((n - rules.first) % rules.count) + rules.count) % rules.count + rules.first;
    const bool terminal = slot == FONT_SLOT_TERMINAL;
    if (slot < FONT_SLOT_TERMINAL || slot >= FONT_SLOTS || (terminal && !rules.terminal_selectable))
        return;
    FontSlot& s = d.slots[size_t(slot)];
    if (s.number == n)
        return;
    FontSlot loaded = s;
    loaded.number = n;
    bool found = load_builtin(d, n, loaded);
    if (!found && n <= rules.image_last) {
        const uint32_t width = uint32_t(rules.pointer_bytes);
        const uint32_t entry = width * uint32_t(n - rules.first);
        if (disp_src_holds(d.image, entry, width)) {
            uint32_t p = 0, none = 0;
            // The pointer is stored low byte first. An entry with all bits set in its own width
            // means no font, so 0xFFFF for two-byte pointers.
            for (uint32_t i = 0; i < width; ++i) {
                p |= uint32_t(disp_src_u8(d.image, entry + i)) << (8 * i);
                none |= 0xFFu << (8 * i);
            }
            found = p != none && font_fh7_load(d.image, p, loaded);
        }
    }
    if (found && terminal && !loaded.fixed)
        found = false;
    if (found || rules.keep_number_on_miss)
        s = loaded;
}

bool font_text_char(Display& d, int c, int slot, const TextStyle& style)
{
    const FontSlot& s = d.slots[size_t(slot) % FONT_SLOTS];
    int width;
    uint32_t address;
    if (!font_fh7_glyph(s, c, width, address))
        return false;
    thread_local std::vector<uint8_t> rows;
    rows.resize(size_t(s.height) * size_t((width + 7) / 8));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = s.src->source_byte(address + uint32_t(i));
    pict_read(d.work, rows, width, s.height, style.rotation, d.geo.height);
    int zx = style.zoom_x, zy = style.zoom_y;
    // An odd rotation lays the glyph on its side, so the zooms are swapped to stay with the
    // glyph's own axes.
    if (style.rotation & 1)
        std::swap(zx, zy);
    if (style.pattern != DISP_SOLID) {
        font_mask_work(d, zx, zy, style.pattern);
        // The masked picture is already zoomed; zooming again would enlarge it twice.
        zx = zy = 1;
    }
    if (d.geo.bits == 8) {
        // The colour drawing cannot zoom, so a solid mask does it first, unless a pattern has
        // already done so.
        if (zx > 1 || zy > 1)
            font_mask_work(d, zx, zy, DISP_SOLID);
        font_colour_work(d, style.mode);
        return true;
    }
    if (!d.lineage->font_rules.xor_blink || d.draw_terminal) {
        pict_draw_work(d, d.work, zx, zy, style.mode, d.text_blink, false);
        return true;
    }
    // The start is kept because the window serves as the character's extent after drawing, and the
    // blink plane must get the glyph at the same place.
    const int32_t x0 = d.win.x1, y0 = d.win.y1;
    pict_draw_work(d, d.work, zx, zy, style.mode, 0, false);
    uint8_t* blink = disp_blink_plane(d);
    // Blink 2 puts the glyph's own dots into the blink plane and blink 1 its whole extent. Without
    // blinking, the replacing modes clear the extent so that old blinking does not stay under the
    // new character; other modes leave it.
    if (d.text_blink == 2)
        disp_plane_bits(d, blink, d.win, x0, y0, d.work.rows.data(), d.work.row_bytes,
                        d.work.height, zx, zy, style.mode);
    else if (d.text_blink == 1)
        disp_plane_area(d, blink, d.win, DISP_MODE_SET, DISP_SOLID);
    else if (style.mode == DISP_MODE_REPLACE || style.mode == DISP_MODE_REPLACE_INV)
        disp_plane_area(d, blink, d.win, DISP_MODE_CLEAR, DISP_SOLID);
    return true;
}

FontLayout font_string_layout(const Display& d, std::span<const uint8_t> text, int slot,
                              const TextStyle& style, bool accept_alignment)
{
    const FontSlot& s = d.slots[size_t(slot) % FONT_SLOTS];
    FontLayout out;
    size_t i = 0;
    if (accept_alignment && !text.empty() && (text[0] == 'C' || text[0] == 'L' || text[0] == 'R')) {
        out.alignment = text[0];
        i = 1;
    }
    int used = 0;  // bytes of the table taken by finished lines
    FontLine cur;
    bool full = false;
    auto fits = [&](const FontLine& l) {
        // A line costs 3 bytes plus 2 for each entry, so 5 entries take 13. The line being built
        // is counted together with the finished ones.
        return used + 3 + 2 * int(l.entries.size()) <= d.lineage->font_rules.line_table_bytes;
    };
    auto add = [&](uint8_t w, uint8_t code) {
        cur.entries.emplace_back(w, code);
        if (!fits(cur)) {
            full = true;
            return;
        }
        cur.width += w;
    };
    const bool colour = d.lineage->font_rules.colour_codes;
    for (; i < text.size() && !full; ++i) {
        uint8_t c = text[i];
        // This test comes before quoting is resolved, so a quoted '|' is an ordinary character. A
        // '\' at the very end quotes nothing and is itself looked up in the font.
        if (c == '|') {
            used += 3 + 2 * int(cur.entries.size());
            out.lines.push_back(std::move(cur));
            cur = FontLine{};
            continue;
        }
        bool literal = false;
        if (c == '\\' && i + 1 < text.size()) {
            c = text[++i];
            literal = true;
        }
        uint8_t code = c;
        if (colour && (literal ? font_colour_escape(c, code) : c == '~' || c == '@')) {
            add(0, code);
            continue;
        }
        if (!literal && c == d.lineage->font_rules.code1_char) {
            add(0, FONT_CODE_BLINK1);
            continue;
        }
        if (!literal && c == d.lineage->font_rules.code2_char) {
            add(0, FONT_CODE_BLINK2);
            continue;
        }
        if (c < s.first || c > s.last || !s.src)
            continue;
        const uint8_t width = disp_src_u8(s.src, s.table + 3u * uint32_t(c - s.first));
        // In colour, a zero-width entry would be taken for a control code when drawn, so
        // characters without a glyph are left out. Otherwise they stay and use up table space.
        if (width > 0 || !colour)
            add(width, c);
    }
    // A line that overflowed the table is dropped whole; the lines finished before it stay.
    if (!full)
        out.lines.push_back(std::move(cur));
    int lines = int(out.lines.size());
    for (const FontLine& l : out.lines)
        out.widest = std::max(out.widest, l.width * style.zoom_x);
    // Gaps are not zoomed: two lines of height 8 at zoom 2 with gap 1 give 2 * 8 * 2 + 1 = 33.
    if (lines > 0)
        out.height = lines * s.height * style.zoom_y + (lines - 1) * s.gap;
    return out;
}

DispRect font_string_line(Display& d, int32_t x, int32_t y, uint8_t alignment, const FontLine& line,
                          int slot, const TextStyle& style)
{
    const int r = style.rotation & 3;
    DispRect drawn{0, 0, -1, -1};
    if (alignment == 'C' || alignment == 'R') {
        int32_t off = line.width * style.zoom_x;
        if (alignment == 'C')
            off /= 2;
        // The start pixel counts as part of the line: 30 pixels right-aligned at x = 100 cover
        // 71..100, centred 86..115. A start beyond the display's edge is then moved to the edge.
        off -= 1;
        if (r == 0)
            x = std::max<int32_t>(x - off, 0);
        else if (r == 1)
            y = std::min<int32_t>(y + off, d.geo.last_y());
        else if (r == 2)
            x = std::min<int32_t>(x + off, d.geo.last_x());
        else
            y = std::max<int32_t>(y - off, 0);
    }
    // Rotations 1 and 2 run towards lower coordinates and step before drawing. The extra 1 makes
    // the first character end on the given pixel: from y = 100 a width of 8 covers 93..100.
    if (r == 1)
        y += 1;
    else if (r == 2)
        x += 1;
    for (const auto& [width, code] : line.entries) {
        if (width == 0) {
            if (d.lineage->font_rules.colour_codes)
                font_colour_code(d, code);
            else if (code == FONT_CODE_BLINK1)
                d.text_blink = d.text_blink == 1 ? 0 : 1;
            else if (code == FONT_CODE_BLINK2)
                d.text_blink = d.text_blink == 2 ? 0 : 2;
            continue;
        }
        int32_t w = int32_t(width) * style.zoom_x;
        if (r == 1) {
            y -= w;
            // Towards the low edge a character that does not fit whole is not drawn; towards the
            // high edge one is drawn as long as it starts on the display.
            if (y < 0)
                break;
        } else if (r == 2) {
            x -= w;
            if (x < 0)
                break;
        }
        d.win.x1 = x;
        d.win.y1 = y;
        if (font_text_char(d, code, slot, style))
            drawn = unite(drawn, d.win);
        if (r == 0) {
            x += w;
            if (x > d.geo.last_x())
                break;
        } else if (r == 3) {
            y += w;
            if (y > d.geo.last_y())
                break;
        }
    }
    return drawn;
}

void font_string_block(Display& d, const FontLayout& layout, uint8_t alignment, int slot,
                       const TextStyle& style)
{
    // A string with nothing but codes ends here, before it can touch blinking or colours.
    if (layout.widest == 0)
        return;
    const FontSlot& s = d.slots[size_t(slot) % FONT_SLOTS];
    const int r = style.rotation & 3;
    const int32_t pitch = s.height * style.zoom_y;
    int32_t x = d.win.x1, y = d.win.y1;
    // As in a line, stacking towards lower coordinates subtracts before drawing, so the first line
    // must include the given pixel.
    if (r == 2)
        y += 1;
    else if (r == 3)
        x += 1;
    DispRect drawn{0, 0, -1, -1};
    // Blinking and colours are set up once for the block, so a change made by a code in one line
    // carries on into the next.
    d.text_blink = style.blink;
    font_colour_start(d);
    for (size_t i = 0; i < layout.lines.size(); ++i) {
        int32_t gap_before = i > 0 ? s.gap : 0;
        if (r == 2) {
            y -= pitch + gap_before;
            if (y < 0)
                break;
        } else if (r == 3) {
            x -= pitch + gap_before;
            if (x < 0)
                break;
        }
        drawn = unite(drawn, font_string_line(d, x, y, alignment, layout.lines[i], slot, style));
        int32_t gap_after = i + 1 < layout.lines.size() ? s.gap : 0;
        if (r == 0) {
            y += pitch + gap_after;
            if (y > d.geo.last_y())
                break;
        } else if (r == 1) {
            x += pitch + gap_after;
            if (x > d.geo.last_x())
                break;
        }
    }
    d.text_blink = 0;
    disp_refresh(d, drawn);
}

void font_string_draw(Display& d, int32_t x, int32_t y, uint8_t alignment,
                      std::span<const uint8_t> text)
{
    const TextStyle& style = d.styles[FONT_SLOT_STRING];
    d.win.x1 = x;
    d.win.y1 = y;
    // Alignment comes from the caller, so a leading 'C', 'L' or 'R' is drawn as text.
    FontLayout layout = font_string_layout(d, text, FONT_SLOT_STRING, style, false);
    font_string_block(d, layout, alignment, FONT_SLOT_STRING, style);
}
