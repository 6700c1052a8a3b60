/*
 * Carries out the command groups of a simulated colour panel on one-byte pixels, with the bank in
 * bits 4 and 5, and supplies the view with pixels and colours. A handler reads its parameters,
 * takes settings from Lom450kState, draws through a DispCommand or palette_change, and has the
 * view told what changed. The colour group stores settings that later drawing uses, so it must
 * come before the drawing it is to affect. Tick and view functions read the shared memory and
 * palettes under mem_lock. lom450k_init_state must run first, since lom450k_state casts the object
 * it creates.
 */
#include "engine/display/lom450/lom450k_cmds.h"

#include <algorithm>
#include <cstring>

#include "engine/display/disp_draw.h"
#include "engine/display/disp_timer.h"
#include "engine/display/touch_area.h"
#include "engine/cmd_display.h"
#include "engine/cmd_table.h"
#include "engine/sim_module.h"
#include "engine/sim_ports.h"
#include "engine/sim_reader.h"
#include "engine/display/lom450/lom450_device.h"
#include "engine/display/lom450/lom450e_cmds.h"
#include "engine/display/lom450/lom450k_shown.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

// The loaded pattern after asking for n: 0 keeps it, 1..16 are built in, a user pattern of
// the image is not read (the loaded one stays).
int pattern_load(int loaded, int n)
{
    // With 3 loaded, asking for 0 or 20 gives 3, asking for 16 gives 16.
    if (n == 0 || n > LOM450_BUILTIN_PATTERNS)
        return loaded;
    return n;
}

// The pair stays set in the display afterwards; a command that needs other colours has to load
// them before it draws.
void use_colours(Display& d, const ColourPair& p)
{
    d.colour_fg = p.fg;
    d.colour_bg = p.bg;
}

// The colour parameters from slot `first` on merged into the settings.
template <size_t N> void merge_colours(const CmdArgs& a, int first, std::array<uint8_t, N>& v)
{
    // The number of slots read follows the array: the four frame colours take slots first to first
    // + 3.
    for (size_t i = 0; i < N; ++i)
        v[i] = sim_colour_merge(v[i], a.byte(first + int(i)));
}

// A pair of colour parameters from slot `first`; the link mode of the pair follows (invert
// when both are transparent, else replace).
uint8_t merge_pair(const CmdArgs& a, int first, ColourPair& p)
{
    p.fg = sim_colour_merge(p.fg, a.byte(first));
    p.bg = sim_colour_merge(p.bg, a.byte(first + 1));
    // Both tests see the merged pair, so the mode matches the colours now stored; one opaque
    // colour is enough for replace.
    return colour_transparent(p.fg) && colour_transparent(p.bg) ? DISP_MODE_INVERT
                                                                : DISP_MODE_REPLACE;
}

// Fills r with colour c (nothing for a transparent colour) and refreshes it.
void fill(Display& d, const DispRect& r, uint8_t c)
{
    d.colour_fg = c;
    disp_area(d, r, DISP_MODE_REPLACE, DISP_SOLID);
    disp_refresh(d, r);
}

void invert(Display& d, const DispRect& r)
{
    disp_area(d, r, DISP_MODE_INVERT, DISP_SOLID);
    disp_refresh(d, r);
}

// Pixels of r keep their colour and take attribute bits a (0x00..0x30).
void set_attribute(Display& d, const DispRect& r, uint8_t a)
{
    // Clipping first keeps the index below inside d.mem.
    const DispRect c = disp_clip(d, r);
    for (int y = c.y1; y <= c.y2; ++y)
        for (int x = c.x1; x <= c.x2; ++x) {
            uint8_t& px = d.mem[size_t(y * d.geo.row_bytes + x)];
            // 0xCF clears bits 4 and 5 and keeps the rest: 0x17 with a = 0x20 becomes 0x07 | 0x20
            // = 0x27.
            px = uint8_t((px & 0xCF) | a);
        }
    disp_refresh(d, c);
}

