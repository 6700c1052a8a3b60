#include "simdisplay/menu_touch.h"

#include <algorithm>
#include <cstring>

#include "simdisplay/disp_draw.h"
#include "simdisplay/font_text.h"
#include "simdisplay/touch_area.h"

namespace {

TextStyle menu_style(const Display& d)
{
    TextStyle s;
    s.zoom_x = d.menu.zoom_x;
    s.zoom_y = d.menu.zoom_y;
    s.rotation = d.menu.rotation & 1;
    s.mode = DISP_MODE_REPLACE;
    return s;
}

std::span<const uint8_t> c_string(const uint8_t* p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n])
        ++n;
    return {p, n};
}

void save_background(Display& d, const DispRect& r)
{
    d.menu_box.saved.assign(d.mem.begin(), d.mem.end());
    d.menu_box.saved_rect = r;
}

void restore_background(Display& d)
{
    MenuBox& b = d.menu_box;
    if (b.saved.size() != d.mem.size())
        return;
    DispRect r = disp_clip(d, b.saved_rect);
    const size_t plane_bytes = size_t(d.geo.plane_bytes);
    if (d.geo.bits == 8) {
        // One byte a pixel: the rows of the box come back whole.
        const size_t row = size_t(d.geo.row_bytes);
        for (int32_t y = r.y1; y <= r.y2; ++y) {
            const size_t at = size_t(y) * row + size_t(r.x1);
            std::copy_n(b.saved.begin() + ptrdiff_t(at), size_t(r.x2 - r.x1 + 1),
                        d.mem.begin() + ptrdiff_t(at));
        }
        disp_refresh(d, r);
        return;
    }
    for (size_t plane = 0; plane < d.mem.size() / plane_bytes; ++plane) {
        uint8_t* dst = d.mem.data() + plane * plane_bytes;
        const uint8_t* src = b.saved.data() + plane * plane_bytes;
        for (int32_t y = r.y1; y <= r.y2; ++y)
            for (int32_t x = r.x1; x <= r.x2; ++x)
                disp_pixel_set(d, dst, x, y, disp_pixel_test(d, src, x, y));
    }
    disp_refresh(d, r);
}

void item_show(Display& d, int i)
{
    MenuBox& b = d.menu_box;
    if (i < 1 || i > b.count)
        return;
    int f = (i - 1) * b.item_height;
    DispRect r;
    if (b.rotation == 0)
        r = DispRect{b.inner.x1, b.inner.y1 + f, b.inner.x2, b.inner.y1 + f + b.item_height - 1};
    else
        r = DispRect{b.inner.x1 + f, b.inner.y1, b.inner.x1 + f + b.item_height - 1, b.inner.y2};
    r = disp_clip(d, r);
    uint8_t sel = d.plane_sel;
    d.plane_sel = d.lineage->whole_planes;
    disp_area(d, r, DISP_MODE_INVERT, DISP_SOLID);
    d.plane_sel = sel;
    disp_refresh(d, r);
}

// On an 8-bit display a box takes the colours its menu key's slot took at definition, a box
// without a key the lineage's colours of the moment.
void box_colours(Display& d, const MenuSlot* slot, DispColourUse use)
{
    if (!d.lineage->colours)
        return;
    if (!slot) {
        d.lineage->colours(d, use);
        return;
    }
    const size_t i = use == DispColourUse::MenuFrame ? 0 : 2;
    d.colour_fg = slot->colours[i];
    d.colour_bg = slot->colours[i + 1];
}

