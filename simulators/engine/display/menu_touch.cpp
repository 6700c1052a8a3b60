/*
 * Opens a menu box beside a touch key or at a given point, moves an inverted bar over its items,
 * and on closing puts back the pixels that lay beneath. A slot in d.menus holds a key's text,
 * style and colours, while d.menu_box describes the box on the screen; its count is 0 when there
 * is none, and its open_menu is 255 when no key owns it. Presses on a key open or close its box,
 * and events on the items area select an item and finally send its number. There is room for a
 * single saved background, so close_box must run before another box is drawn.
 */
#include "engine/display/menu_touch.h"

#include <algorithm>
#include <cstring>

#include "engine/display/disp_draw.h"
#include "engine/display/font_text.h"
#include "engine/display/touch_area.h"

namespace {

// Reads the menu settings in force at the call, so for a key's box it has to run inside a
// MenuStyleScope. The rotation ends up in 0 to 3, which the four-entry tables in the placing code
// rely on.
TextStyle menu_style(const Display& d)
{
    TextStyle s;
    s.zoom_x = d.menu.zoom_x;
    s.zoom_y = d.menu.zoom_y;
    s.rotation = d.menu.rotation & d.lineage->touch.rotation_mask & 3;
    s.mode = DISP_MODE_REPLACE;
    return s;
}

// The menu settings and font a box of `slot` opens with: the slot's own where the lineage
// keeps them, the rotation of its definition for an anchored box; restored when it goes.
struct MenuStyleScope {
    // Copies the current settings and font before changing them; without a slot nothing changes
    // and the destructor writes back the same values.
    MenuStyleScope(Display& d, const MenuSlot* slot)
        : d(d), settings(d.menu), font(d.slots[FONT_SLOT_MENU])
    {
        if (!slot)
            return;
        if (d.lineage->touch.menu_keeps_style) {
            d.menu = slot->settings;
            d.slots[FONT_SLOT_MENU] = slot->font;
        } else if (d.lineage->touch.menu_anchor) {
            d.menu.rotation = slot->settings.rotation;
        }
    }
    ~MenuStyleScope()
    {
        d.menu = settings;
        d.slots[FONT_SLOT_MENU] = font;
    }
    // A copy would write the old settings back a second time, over changes made since.
    MenuStyleScope(const MenuStyleScope&) = delete;
    MenuStyleScope& operator=(const MenuStyleScope&) = delete;
    Display& d;
    MenuSettings settings;
    FontSlot font;
};

std::span<const uint8_t> c_string(const uint8_t* p, size_t max)
{
    size_t n = 0;
    while (n < max && p[n])
        ++n;
    return {p, n};
}

void save_background(Display& d, const DispRect& r)
{
    // The whole display memory is copied, but only saved_rect returns from it, so drawing done
    // outside the box while it is open survives the closing.
    d.menu_box.saved.assign(d.mem.begin(), d.mem.end());
    d.menu_box.saved_rect = r;
}

void restore_background(Display& d)
{
    MenuBox& b = d.menu_box;
    // After power-on nothing has been saved and the sizes differ, so there is nothing to put back.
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
    // The other displays are restored plane by plane and pixel by pixel, since a box may start or
    // end at any x.
    for (size_t plane = 0; plane < d.mem.size() / plane_bytes; ++plane) {
        uint8_t* dst = d.mem.data() + plane * plane_bytes;
        const uint8_t* src = b.saved.data() + plane * plane_bytes;
        for (int32_t y = r.y1; y <= r.y2; ++y)
            for (int32_t x = r.x1; x <= r.x2; ++x)
                disp_pixel_set(d, dst, x, y, disp_pixel_test(d, src, x, y));
    }
    disp_refresh(d, r);
}

// Inverts the bar of item i, counted from 1, so a second call with the same number removes it
// again. Number 0, meaning no selection, falls out at the range check.
void item_show(Display& d, int i)
{
    MenuBox& b = d.menu_box;
    if (i < 1 || i > b.count)
        return;
    // f is the distance of the item from the edge where item 1 lies. With a height of 14, item 3
    // has f = 28; in rotation 0 with in.y1 = 11 it covers rows 39 to 52. Rotations 2 and 3 count
    // from the bottom and right edges instead.
    const int f = (i - 1) * b.item_height, ih = b.item_height;
    const DispRect& in = b.inner;
    DispRect r;
    switch (b.rotation) {
    case 0: r = DispRect{in.x1, in.y1 + f, in.x2, in.y1 + f + ih - 1}; break;
    case 1: r = DispRect{in.x1 + f, in.y1, in.x1 + f + ih - 1, in.y2}; break;
    case 2: r = DispRect{in.x1, in.y2 - f - ih + 1, in.x2, in.y2 - f}; break;
    default: r = DispRect{in.x2 - f - ih + 1, in.y1, in.x2 - f, in.y2}; break;
    }
    r = disp_clip(d, r);
    // The plane selection belongs to the caller, so it is replaced only while the bar is drawn.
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
    // The pairs lie as menu_define stored them: frame colours in 0 and 1, text colours in 2 and 3.
    const size_t i = use == DispColourUse::MenuFrame ? 0 : 2;
    d.colour_fg = slot->colours[i];
    d.colour_bg = slot->colours[i + 1];
}

// The box beside a key K (the rotations' table): the first corner from the direction, each
// value limited to the display, then the other corner at the box's size; a corner past the
// display's edge is set to it and the first corner moves back, but not past the opposite edge.
// Without a key the point is the first corner and the other corner is only limited.
DispRect place_beside(const Display& d, int rotation, uint8_t direction, const DispRect* key,
                      int32_t px, int32_t py, int32_t W, int32_t H)
{
    const int32_t last_x = d.geo.last_x(), last_y = d.geo.last_y();
    // Signed sizes from the first corner to the other: across the items (dx) and along them.
    const int32_t dx[4] = {W + 5, H + 1, -(W + 5), -(H + 1)};
    const int32_t dy[4] = {H + 1, -(W + 5), -(H + 1), W + 5};
    int32_t fx = px, fy = py;
    if (key) {
        const DispRect& k = *key;
        // These centre the box on the key for rotations whose first corner is the upper or left
        // one; cy2 and cx2 below do it for boxes growing up or left. For key rows 20 to 39 and H =
        // 28, cy is 20 + 9 - 14 = 15 and cy2 is 39 + 14 - 9 = 44, and both give rows 15 to 44.
        const int32_t cy = k.y1 + (k.y2 - k.y1) / 2 - H / 2, cx = k.x1 + (k.x2 - k.x1) / 2 - H / 2;
        const int32_t cy2 = k.y2 + H / 2 - (k.y2 - k.y1) / 2;
        const int32_t cx2 = k.x2 + H / 2 - (k.x2 - k.x1) / 2;
        // Whatever is not 'L', 'R' or 'O' counts as 'U'. The directions turn with the text: 'U' is
        // below the key in rotation 0, but to its right in rotation 1.
        const int l = direction == 'L' ? 0 : direction == 'R' ? 1 : direction == 'O' ? 2 : 3;
        // First corners per rotation and direction 'L', 'R', 'O', 'U'.
        const int32_t first[4][4][2] = {
            {{k.x1 - W - 6, cy}, {k.x2 + 1, cy}, {k.x1, k.y1 - H - 2}, {k.x1, k.y2 + 1}},
            {{cx, k.y2 + W + 6}, {cx, k.y1 - 1}, {k.x1 - H - 2, k.y2}, {k.x2 + 1, k.y2}},
            {{k.x2 + W + 6, cy2}, {k.x1 - 1, cy2}, {k.x2, k.y2 + H + 2}, {k.x2, k.y1 - 1}},
            {{cx2, k.y1 - W - 6}, {cx2, k.y2 + 1}, {k.x2 + H + 2, k.y1}, {k.x1 - 1, k.y1}},
        };
        fx = first[rotation][l][0];
        fy = first[rotation][l][1];
    }
    fx = std::clamp<int32_t>(fx, 0, last_x);
    fy = std::clamp<int32_t>(fy, 0, last_y);
    // Returns the other corner and may also move first_v, so both calls must come before the
    // rectangle is built. With last = 319, a first corner at 300 and a size of 65, the other
    // corner becomes 319 and the first moves to 254, which can cover the key.
    auto follow = [key](int32_t& first_v, int32_t size, int32_t last) {
        int32_t other = first_v + size;
        if (!key)
            return std::clamp<int32_t>(other, 0, last);
        if (other > last) {
            other = last;
            first_v = std::max<int32_t>(last - size, 0);
        } else if (other < 0) {
            other = 0;
            first_v = std::min<int32_t>(-size, last);
        }
        return other;
    };
    const int32_t ox = follow(fx, dx[rotation], last_x);
    const int32_t oy = follow(fy, dy[rotation], last_y);
    // In rotations 1 to 3 the first corner is not the upper left one, so the corners are sorted
    // here.
    return DispRect{std::min(fx, ox), std::min(fy, oy), std::max(fx, ox), std::max(fy, oy)};
}

// The box at an anchor (ax, ay), growing in the text direction, every value limited to the
// display; the first text position comes with it.
DispRect place_anchored(const Display& d, int rotation, int32_t ax, int32_t ay, int32_t W,
                        int32_t H, int32_t& tx, int32_t& ty)
{
    DispRect r;
    switch (rotation) {
    case 0:
        r = DispRect{ax, ay, ax + W + 5, ay + H + 3};
        tx = ax + 4, ty = ay + 2;
        break;
    case 1:
        r = DispRect{ax, ay - W - 5, ax + H + 3, ay};
        tx = ax + 2, ty = ay - 4;
        break;
    case 2:
        r = DispRect{ax - W - 5, ay - H - 3, ax, ay};
        tx = ax - 4, ty = ay - 2;
        break;
    default:
        r = DispRect{ax - H - 3, ay, ax, ay + W + 5};
        tx = ax - 2, ty = ay + 4;
        break;
    }
    const int32_t last_x = d.geo.last_x(), last_y = d.geo.last_y();
    // Each edge is limited on its own, so a box crossing the display's edge is cut and not moved:
    // on a 320 pixel wide display, ax = 300 with W = 60 leaves columns 300 to 319.
    r = DispRect{std::clamp<int32_t>(r.x1, 0, last_x), std::clamp<int32_t>(r.y1, 0, last_y),
                 std::clamp<int32_t>(r.x2, 0, last_x), std::clamp<int32_t>(r.y2, 0, last_y)};
    tx = std::clamp<int32_t>(tx, 0, last_x);
    ty = std::clamp<int32_t>(ty, 0, last_y);
    return r;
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
    const int rot = style.rotation;
    // Cleared before the early returns, so a count of 0 afterwards tells the caller that no box
    // was drawn.
    b.count = 0;
    b.rotation = uint8_t(rot);
    b.item_height = font.height * style.zoom_y + d.menu.spacing;
    int count = int(items.lines.size());
    if (count == 0 || (count == 1 && items.lines[0].entries.empty()))
        return;
    const int32_t last_x = d.geo.last_x(), last_y = d.geo.last_y();
    const int32_t W = items.widest;
    const int32_t sp = d.menu.spacing;
    DispRect r;
    int32_t tx, ty;
    if (d.lineage->touch.menu_anchor) {
        // An anchored box has no spacing after its last item, while the other kind counts it for
        // each item: three lines of 12 with a spacing of 2 give 40 here and 42 below.
        const int32_t H = count * font.height * style.zoom_y + (count - 1) * sp;
        const int32_t ax = slot ? slot->anchor_x : px, ay = slot ? slot->anchor_y : py;
        r = place_anchored(d, rot, ax, ay, W, H, tx, ty);
    } else {
        r = place_beside(d, rot, direction, key, px, py, W, count * b.item_height);
        const int32_t tx0[4] = {r.x1 + 4, r.x1 + sp / 2 + 1, r.x2 - 4, r.x2 - sp / 2 - 1};
        const int32_t ty0[4] = {r.y1 + sp / 2 + 1, r.y2 - 4, r.y2 - sp / 2 - 1, r.y1 + 4};
        tx = std::clamp<int32_t>(tx0[rot], 0, last_x);
        ty = std::clamp<int32_t>(ty0[rot], 0, last_y);
    }
    // A box limited down to its outline has no room for items; leaving here keeps the screen and
    // the saved background untouched.
    DispRect inner{r.x1 + 1, r.y1 + 1, r.x2 - 1, r.y2 - 1};
    if (inner.empty())
        return;
    b.box = r;
    b.inner = inner;
    b.count = count;
    b.selected = std::min(selected, count);
    // Must come before the first drawing, or closing would bring back parts of the box itself.
    save_background(d, r);
    // The window, plane selection and colours are borrowed for the drawing and handed back after
    // the last line.
    DispRect saved_win = d.win;
    uint8_t sel = d.plane_sel;
    const uint8_t fg = d.colour_fg, bg = d.colour_bg;
    d.plane_sel = d.lineage->whole_planes;
    d.win = r;
    box_colours(d, slot, DispColourUse::MenuFrame);
    // The outline, then the inside in the background (a transparent one keeps what lies
    // under the box).
    for (const DispRect& edge :
         {DispRect{r.x1, r.y1, r.x2, r.y1}, DispRect{r.x1, r.y2, r.x2, r.y2},
          DispRect{r.x1, r.y1, r.x1, r.y2}, DispRect{r.x2, r.y1, r.x2, r.y2}})
        disp_area(d, edge, DISP_MODE_SET, DISP_SOLID);
    disp_area(d, inner, DISP_MODE_REPLACE, DISP_EMPTY);
    box_colours(d, slot, DispColourUse::MenuText);
    // Item i's line: rotation 0 and 1 from the text position onwards, 2 and 3 ending there
    // (the text runs the other way round).
    const int32_t pitch = font.height * style.zoom_y;
    // For rotations 2 and 3 the position is moved back by a line's height. With ty = 100 and a
    // pitch of 12, item 1 of rotation 2 starts at 89 and covers rows 89 to 100; with an item
    // height of 14, item 2 starts at 75.
    for (int i = 0; i < count; ++i) {
        const int32_t step = i * b.item_height;
        int32_t x = tx, y = ty;
        switch (rot) {
        case 0: y += step; break;
        case 1: x += step; break;
        case 2: y += 1 - pitch - step; break;
        default: x += 1 - pitch - step; break;
        }
        // Later items lie still further in the same direction, so the first one off the display
        // ends the loop.
        if (x < 0 || y < 0 || x > last_x || y > last_y)
            break;
        // Blinking switched on within one item must not carry over to the next, nor to text drawn
        // after the box.
        d.text_blink = 0;
        font_string_line(d, x, y, 'L', items.lines[size_t(i)], FONT_SLOT_MENU, style);
    }
    d.text_blink = 0;
    d.win = saved_win;
    d.plane_sel = sel;
    d.colour_fg = fg;
    d.colour_bg = bg;
    disp_refresh(d, r);
    // The bar comes last because it inverts the finished text.
    if (b.selected > 0)
        item_show(d, b.selected);
}

// Does nothing without a box, so callers use it freely before opening one. Passing false for
// remove_items_area leaves the touch areas alone.
void close_box(Display& d, bool remove_items_area)
{
    MenuBox& b = d.menu_box;
    if (b.count == 0)
        return;
    // The background comes back before the key's state is changed: it was saved after
    // open_key_menu had marked the key as shown, so it holds the key in that state.
    restore_background(d);
    b.count = 0;
    b.selected = 0;
    // The owner is noted and then cleared before any touch area goes, so menu_box_of_key_open
    // already answers false during the removal. A box at a point has no key or items area and ends
    // here.
    int open = b.open_menu;
    b.open_menu = 255;
    if (open == 255)
        return;
    int k = b.last_key;
    if (k >= 0 && k < d.touch.count && d.touch.areas[size_t(k)].kind == TOUCH_MENU_KEY &&
        d.touch.areas[size_t(k)].shown)
        touch_show_state(d, k);
    // Searched from the end, where the area was appended, and stopped at the first hit, because
    // removal changes the indices.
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
    // Runs before last_key changes, since close_box uses it to find the key of the old box.
    close_box(d, true);
    const TouchArea& a = d.touch.areas[size_t(key)];
    const MenuSlot& slot = d.menus[size_t(a.param) % d.menus.size()];
    b.last_key = key;
    if (!d.touch.areas[size_t(key)].shown)
        touch_show_state(d, key);
    // The items start behind the label's NUL, and the length limit keeps the search inside the
    // slot's buffer.
    auto text = c_string(slot.text.data() + slot.items, MENU_TEXT_BYTES - slot.items);
    {
        // The scope has to cover both layout and drawing, so that the widths measured belong to
        // the font drawn.
        MenuStyleScope style(d, &slot);
        FontLayout items = font_string_layout(d, text, FONT_SLOT_MENU, menu_style(d), false);
        DispRect k{a.x1, a.y1, a.x2, a.y2};
        draw_box(d, items, &k, &slot, 0, 0, 0);
    }
    // An empty item text gives no box, and so no items area either.
    if (b.count == 0) {
        b.open_menu = 255;
        return;
    }
    // The area covers the inside without the outline. Its up code carries the number of the first
    // item, which menu_items_event reads back on release.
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

// Without automatic opening the key is only remembered and 'T' is sent; the box then waits for
// menu_touch_mode with a number that is not 0 modulo 4.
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

// The observer is offered the number as a menu macro first; the reply 'N' goes out only if it does
// not take it.
void send_item(Display& d, int number)
{
    if (d.observer && d.observer->disp_run_macro(DispMacroKind::Menu, number))
        return;
    uint8_t data[1] = {uint8_t(number)};
    disp_reply(d, 'N', data);
}

// The inverse of item_show's layout. In rotation 2 with three items of 14 and inner rows 11 to 52,
// y = 50 gives 3 - 39 / 14 = 1, the bottom item. Points outside go to the nearest end. The count
// must be at least 1, which menu_items_event checks.
int item_at(const Display& d, int32_t x, int32_t y)
{
    const MenuBox& b = d.menu_box;
    if (b.item_height <= 0)
        return 0;
    const int ih = b.item_height;
    int i;
    switch (b.rotation) {
    case 0: i = (y - b.inner.y1) / ih + 1; break;
    case 1: i = (x - b.inner.x1) / ih + 1; break;
    case 2: i = b.count - (y - b.inner.y1) / ih; break;
    default: i = b.count - (x - b.inner.x1) / ih; break;
    }
    return std::clamp(i, 1, b.count);
}

}  // namespace

void menu_power_on(Display& d)
{
    // Forgets an open box without restoring what was under it. Slots are only marked free, as
    // menu_define resets one before filling it.
    MenuBox& b = d.menu_box;
    b = MenuBox{};
    d.menu = MenuSettings{};
    for (MenuSlot& s : d.menus)
        s.used = false;
}

void menu_define(Display& d, uint8_t down, uint8_t up, uint8_t first_code,
                 std::span<const uint8_t> text)
{
    // Takes the first free slot; when all are in use the command has no effect and no key appears.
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
        // The lineage delivers its colours through the display's current pair, so that pair is
        // kept and put back after both have been read.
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
    // Copied at definition, so later changes of the menu settings cannot alter this slot's copy.
    m.settings = d.menu;
    m.font = d.slots[FONT_SLOT_MENU];
    size_t i = 0;
    if (d.lineage->touch.menu_letters && !text.empty() &&
        (text[0] == 'L' || text[0] == 'O' || text[0] == 'R' || text[0] == 'U')) {
        m.direction = text[0];
        i = 1;
    }
    // The buffer keeps its last byte for the closing NUL; longer text is cut.
    size_t n = 0;
    // Only the first '|' ends the label; the others stay in the text to separate the items. With
    // letters enabled, "RFile|Open|Save" gives direction 'R', the label "File" and items = 5,
    // where "Open|Save" begins.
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
    // Without a '|' the items start behind the closing NUL, so the label is not taken for an item.
    if (label)
        m.items = std::min(n + 1, size_t(MENU_TEXT_BYTES - 1));
    m.text[std::min(n, size_t(MENU_TEXT_BYTES - 1))] = 0;

    // The key takes the current window as its rectangle.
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
    // The anchor of a box that opens in the text direction: beside the key where the text of
    // the rotation at definition starts.
    const int32_t anchors[4][2] = {
        {r.x1, r.y2 + 1}, {r.x2 + 1, r.y2}, {r.x2, r.y1 - 1}, {r.x1 - 1, r.y1}};
    // In rotation 0 the anchor is the key's left edge, one row below it. It is fixed here, unlike
    // the place beside a key, which is worked out at each opening.
    const int rot = m.settings.rotation & 3;
    m.anchor_x = std::clamp<int32_t>(anchors[rot][0], 0, d.geo.last_x());
    m.anchor_y = std::clamp<int32_t>(anchors[rot][1], 0, d.geo.last_y());
    touch_draw_frame(d, a);
    touch_label(d, r, c_string(m.text.data(), MENU_TEXT_BYTES));
    touch_append(d, a);
    disp_refresh(d, r);
}

// With no key's box open, this opens or requests one and sends the down code. Otherwise it closes
// the open box and sends the up code of that box's key; a different key then opens its own box and
// sends its down code, so pressing the same key again only closes.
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
    // The previous key's up code is read before closing, while last_key still fits the touch
    // areas.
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

// A nonzero event moves the selection to the item at the point; event 0 closes the box and sends
// the selected item.
void menu_items_event(Display& d, int event, int32_t x, int32_t y)
{
    MenuBox& b = d.menu_box;
    if (b.count == 0)
        return;
    if (event != 0) {
        menu_select(d, item_at(d, x, y));
        return;
    }
    // Both values are read first, because close_box clears the selection and removes the area
    // holding the first number. A first number of 10 with item 3 selected sends 12; a first number
    // of 0 sends nothing.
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

// Uses the current menu settings and adds no touch area, so the selection moves through
// menu_select, menu_next and menu_previous.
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

// Replies even without a box or a selection, with the number 0; menu_run stays silent in that
// case.
void menu_send(Display& d)
{
    int selected = d.menu_box.count ? d.menu_box.selected : 0;
    close_box(d, true);
    uint8_t data[1] = {uint8_t(selected)};
    disp_reply(d, 'N', data);
}

// The number n belongs to the first item, so n = 20 with item 3 selected runs macro 22.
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
    // The old bar is inverted away before the new one is drawn; with nothing selected yet,
    // item_show ignores the 0.
    item_show(d, b.selected);
    item_show(d, i);
    b.selected = i;
}

// Starts at the first item when none is selected and stops at the last without wrapping round.
void menu_next(Display& d)
{
    const MenuBox& b = d.menu_box;
    if (b.count)
        menu_select(d, b.selected == 0 ? 1 : std::min(b.selected + 1, b.count));
}

// Starts at the last item when none is selected and stops at the first.
void menu_previous(Display& d)
{
    const MenuBox& b = d.menu_box;
    if (b.count)
        menu_select(d, b.selected == 0 ? b.count : std::max(b.selected - 1, 1));
}

void menu_touch_mode(Display& d, int n)
{
    MenuBox& b = d.menu_box;
    // Only the low two bits count: 0 switches automatic opening off and 1 on, while 2 and 3 leave
    // it as it is. Every value but 0 also opens a menu that was requested.
    n &= 3;
    if (n <= 1)
        b.auto_open = n == 1;
    if (n > 0 && b.request_pending) {
        b.request_pending = false;
        int k = b.last_key;
        // Touch areas may have changed since the request, so the remembered index is checked
        // before use.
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
    // The box goes first, so none stays open for a slot that menu_define may hand out again.
    if (d.menu_box.open_menu == slot)
        close_box(d, true);
    d.menus[size_t(slot) % d.menus.size()].used = false;
}

void menu_items_removed(Display& d)
{
    // Passes false because the items area is already being dealt with by the caller; a box at a
    // point has none and stays open.
    if (menu_box_of_key_open(d))
        close_box(d, false);
}