// The box of 'RO': the frame colour on the window's edge, the inside in pattern n of the fill
// colours (the background alone for 0).
void box(Display& d, Lom450kState& s, const DispRect& w, int n)
{
    // The whole window is filled first and the inside drawn over it, which leaves a one-pixel
    // edge: window 8,150 to 150,230 has the inside 9,151 to 149,229.
    fill(d, w, s.colours.box_frame);
    const DispRect in{w.x1 + 1, w.y1 + 1, w.x2 - 1, w.y2 - 1};
    use_colours(d, s.colours.box_fill);
    if (n == 0) {
        // A solid area is drawn in colour_fg, so the background has to be put there.
        d.colour_fg = s.colours.box_fill.bg;
        disp_area(d, in, DISP_MODE_REPLACE, DISP_SOLID);
    } else {
        s.area_pattern = pattern_load(s.area_pattern, n);
        disp_area(d, in, DISP_MODE_REPLACE, s.area_pattern);
    }
    // fill refreshed the window before the inside was drawn, so a second refresh is needed.
    disp_refresh(d, w);
}

// The window's bytes moved to tx, ty (cut so the target fits), overlapping like a memory move.
void copy_area(Display& d, int tx, int ty)
{
    const DispRect w = d.win;
    // The size shrinks at the right and bottom: ten columns sent to tx 315 on a display 320 wide
    // leave min(10, 5) = 5. A target beyond an edge gives zero or less and nothing is copied.
    const int width = std::min(w.x2 - w.x1 + 1, d.geo.width - tx);
    const int height = std::min(w.y2 - w.y1 + 1, d.geo.height - ty);
    if (width <= 0 || height <= 0)
        return;
    const int row = d.geo.row_bytes;
    // A copy to a lower place runs from the bottom row up. Going down, moving rows 10..19 by 2
    // would overwrite row 12 before it had been copied to row 14. Overlap within a row is left to
    // memmove.
    const bool up = ty > w.y1;
    for (int i = 0; i < height; ++i) {
        const int k = up ? height - 1 - i : i;
        std::memmove(d.mem.data() + size_t((ty + k) * row + tx),
                     d.mem.data() + size_t((w.y1 + k) * row + w.x1), size_t(width));
    }
    // The window follows the copy in its cut size.
    d.win = DispRect{tx, ty, tx + width - 1, ty + height - 1};
    disp_refresh(d, d.win);
}

// Callers that changed the display under a DispCommand or DispGuard end it first, as the view
// functions here take mem_lock themselves.
void screen_refresh(SimModule& m)
{
    m.display_link.disp_view_changed();
}

// Runs a palette operation; the view hears of it (while `tell`) only when the display shows
// its change.
template <typename Change> void palette_change(SimModule& m, bool tell, Change change)
{
    Display& d = m.display;
    bool shows;
    {
        DispGuard hold(d.mem_lock);
        Palette& p = lom450k_state(m).palette;
        // A copy, since the change may overwrite p.shown and the old colours are needed for the
        // comparison.
        const PaletteTable before = p.shown;
        change(p);
        // The comparison still runs under the lock, and only if tell is set; the notice waits
        // until the lock is released.
        shows = tell && lom450k_colours_show(m, before);
    }
    if (shows)
        m.display_link.disp_colours_changed();
}