// Places, saves under, clears, frames and fills the box. `key` is the key's rectangle and
// `slot` its menu, or both nullptr for a box at the point (px, py).
void draw_box(Display& d, const FontLayout& items, const DispRect* key, const MenuSlot* slot,
              int32_t px, int32_t py, int selected)
{
    const uint8_t direction = slot ? slot->direction : 0;
    MenuBox& b = d.menu_box;
    const TextStyle style = menu_style(d);
    const FontSlot& font = d.slots[FONT_SLOT_MENU];
    b.count = 0;
    b.rotation = style.rotation;
    b.item_height = font.height * style.zoom_y + d.menu.spacing;
    int count = int(items.lines.size());
    if (count == 0 || (count == 1 && items.lines[0].entries.empty()))
        return;
    const int32_t W = items.widest, H = count * b.item_height;
    const int32_t last_x = d.geo.last_x(), last_y = d.geo.last_y();
    auto lim_x = [last_x](int32_t v) { return std::clamp<int32_t>(v, 0, last_x); };
    auto lim_y = [last_y](int32_t v) { return std::clamp<int32_t>(v, 0, last_y); };
    DispRect r;
    if (style.rotation == 0) {
        if (key) {
            const DispRect& k = *key;
            int32_t cy = k.y1 + (k.y2 - k.y1) / 2 - H / 2;
            switch (direction) {
            case 'L':
                r.x1 = k.x1 - W - 6;
                r.y1 = cy;
                break;
            case 'R':
                r.x1 = k.x2 + 1;
                r.y1 = cy;
                break;
            case 'O':
                r.x1 = k.x1;
                r.y1 = k.y1 - H - 2;
                break;
            default:
                r.x1 = k.x1;
                r.y1 = k.y2 + 1;
                break;
            }
            r.x1 = lim_x(r.x1);
            r.y1 = lim_y(r.y1);
            r.x2 = r.x1 + W + 5;
            if (r.x2 > last_x) {
                r.x2 = last_x;
                r.x1 = std::max<int32_t>(last_x - 5 - W, 0);
            }
            r.y2 = r.y1 + H + 1;
            if (r.y2 > last_y) {
                r.y2 = last_y;
                r.y1 = std::max<int32_t>(last_y - 1 - H, 0);
            }
        } else {
            r = DispRect{lim_x(px), lim_y(py), lim_x(px + W + 5), lim_y(py + H + 1)};
        }
    } else {
        if (key) {
            const DispRect& k = *key;
            int32_t cx = k.x1 + (k.x2 - k.x1) / 2 - H / 2;
            switch (direction) {
            case 'L':
                r.x1 = cx;
                r.y2 = k.y2 + W + 6;
                break;
            case 'R':
                r.x1 = cx;
                r.y2 = k.y1 - 1;
                break;
            case 'O':
                r.x1 = k.x1 - H - 2;
                r.y2 = k.y2;
                break;
            default:
                r.x1 = k.x2 + 1;
                r.y2 = k.y2;
                break;
            }
            r.x1 = lim_x(r.x1);
            r.y2 = lim_y(r.y2);
            r.x2 = r.x1 + H + 1;
            if (r.x2 > last_x) {
                r.x2 = last_x;
                r.x1 = std::max<int32_t>(last_x - H - 1, 0);
            }
            r.y1 = r.y2 - W - 5;
            if (r.y1 < 0) {
                r.y1 = 0;
                r.y2 = std::min<int32_t>(W + 5, last_y);
            }
        } else {
            r = DispRect{lim_x(px), lim_y(py - W - 5), lim_x(px + H + 1), lim_y(py)};
        }
    }
    DispRect inner{r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1};
    if (inner.empty())
        return;
    b.box = r;
    b.inner = inner;
    b.count = count;
    b.selected = std::min(selected, count);
    save_background(d, r);
    DispRect saved_win = d.win;
    uint8_t sel = d.plane_sel;
    const uint8_t fg = d.colour_fg, bg = d.colour_bg;
    d.plane_sel = d.lineage->whole_planes;
    d.win = r;
    box_colours(d, slot, DispColourUse::MenuFrame);
    disp_box(d, DISP_EMPTY);
    box_colours(d, slot, DispColourUse::MenuText);
    for (int i = 0; i < count; ++i) {
        int32_t x, y;
        if (style.rotation == 0) {
            x = r.x1 + 4;
            y = r.y1 + d.menu.spacing / 2 + 1 + i * b.item_height;
        } else {
            x = r.x1 + d.menu.spacing / 2 + 1 + i * b.item_height;
            y = r.y2 - 4;
        }
        if (x > last_x || y > last_y)
            break;
        d.text_blink = 0;
        DispRect drawn =
            font_string_line(d, x, y, 'L', items.lines[size_t(i)], FONT_SLOT_MENU, style);
        (void)drawn;
    }
    d.text_blink = 0;
    d.win = saved_win;
    d.plane_sel = sel;
    d.colour_fg = fg;
    d.colour_bg = bg;
    disp_refresh(d, r);
    if (b.selected > 0)
        item_show(d, b.selected);
}

void close_box(Display& d, bool remove_items_area)
{
    MenuBox& b = d.menu_box;
    if (b.count == 0)
        return;
    restore_background(d);
    b.count = 0;
    b.selected = 0;
    int open = b.open_menu;
    b.open_menu = 255;
    if (open == 255)
        return;
    int k = b.last_key;
    if (k >= 0 && k < d.touch.count && d.touch.areas[size_t(k)].kind == TOUCH_MENU_KEY &&
        d.touch.areas[size_t(k)].shown)
        touch_show_state(d, k);
    if (remove_items_area)
        for (int i = d.touch.count - 1; i >= 0; --i)
            if (d.touch.areas[size_t(i)].kind == TOUCH_MENU_ITEMS) {
                touch_remove(d, i, false);
                break;
            }
}

