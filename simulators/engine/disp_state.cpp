/*
 * Holds the display's common services: bounded reads from the memory image, reports and replies to
 * the observer, the reset to power-on state, and the snapshot a viewer copies. disp_init attaches
 * source and observer and then runs disp_power_on, which can also be called alone to reset the
 * display while keeping both. The two functions that serve a viewer take mem_lock themselves.
 */
#include "simengine/disp_state.h"

#include <algorithm>
#include <cstring>

#include "simengine/bar_graph.h"
#include "simengine/disp_draw.h"
#include "simengine/font_text.h"
#include "simengine/ioport.h"
#include "simengine/menu_touch.h"
#include "simengine/pict_image.h"
#include "simengine/termwin.h"
#include "simengine/touch_area.h"

uint8_t disp_src_u8(const DispByteSource* src, uint32_t address)
{
    // A missing source or an address past its end reads as 0, so callers need no check of their
    // own.
    if (!src || address >= src->source_size())
        return 0;
    return src->source_byte(address);
}

uint16_t disp_src_u16(const DispByteSource* src, uint32_t address)
{
    // Low byte first: bytes 34 12 (hex) give 0x1234. Each byte is checked separately, so a word
    // starting at the last byte gets 0 as its high byte.
    return uint16_t(disp_src_u8(src, address) | disp_src_u8(src, address + 1) << 8);
}

bool disp_src_holds(const DispByteSource* src, uint32_t address, uint32_t length)
{
    if (!src)
        return false;
    uint32_t size = src->source_size();
    // Subtracting avoids the wrap that address + length could have: 0xFFFFFFF0 + 0x20 would come
    // out as 0x10 and seem to fit.
    return address <= size && length <= size - address;
}

void disp_refresh(Display& d, const DispRect& r0)
{
    DispRect r = disp_clip(r0);
    if (r.empty() || !d.observer)
        return;
    d.observer->disp_refresh(r);
}

bool disp_reply(Display& d, uint8_t letter, std::span<const uint8_t> data)
{
    if (!d.observer)
        return false;
    std::vector<uint8_t> packet{27, letter, uint8_t(data.size())};
    packet.insert(packet.end(), data.begin(), data.end());
    return d.observer->disp_send(packet);
}

void disp_beep(Display& d, int ticks)
{
    if (ticks == 0)
        return;
    d.timers.beep = uint8_t(ticks);
    if (d.observer)
        d.observer->disp_beep(ticks);
}

void disp_init(Display& d, const DispByteSource* image, DispObserver* observer)
{
    d.image = image;
    d.observer = observer;
    d.bars = {};
    for (FontSlot& s : d.slots)
        s = FontSlot{};
    d.menus = {};
    // Runs last because it already reports to the observer set above.
    disp_power_on(d);
}

void disp_power_on(Display& d)
{
    d.mem.fill(0);
    d.term.fill(0);
    d.win = DISP_FULL;
    d.plane_sel = 1;
    d.draw_terminal = false;
    d.blink_only = false;
    d.line_mode = DISP_MODE_SET;
    d.pen_w = d.pen_h = 1;
    d.line_x = d.line_y = 0;
    for (ClipRecord& c : d.clip)
        c.height = 0;
    d.show_clipboard = false;
    d.display_on = true;
    font_power_on(d);
    pict_power_on(d);
    termwin_power_on(d);
    touch_power_on(d);
    menu_power_on(d);
    ioport_power_on(d);
    // The observer hears of the reset only once every part has its power-on state, so it is told
    // of the finished picture.
    if (d.observer) {
        d.observer->disp_refresh(DISP_FULL);
        d.observer->disp_view_changed();
    }
}

void disp_copy_planes(Display& d, std::span<uint8_t> picture, std::span<uint8_t> blink,
                      std::span<uint8_t> terminal)
{
    // One lock covers all the planes, so they match each other as long as writers hold it too. The
    // mutex is not recursive: the caller must not hold it already.
    std::lock_guard<std::mutex> hold(d.mem_lock);
    const ClipRecord& shown = d.clip[1];
    const uint8_t* source = d.show_clipboard ? shown.buffer.data() : d.mem.data();
    if (!d.display_on) {
        // Display off: the panel shows nothing.
        std::fill(picture.begin(), picture.end(), uint8_t(0));
        std::fill(blink.begin(), blink.end(), uint8_t(0));
        std::fill(terminal.begin(), terminal.end(), uint8_t(0));
        return;
    }
    // A shorter span gets only the start of the plane; in a longer one the bytes past
    // DISP_PLANE_BYTES stay as they were.
    std::memcpy(picture.data(), source, std::min<size_t>(picture.size(), DISP_PLANE_BYTES));
    std::memcpy(blink.data(), source + DISP_PLANE_BYTES,
                std::min<size_t>(blink.size(), DISP_PLANE_BYTES));
    // The terminal plane comes from its own memory even while the clipboard is shown.
    if (d.terminal.terminal_on)
        std::memcpy(terminal.data(), d.term.data(),
                    std::min<size_t>(terminal.size(), DISP_PLANE_BYTES));
    else
        std::fill(terminal.begin(), terminal.end(), uint8_t(0));
}

uint8_t disp_blink_phase(Display& d)
{
    std::lock_guard<std::mutex> hold(d.mem_lock);
    return d.timers.blink_period ? d.timers.blink_phase : 0;
}