// Least significant byte first, as BMP fields need; out must already be long enough. 77878 is
// 0x13036 and gives the bytes 36 30 01 00 in hex.
void put_le(std::vector<uint8_t>& out, size_t at, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

// The cast is unchecked: device_state must already hold a Lom450kState.
Lom450kState& lom450k_state(SimModule& m)
{
    return static_cast<Lom450kState&>(*m.device_state);
}

void lom450k_init_state(SimModule& m)
{
    // The state is finished before m owns it, so this palette reset needs no lock, unlike the one
    // at power-on.
    auto s = std::make_unique<Lom450kState>();
    palette_reset(s->palette);
    m.device_state = std::move(s);
}

// Resets the settings inside the existing state object, so references to it stay valid.
void lom450k_power_on(SimModule& m)
{
    Lom450kState& s = lom450k_state(m);
    s.colours = Lom450kColours{};
    s.pict = PictColours{};
    s.area_pattern = 1;
    s.frame = LomColourFrame{};
    s.clip_buffer = 0;
    s.clip_palette_mode = 2;
    lom450_io_power_on(m, s.io);
    lom450k_analog_power_on(m);
    s.backlight_state = 1;
    Display& d = m.display;
    {
        DispGuard hold(d.mem_lock);
        palette_reset(s.palette);
        disp_power_on(d);
        // Set after disp_power_on, so these values stand whatever that call leaves behind.
        d.plane_sel = 0;
        d.line_pattern = DISP_SOLID;
        d.colour_fg = 7;
        d.colour_bg = 0;
    }
    screen_refresh(m);
}

// Runs the display timers and the palette by one tick. The result is only what timer_tick reports;
// changed colours reach the view through disp_colours_changed instead.
bool lom450k_tick(SimModule& m)
{
    Display& d = m.display;
    bool shows = false, cursor;
    {
        DispGuard hold(d.mem_lock);
        cursor = timer_tick(d);
        Palette& p = lom450k_state(m).palette;
        const PaletteTable before = p.shown;
        if (palette_tick(p))
            shows = lom450k_colours_show(m, before);
    }
    if (shows)
        m.display_link.disp_colours_changed();
    return cursor;
}

// Takes the soonest of the display timers, the next blink flip and the next cycle step; with the
// display off only the timers count.
int lom450k_tick_due(SimModule& m)
{
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    const Palette& p = lom450k_state(m).palette;
    int due = timer_tick_due(d, false);  // no blink plane: the palette blinks
    // Blinking and cycling ask for ticks only up to a flip or step that changes a colour
    // shown; the ticks that run for anything else still count them down.
    if (!d.display_on)
        return due;
    const PaletteEntries& shown = lom450k_shown_entries(m);
    due = timer_sooner(due, palette_blink_due(p, shown));
    return timer_sooner(due, palette_cycle_due(p, shown));
}

void lom450k_screen(SimModule& m, const DispRect& r, DispScreen& out)
{
    Display& d = m.display;
    const DispGeometry& g = d.geo;
    // The buffers have the size of the whole display although only r is copied; resize keeps
    // earlier pixels when the size is unchanged, so a small rectangle updates a picture fetched
    // before. Rows are addressed by g.width, which must therefore equal row_bytes.
    const size_t pixels = size_t(g.width) * size_t(g.height);
    out.width = g.width;
    out.height = g.height;
    out.a.resize(pixels);
    out.b.resize(pixels);
    DispGuard hold(d.mem_lock);
    // No blink plane: both pictures are display memory, copied only inside the rectangle.
    for (int y = std::max(r.y1, 0); y <= std::min(r.y2, g.last_y()); ++y) {
        // A rectangle reaching over the edge is cut, -5..10 to 0..10 (11 bytes). One lying outside
        // gives x1 > x2 and must be skipped, or the copy length could wrap to a huge number.
        const int x1 = std::max(r.x1, 0), x2 = std::min(r.x2, g.last_x());
        if (x1 > x2)
            continue;
        const size_t at = size_t(y) * size_t(g.width) + size_t(x1);
        std::memcpy(out.a.data() + at, d.mem.data() + at, size_t(x2 - x1 + 1));
        std::memcpy(out.b.data() + at, d.mem.data() + at, size_t(x2 - x1 + 1));
    }
}

int lom450k_backlight_level(SimModule& m)
{
    const int state = lom450k_state(m).backlight_state;
    // Power-on and 'YL' store 0..2; the clamp keeps the index in range for any other value.
    return LOM450K_LEVELS[std::clamp(state, 0, 2)];
}

// The result is indexed by the pixel byte, bank bits included, as lom450k_screen delivers it.
// Backlight and display on/off are applied to the colours here, so neither needs a change of
// display memory.
void lom450k_screen_colours(SimModule& m, std::array<uint32_t, 256>& out)
{
    const int level = lom450k_backlight_level(m);
    Display& d = m.display;
    DispGuard hold(d.mem_lock);
    const Palette& p = lom450k_state(m).palette;
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = palette_screen_rgb(p.shown[i], level, d.display_on);
}

std::vector<uint8_t> lom450k_hardcopy(SimModule& m)
{
    constexpr uint32_t HEADER = 54, PALETTE = 1024;
    Display& d = m.display;
    const DispGeometry& g = d.geo;
    const uint32_t size = HEADER + PALETTE + uint32_t(g.plane_bytes);
    // Zero-filled, so header fields not written below, such as the compression, are 0.
    std::vector<uint8_t> out(size, 0);
    out[0] = 'B';
    out[1] = 'M';
    put_le(out, 2, size, 4);
    // The pixels start after headers and colour table, at 54 + 1024 = 1078.
    put_le(out, 10, HEADER + PALETTE, 4);
    put_le(out, 14, 40, 4);
    put_le(out, 18, uint32_t(g.width), 4);
    put_le(out, 22, uint32_t(g.height), 4);
    put_le(out, 26, 1, 2);
    put_le(out, 28, 8, 2);
    put_le(out, 38, 2777, 4);
    put_le(out, 42, 2777, 4);
    DispGuard hold(d.mem_lock);
    const Palette& p = lom450k_state(m).palette;
    for (size_t i = 0; i < PALETTE_ENTRIES; ++i) {
        const PaletteRgb& c = p.a[i];
        // A table entry is blue, green, red, 0, the reverse of the palette's order. Times 17
        // spreads 0..15 over 0..255: 8 gives 136, 15 gives 255.
        out[HEADER + 4 * i] = uint8_t(c[2] * 17);
        out[HEADER + 4 * i + 1] = uint8_t(c[1] * 17);
        out[HEADER + 4 * i + 2] = uint8_t(c[0] * 17);
    }
    // With 240 rows, display row 0 becomes file row 239. Rows are not padded, which BMP permits
    // only for a width that is a multiple of 4.
    for (int y = 0; y < g.height; ++y)
        std::memcpy(out.data() + HEADER + PALETTE + size_t(g.height - 1 - y) * size_t(g.width),
                    d.mem.data() + size_t(y) * size_t(g.width), size_t(g.width));
    return out;
}

// ---- groups ----

void lom450k_cmd_colour(SimModule& m, const CmdArgs& a)
{
    Lom450kState& s = lom450k_state(m);
    Lom450kColours& c = s.colours;
    Display& d = m.display;
    // 'G', 'T', 'Z', 'A' and 'U' also set the link mode that follows from their pair; 'D', 'B',
    // 'O' and 'V' keep just the colours. Stored colours affect later drawing, while 'P' changes
    // the palette under pixels already drawn.
    switch (a.sub) {
    case 'D': merge_pair(a, 0, c.display); break;
    case 'G': d.line_mode = merge_pair(a, 0, c.graphics); break;
    case 'T': d.styles[FONT_SLOT_TERMINAL].mode = merge_pair(a, 0, c.terminal); break;
    case 'Z': d.styles[FONT_SLOT_STRING].mode = merge_pair(a, 0, c.strings); break;
    case 'A': d.styles[FONT_SLOT_LABEL].mode = merge_pair(a, 0, c.labels); break;
    case 'U': d.pict.mode = merge_pair(a, 0, c.pictures); break;
    case 'B':
        c.bar_frame = sim_colour_merge(c.bar_frame, a.byte(0));
        merge_pair(a, 1, c.bar);
        break;
    case 'O':
        c.box_frame = sim_colour_merge(c.box_frame, a.byte(0));
        merge_pair(a, 1, c.box_fill);
        break;
    case 'N': merge_colours(a, 0, c.menu); break;
    case 'E': merge_colours(a, 0, c.key_frames); break;
    case 'R': merge_colours(a, 0, c.frames); break;
    // Slot 0 counts from 1: 1 gives index 0 and 2 gives index 1. The mask keeps other values in
    // range, so 0 ends at 1 and 3 at 0.
    case 'V': merge_pair(a, 1, c.analog[size_t((a.byte(0) - 1) & 1)]); break;
    case 'P': {
        // Only the colours change: the view recolours the pixels of the entry, if any.
        palette_change(m, d.auto_update, [&](Palette& p) {
            palette_set(p, a.byte(0), a.byte(1), a.byte(2), a.byte(3));
        });
        break;
    }
    default: break;
    }
}

void lom450k_cmd_whole(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    Lom450kState& s = lom450k_state(m);
    const uint8_t b = a.byte(0);
    // On and off are settled first because they leave d.win alone, while the commands below set it
    // to the whole display.
    switch (sub) {
    case 'A':
    case 'E': {
        {
            // The inner block ends the DispCommand before the view is told.
            DispCommand c(m);
            c.d.display_on = sub == 'E';
        }
        screen_refresh(m);
        return;
    }
    default: break;
    }
    DispCommand c(m);
    Display& d = c.d;
    d.win = d.geo.full();
    switch (sub) {
    case 'L': fill(d, d.win, s.colours.display.bg); break;
    case 'S': fill(d, d.win, s.colours.display.fg); break;
    case 'I': invert(d, d.win); break;
    case 'F':
        // 0..63 covers colour and bank bits (0x3F at most); a higher value draws nothing, though
        // the window has already changed.
        if (b < 64)
            fill(d, d.win, b);
        break;
    default: break;
    }
}

void lom450k_cmd_area(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    Lom450kState& s = lom450k_state(m);
    // The rectangle counts as one slot, so the number or target point after it is slot 1.
    const DispRect r = a.rect(0);
    const uint8_t n = a.byte(1);
    const SimPoint to = a.point(1);
    DispCommand c(m);
    Display& d = c.d;
    // Needed before the switch: copy_area and lom450k_frame_box take their rectangle from d.win.
    d.win = r;
    switch (sub) {
    case 'L': fill(d, r, s.colours.display.bg); break;
    case 'S': fill(d, r, s.colours.display.fg); break;
    case 'I': invert(d, r); break;
    case 'F':
        if (n < 64)
            fill(d, r, n);
        break;
    case 'M':
        // Pattern 0 draws nothing here, unlike in 'RO', where it fills the inside with the
        // background.
        if (n != 0) {
            s.area_pattern = pattern_load(s.area_pattern, n);
            use_colours(d, s.colours.display);
            disp_area(d, r, DISP_MODE_REPLACE, s.area_pattern);
        }
        disp_refresh(d, r);
        break;
    case 'O': box(d, s, r, n); break;
    case 'R':
    case 'T': {
        // 'RT' draws the frame in the four colours of 'FR'; 'RR' only its pixels of value 1,
        // in the second colour.
        const std::array<uint8_t, 4>& f = s.colours.frames;
        const std::array<uint8_t, 4> colours =
            sub == 'T' ? f
                       : std::array<uint8_t, 4>{COLOUR_TRANSPARENT, f[1], COLOUR_TRANSPARENT,
                                                COLOUR_TRANSPARENT};
        // A number that cannot be loaded leaves s.frame as it was, and the frame loaded before is
        // drawn.
        lom450k_frame_load(d, s.frame, n);
        lom450k_frame_box(d, s.frame, colours);
        break;
    }
    case 'C': copy_area(d, to.x, to.y); break;
    default: break;
    }
}

void lom450k_cmd_graphics(SimModule& m, const CmdArgs& a)
{
    if (a.sub == 'M') {
        // 'GM' n: the brush of points and pen rectangles, one of the built-in patterns (0 none;
        // a higher number keeps the brush, as the image's patterns are not read).
        const uint8_t n = a.byte(0);
        DispCommand c(m);
        // Zero is caught here, as pattern_load would keep the current brush for it.
        c.d.line_pattern = n == 0 ? DISP_SOLID : pattern_load(c.d.line_pattern, n);
        return;
    }
    const ColourPair& p = lom450k_state(m).colours.graphics;
    // Loads the pair of 'FG' for the handler called next; the link mode was already put into
    // d.line_mode by 'FG'.
    use_colours(m.display, p);
    lom450e_cmd_graphics(m, a);
}

void lom450k_cmd_bank(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    switch (sub) {
    case 'L':
    case 'S':
    case 'I':
    case 'B':
    case 'O': {
        const DispRect r = a.rect(0);
        // The colour number stays and the bank changes: colour 7 becomes 0x07, 0x17, 0x27 or 0x37.
        const uint8_t bank = sub == 'L' ? 0x00 : sub == 'S' ? 0x10 : sub == 'I' ? 0x20 : 0x30;
        DispCommand c(m);
        set_attribute(c.d, r, bank);
        return;
    }
    case 'Z':
        // Blinking and cycling pass true for tell, so a visible change is reported whatever
        // auto_update says, unlike with 'FP'.
        palette_change(m, true, [&](Palette& p) { palette_blink_period(p, a.byte(0)); });
        break;
    case 'E':
        palette_change(m, true, [&](Palette& p) { palette_blink_colour(p, a.byte(0)); });
        break;
    case 'F':
        palette_change(m, true, [&](Palette& p) { palette_blink_map(p, a.byte(0), a.byte(1)); });
        break;
    case 'R':
        palette_change(m, true, [&](Palette& p) {
            palette_cycle(p, a.byte(0), a.byte(1), a.byte(2), a.byte(3));
        });
        break;
    default: break;
    }
}

void lom450k_cmd_clip(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    Lom450kState& s = lom450k_state(m);
    // 'B' stores the whole display through the same code as 'S', which brings its own rectangle.
    const DispRect r = sub == 'S' ? a.rect(0) : m.display.geo.full();
    const SimPoint p = a.point(0);
    const uint8_t b = a.byte(0);
    bool whole = false;
    {
        DispCommand c(m);
        Display& d = c.d;
        const int k = s.clip_buffer;
        ClipRecord& rec = d.clip[size_t(k)];
        const int row = d.geo.row_bytes;
        switch (sub) {
        case 'B':
        case 'S': {
            rec.x = r.x1;
            rec.y = uint8_t(r.y1);
            rec.width = r.x2 - r.x1 + 1;
            rec.height = uint8_t(r.y2 - r.y1 + 1);
            // The area moves to the buffer's top left corner but keeps the display's row stride,
            // so its line i starts at i * row.
            for (int y = r.y1; y <= r.y2; ++y)
                std::memcpy(rec.buffer.data() + size_t((y - r.y1) * row),
                            d.mem.data() + size_t(y * row + r.x1), size_t(rec.width));
            // Palette A is stored with each copy; whether it comes back is decided on pasting.
            s.clip_palette[size_t(k)] = s.palette.a;
            break;
        }
        case 'R':
        case 'K': {
            // Height 0 means nothing is stored; memory, window and palette then stay as they are.
            if (rec.height == 0)
                break;
            // 'R' puts the area back where it was taken, 'K' at the given point. A copy 20 wide
            // pasted at x 310 on a display 320 wide is cut to 310..319.
            const int x0 = sub == 'R' ? rec.x : p.x, y0 = sub == 'R' ? rec.y : p.y;
            const DispRect t =
                disp_clip(d, DispRect{x0, y0, x0 + rec.width - 1, y0 + int(rec.height) - 1});
            for (int y = t.y1; y <= t.y2; ++y)
                std::memcpy(d.mem.data() + size_t(y * row + t.x1),
                            rec.buffer.data() + size_t((y - y0) * row), size_t(t.x2 - t.x1 + 1));
            d.win = t;
            whole = rec.width == d.geo.width && rec.height == d.geo.height;
            const uint8_t mode = s.clip_palette_mode;
            // Mode 1 restores the palette with any paste, mode 2 only with a copy of full display
            // size, 0 and 3 not at all. The shown palette follows in mode 1, but in mode 2 only
            // while auto_update is on.
            if (mode == 1 || (mode == 2 && whole)) {
                s.palette.a = s.clip_palette[size_t(k)];
                if (mode == 1 || d.auto_update)
                    palette_copy(s.palette.a, 0, s.palette.shown, 0, PALETTE_ENTRIES);
            }
            // A full-size copy is reported by screen_refresh once the DispCommand has ended.
            if (!whole)
                disp_refresh(d, t);
            break;
        }
        case 'N': s.clip_buffer = b & 1; break;
        case 'P': s.clip_palette_mode = b & 3; break;
        default: break;
        }
    }
    if (whole)
        screen_refresh(m);
}

void lom450k_cmd_port(SimModule& m, const CmdArgs& a)
{
    // lom450_cmd_io gets the command first; the switch sees what it did not take.
    if (lom450_cmd_io(m, a))
        return;
    const uint8_t sub = a.sub;
    const uint8_t n = a.byte(0);
    switch (sub) {
    case 'L':
        // The low two bits choose state 0..2 and 3 is ignored: 5 gives 1, 7 changes nothing.
        if ((n & 3) != 3) {
            lom450k_state(m).backlight_state = n & 3;
            screen_refresh(m);
        }
        break;
    case 'S': sim_beep(m, n); break;
    default: break;
    }
}

void lom450k_cmd_picture(SimModule& m, const CmdArgs& a)
{
    const uint8_t sub = a.sub;
    if (sub == 'H') {
        // The file is a copy made under the lock, so the reply is sent without holding it.
        const std::vector<uint8_t> file = lom450k_hardcopy(m);
        sim_reply_bytes(m, file);
        return;
    }
    PictColours& p = lom450k_state(m).pict;
    const uint8_t b = a.byte(0);
    switch (sub) {
    case 'A': p.attribute = b & 0x30; break;
    // The page lands in the top two bits: 1 gives 64, 3 gives 192, and 4 wraps to 0.
    case 'P': p.page = uint8_t(b * 64); break;
    case 'T': p.transparency = b & 0x81; break;
    default: break;
    }
}

void lom450k_program_prepare(SimModule& m)
{
    Lom450kState& s = lom450k_state(m);
    lom450_io_program_prepare(m, s.io);
    m.processes_enabled = false;
    s.analog_in.on = false;
}

void lom450k_idle_events(SimModule& m)
{
    Lom450kState& s = lom450k_state(m);
    {
        Display& d = m.display;
        DispGuard hold(d.mem_lock);
        d.plane_sel = 0;
        touch_process_sample(d);
    }
    // Analog inputs only in a pass without an input change.
    const uint8_t input = s.io.last_input;
    lom450_io_idle(m, s.io);
    if (s.io.last_input == input)
        lom450k_analog_events(m);
}
