/*
 * Builds and resets the display record, reads its memory image within bounds and passes its events
 * to the observer. disp_init sizes the planes and tables, then hands over to disp_power_on, which
 * a later restart runs alone on the same buffers. The view thread gets whole planes through
 * disp_copy_planes, which takes mem_lock. disp_init and disp_power_on take no lock themselves, so
 * a caller with a running view must hold it.
 */
#include "engine/display/disp_state.h"

#include <algorithm>
#include <cstring>

#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/display/disp_timer.h"
#include "engine/display/font_text.h"
#include "engine/display/menu_touch.h"
#include "engine/display/pict_image.h"
#include "engine/display/termwin.h"
#include "engine/display/touch_area.h"

uint8_t disp_src_u8(const DispByteSource* src, uint32_t address)
{
    if (!src || address >= src->source_size())
        return 0;
    return src->source_byte(address);
}

uint16_t disp_src_u16(const DispByteSource* src, uint32_t address)
{
    // Little-endian: bytes 34 12 read as 0x1234. Each byte is checked separately, so a word that
    // straddles the end keeps its low byte and gets a zero high byte.
    return uint16_t(disp_src_u8(src, address) | disp_src_u8(src, address + 1) << 8);
}

bool disp_src_holds(const DispByteSource* src, uint32_t address, uint32_t length)
{
    if (!src)
        return false;
    uint32_t size = src->source_size();
    // Subtracting avoids the wrap that address + length could have in 32 bits. With size 100,
    // address 90 holds 10 bytes but not 11; a zero length at address 100 still holds.
    return address <= size && length <= size - address;
}

void disp_refresh(Display& d, const DispRect& r0)
{
    DispRect r = disp_clip(d, r0);
    if (r.empty() || !d.observer || !d.auto_update)
        return;
    d.observer->disp_refresh(r);
}

bool disp_reply(Display& d, uint8_t letter, std::span<const uint8_t> data)
{
    if (!d.observer)
        return false;
    // The count travels in one byte, so data may hold at most 255 bytes.
    std::vector<uint8_t> packet{27, letter, uint8_t(data.size())};
    packet.insert(packet.end(), data.begin(), data.end());
    return d.observer->disp_send(packet);
}

void disp_beep(Display& d, int ticks)
{
    // A zero leaves a beep that is already running untouched; it does not stop it.
    if (ticks == 0)
        return;
    d.timers.beep = uint8_t(ticks);
    if (d.observer)
        d.observer->disp_beep(ticks);
}

DispGeometry disp_geometry(int width, int height, int bits)
{
    DispGeometry g;
    g.width = std::max(width, 1);
    g.height = std::max(height, 1);
    g.bits = bits == 8 ? 8 : 1;
    // One-bit rows are padded to whole bytes: 122 pixels take (122 + 7) / 8 = 16 bytes.
    g.row_bytes = g.bits == 8 ? g.width : (g.width + 7) / 8;
    g.plane_bytes = g.row_bytes * g.height;
    return g;
}

void disp_init(Display& d, const DispLineage& lineage, int width, int height, int bits,
               const DispByteSource* image, DispObserver* observer)
{
    d.lineage = &lineage;
    d.geo = disp_geometry(width, height, bits);
    const size_t plane = size_t(d.geo.plane_bytes);
    const size_t picture_planes = lineage.blink_plane ? 2 : 1;
    d.mem.assign(picture_planes * plane, 0);
    d.term.assign(lineage.text_plane ? plane : 0, 0);
    // Each clipboard buffer has the same size and plane order as mem, so disp_copy_planes can show
    // one in its place.
    for (ClipRecord& c : d.clip)
        c = ClipRecord{.buffer = std::vector<uint8_t>(picture_planes * plane, 0)};
    d.image = image;
    d.observer = observer;
    // Every table gets at least one entry, even when the lineage gives a count of 0. Bars are
    // cleared here and not at power-on.
    d.bars.assign(size_t(std::max(lineage.bar_count, 1)), BarRecord{});
    d.touch.areas.assign(size_t(std::max(lineage.touch_areas, 1)), TouchArea{});
    d.menus.assign(size_t(std::max(lineage.menu_slots, 1)), MenuSlot{});
    for (FontSlot& s : d.slots)
        s = FontSlot{};
    // Must come last: it uses the geometry, the buffers and the observer set above.
    disp_power_on(d);
}

void disp_power_on(Display& d)
{
    std::fill(d.mem.begin(), d.mem.end(), uint8_t(0));
    std::fill(d.term.begin(), d.term.end(), uint8_t(0));
    d.win = d.geo.full();
    d.plane_sel = 1;
    d.draw_terminal = false;
    d.blink_only = false;
    d.line_mode = DISP_MODE_SET;
    d.line_pattern = -1;
    d.pen_w = d.pen_h = 1;
    d.line_x = d.line_y = 0;
    // Height 0 alone marks a clipboard buffer as empty; its old bytes stay.
    for (ClipRecord& c : d.clip)
        c.height = 0;
    d.show_clipboard = false;
    d.display_on = true;
    d.auto_update = true;
    font_power_on(d);
    pict_power_on(d);
    termwin_power_on(d);
    touch_power_on(d);
    menu_power_on(d);
    timer_power_on(d);
    if (d.observer) {
        d.observer->disp_refresh(d.geo.full());
        d.observer->disp_view_changed();
    }
}

void disp_copy_planes(Display& d, std::span<uint8_t> picture, std::span<uint8_t> blink,
                      std::span<uint8_t> terminal)
{
    std::lock_guard<std::mutex> hold(d.mem_lock);
    const std::vector<uint8_t>& source =
        d.show_clipboard ? d.clip[size_t(d.lineage->show_clip_buffer & 1)].buffer : d.mem;
    const size_t plane = size_t(d.geo.plane_bytes);
    // Copies what both sides can hold and zeroes the rest of the target, so a null source gives a
    // blank plane.
    auto copy = [](std::span<uint8_t> to, const uint8_t* from, size_t n) {
        const size_t k = from ? std::min(to.size(), n) : 0;
        if (k)
            std::memcpy(to.data(), from, k);
        std::fill(to.begin() + ptrdiff_t(k), to.end(), uint8_t(0));
    };
    if (!d.display_on) {
        // Display off: the panel shows nothing.
        copy(picture, nullptr, 0);
        copy(blink, nullptr, 0);
        copy(terminal, nullptr, 0);
        return;
    }
    copy(picture, source.data(), plane);
    // The blink rows start one plane in, so they exist only when the buffer holds two planes.
    copy(blink, source.size() >= 2 * plane ? source.data() + plane : nullptr, plane);
    copy(terminal, d.terminal.terminal_on && !d.term.empty() ? d.term.data() : nullptr, plane);
}

uint8_t disp_blink_phase(Display& d)
{
    std::lock_guard<std::mutex> hold(d.mem_lock);
    return d.timers.blink_period ? d.timers.blink_phase : 0;
}