void open_key_menu(Display& d, int key)
{
    MenuBox& b = d.menu_box;
    close_box(d, true);
    const TouchArea& a = d.touch.areas[size_t(key)];
    const MenuSlot& slot = d.menus[size_t(a.param) % d.menus.size()];
    b.last_key = key;
    if (!d.touch.areas[size_t(key)].shown)
        touch_show_state(d, key);
    auto text = c_string(slot.text.data() + slot.items, MENU_TEXT_BYTES - slot.items);
    FontLayout items = font_string_layout(d, text, FONT_SLOT_MENU, menu_style(d), false);
    DispRect k{a.x1, a.y1, a.x2, a.y2};
    draw_box(d, items, &k, &slot, 0, 0, 0);
    if (b.count == 0) {
        b.open_menu = 255;
        return;
    }
    TouchArea items_area;
    items_area.x1 = b.inner.x1;
    items_area.x2 = b.inner.x2;
    items_area.y1 = uint8_t(b.inner.y1);
    items_area.y2 = uint8_t(b.inner.y2);
    items_area.kind = TOUCH_MENU_ITEMS;
    items_area.up = slot.first_code;
    touch_append(d, items_area);
    b.open_menu = a.param;
}

void open_or_request(Display& d, int key)
{
    if (d.menu_box.auto_open) {
        open_key_menu(d, key);
    } else {
        d.menu_box.request_pending = true;
        d.menu_box.last_key = key;
        disp_reply(d, 'T', {});
    }
}

void send_item(Display& d, int number)
{
    if (d.observer && d.observer->disp_run_macro(DispMacroKind::Menu, number))
        return;
    uint8_t data[1] = {uint8_t(number)};
    disp_reply(d, 'N', data);
}

int item_at(const Display& d, int32_t x, int32_t y)
{
    const MenuBox& b = d.menu_box;
    if (b.item_height <= 0)
        return 0;
    int i = b.rotation == 0 ? (y - b.inner.y1) / b.item_height + 1
                            : (x - b.inner.x1) / b.item_height + 1;
    return std::clamp(i, 1, b.count);
}

}  // namespace

void menu_power_on(Display& d)
{
    MenuBox& b = d.menu_box;
    b = MenuBox{};
    d.menu = MenuSettings{};
    for (MenuSlot& s : d.menus)
        s.used = false;
}

void menu_define(Display& d, uint8_t down, uint8_t up, uint8_t first_code,
                 std::span<const uint8_t> text)
{
    int slot = -1;
    for (int i = 0; i < int(d.menus.size()); ++i)
        if (!d.menus[size_t(i)].used) {
            slot = i;
            break;
        }
    if (slot < 0)
        return;
    MenuSlot& m = d.menus[size_t(slot)];
    m = MenuSlot{};
    m.used = true;
    m.first_code = first_code;
    if (d.lineage->colours) {
        const uint8_t fg = d.colour_fg, bg = d.colour_bg;
        d.lineage->colours(d, DispColourUse::MenuFrame);
        m.colours[0] = d.colour_fg;
        m.colours[1] = d.colour_bg;
        d.lineage->colours(d, DispColourUse::MenuText);
        m.colours[2] = d.colour_fg;
        m.colours[3] = d.colour_bg;
        d.colour_fg = fg;
        d.colour_bg = bg;
    }
    size_t i = 0;
    if (!text.empty() && (text[0] == 'L' || text[0] == 'O' || text[0] == 'R' || text[0] == 'U')) {
        m.direction = text[0];
        i = 1;
    }
    // The buffer keeps its last byte for the closing NUL; longer text is cut.
    size_t n = 0;
    bool label = true;
    for (; i < text.size() && n < MENU_TEXT_BYTES - 1; ++i) {
        uint8_t c = text[i];
        if (c == 13 || c == 10 || c == 0)
            break;
        if (label && c == '|') {
            m.text[n++] = 0;
            m.items = n;
            label = false;
            continue;
        }
        m.text[n++] = c;
    }
    if (label)
        m.items = std::min(n + 1, size_t(MENU_TEXT_BYTES - 1));
    m.text[std::min(n, size_t(MENU_TEXT_BYTES - 1))] = 0;

    TouchArea a;
    a.x1 = d.win.x1;
    a.x2 = d.win.x2;
    a.y1 = uint8_t(d.win.y1);
    a.y2 = uint8_t(d.win.y2);
    a.kind = TOUCH_MENU_KEY;
    a.param = uint8_t(slot);
    a.down = down;
    a.up = up;
    DispRect r{a.x1, a.y1, a.x2, a.y2};
    touch_draw_frame(d, a);
    touch_label(d, r, c_string(m.text.data(), MENU_TEXT_BYTES));
    touch_append(d, a);
    disp_refresh(d, r);
}

void menu_key_press(Display& d, int i)
{
    MenuBox& b = d.menu_box;
    if (d.touch.beep)
        disp_beep(d, 1);
    const TouchArea& a = d.touch.areas[size_t(i)];
    uint8_t down = a.down;
    if (!menu_box_of_key_open(d)) {
        open_or_request(d, i);
        b.last_key = i;
        touch_send_code(d, down);
        return;
    }
    int prev = b.last_key;
    uint8_t up = prev >= 0 && prev < d.touch.count ? d.touch.areas[size_t(prev)].up : 0;
    close_box(d, true);
    // Closing removed the items area, which may have moved this key's entry.
    int key = -1;
    for (int j = 0; j < d.touch.count; ++j)
        if (d.touch.areas[size_t(j)].kind == TOUCH_MENU_KEY &&
            d.touch.areas[size_t(j)].down == down && d.touch.areas[size_t(j)].x1 == a.x1 &&
            d.touch.areas[size_t(j)].y1 == a.y1)
            key = j;
    if (key < 0)
        key = i;
    touch_send_code(d, up);
    if (key != prev) {
        open_or_request(d, key);
        touch_send_code(d, down);
    }
    b.last_key = key;
}

void menu_items_event(Display& d, int event, int32_t x, int32_t y)
{
    MenuBox& b = d.menu_box;
    if (b.count == 0)
        return;
    if (event != 0) {
        menu_select(d, item_at(d, x, y));
        return;
    }
    int selected = b.selected;
    uint8_t first = 0;
    for (int i = d.touch.count - 1; i >= 0; --i)
        if (d.touch.areas[size_t(i)].kind == TOUCH_MENU_ITEMS) {
            first = d.touch.areas[size_t(i)].up;
            break;
        }
    close_box(d, true);
    if (first != 0 && selected > 0)
        send_item(d, first + selected - 1);
}

void menu_open_at(Display& d, int32_t x, int32_t y, int selected, std::span<const uint8_t> text)
{
    close_box(d, true);
    FontLayout items = font_string_layout(d, text, FONT_SLOT_MENU, menu_style(d), false);
    draw_box(d, items, nullptr, nullptr, x, y, selected);
    d.menu_box.open_menu = 255;
}

void menu_close(Display& d)
{
    close_box(d, true);
}

void menu_send(Display& d)
{
    int selected = d.menu_box.count ? d.menu_box.selected : 0;
    close_box(d, true);
    uint8_t data[1] = {uint8_t(selected)};
    disp_reply(d, 'N', data);
}

void menu_run(Display& d, int n)
{
    int selected = d.menu_box.count ? d.menu_box.selected : 0;
    close_box(d, true);
    if (selected > 0 && d.observer)
        d.observer->disp_run_macro(DispMacroKind::Menu, n + selected - 1);
}

void menu_select(Display& d, int i)
{
    MenuBox& b = d.menu_box;
    if (b.count == 0 || i < 1 || i > b.count || i == b.selected)
        return;
    item_show(d, b.selected);
    item_show(d, i);
    b.selected = i;
}

void menu_next(Display& d)
{
    const MenuBox& b = d.menu_box;
    if (b.count)
        menu_select(d, b.selected == 0 ? 1 : std::min(b.selected + 1, b.count));
}

void menu_previous(Display& d)
{
    const MenuBox& b = d.menu_box;
    if (b.count)
        menu_select(d, b.selected == 0 ? b.count : std::max(b.selected - 1, 1));
}

void menu_touch_mode(Display& d, int n)
{
    MenuBox& b = d.menu_box;
    n &= 3;
    if (n <= 1)
        b.auto_open = n == 1;
    if (n > 0 && b.request_pending) {
        b.request_pending = false;
        int k = b.last_key;
        if (k >= 0 && k < d.touch.count && d.touch.areas[size_t(k)].kind == TOUCH_MENU_KEY)
            open_key_menu(d, k);
    }
}

bool menu_box_of_key_open(const Display& d)
{
    return d.menu_box.count > 0 && d.menu_box.open_menu != 255;
}

void menu_free_slot(Display& d, int slot)
{
    if (d.menu_box.open_menu == slot)
        close_box(d, true);
    d.menus[size_t(slot) % d.menus.size()].used = false;
}

void menu_items_removed(Display& d)
{
    if (menu_box_of_key_open(d))
        close_box(d, false);
}
