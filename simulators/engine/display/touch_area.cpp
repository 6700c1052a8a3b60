/*
 * Keeps the table of touch areas and turns touch samples into key codes, switch states, bar
 * values, drawn lines and menu actions. A sample stored by touch_publish_sample is taken by
 * touch_process_sample, which finds the area under the point and passes press, drag and release to
 * event(). The areas fill the table from the front, and pressed holds the index of the pressed one
 * plus 1, or 0 for none, so a removal has to keep both right. Bit 0 of param is the state of a key
 * or switch, while shown tells whether its picture is toggled.
 */
#include "engine/display/touch_area.h"

#include <algorithm>

#include "engine/display/bar_graph.h"
#include "engine/display/disp_draw.h"
#include "engine/display/font_text.h"
#include "engine/display/menu_touch.h"
#include "engine/display/pict_image.h"

namespace {

// The values go out as the first data byte of a free area's 'H' reply, so they may not be
// renumbered.
enum Event { RELEASE = 0, PRESS = 1, DRAG = 2 };
constexpr int TOUCH_BEEP_TICKS = 1;

DispRect rect_of(const TouchArea& a)
{
    return DispRect{a.x1, a.y1, a.x2, a.y2};
}

// The border does not count: an area from x 10 to 20 is hit from 11 to 19, and one shrunk to a
// point is never hit.
bool strictly_inside(const TouchArea& a, int32_t x, int32_t y)
{
    return a.kind != TOUCH_FREE_SLOT && a.x1 < x && x < a.x2 && a.y1 < y && y < a.y2;
}

int find_area(const Display& d, int32_t x, int32_t y)
{
    for (int i = d.touch.count - 1; i >= 0; --i)
        if (strictly_inside(d.touch.areas[size_t(i)], x, y))
            return i;
    return -1;
}

// Sets the lineage's colours for a drawing of the shared code (8-bit displays).
void use_colours(Display& d, DispColourUse use)
{
    if (d.lineage->colours)
        d.lineage->colours(d, use);
}

void beep(Display& d)
{
    if (d.touch.beep)
        disp_beep(d, TOUCH_BEEP_TICKS);
}

}  // namespace

void touch_draw_frame(Display& d, TouchArea& a)
{
    // Set below only when a frame box is drawn; with 0, touch_show_state inverts the whole area
    // instead of the frame.
    a.frame = 0;
    if (d.touch.frame_style == 0)
        return;
    DispRect saved = d.win;
    d.win = rect_of(a);
    uint8_t mode = d.line_mode, pw = d.pen_w, ph = d.pen_h;
    d.line_mode = DISP_MODE_SET;
    d.pen_w = d.pen_h = 1;
    // Styles without a frame record (above 18) get the outline and show their state by
    // inversion.
    if (d.lineage->touch.key_frame) {
        d.lineage->touch.key_frame(d, d.touch.frame_style);
    } else if (a.x2 - a.x1 <= 14 || a.y2 - a.y1 <= 14 || !disp_frame_record(d.touch.frame_style)) {
        disp_rectangle_pen(d);
    } else {
        disp_frame_box(d, d.touch.frame_style, DISP_MODE_SET);
        a.frame = d.touch.frame_style;
    }
    d.line_mode = mode;
    d.pen_w = pw;
    d.pen_h = ph;
    d.win = saved;
}

namespace {

void bar_report(Display& d, const TouchArea& a)
{
    uint8_t data[2] = {uint8_t(a.param + 1), uint8_t(bar_value(d, a.param))};
    disp_reply(d, 'B', data);
}

// Index -1 stands for a point outside the areas and is ignored, so callers need not test for it.
// While a menu box opened by a key is up, areas other than the menu's do not react.
void event(Display& d, int i, int ev, int32_t x, int32_t y)
{
    if (i < 0 || i >= d.touch.count)
        return;
    TouchArea& a = d.touch.areas[size_t(i)];
    if (menu_box_of_key_open(d) && a.kind != TOUCH_MENU_KEY && a.kind != TOUCH_MENU_ITEMS)
        return;
    switch (a.kind) {
    case TOUCH_KEY:
        if (ev == PRESS) {
            beep(d);
            // The state bit is set before the key is redrawn, because a colour picture key takes
            // its image number from param.
            a.param |= 1;
            if (d.touch.invert && !a.shown)
                touch_show_state(d, i);
            touch_send_code(d, a.down);
        } else if (ev == RELEASE) {
            a.param &= uint8_t(~1);
            // Goes by shown and not by the invert setting, so a key is restored even if inversion
            // was switched off while it was held.
            if (a.shown)
                touch_show_state(d, i);
            touch_send_code(d, a.up);
        }
        break;
    case TOUCH_SWITCH:
        if (ev != PRESS)
            break;
        beep(d);
        if (a.group == 0) {
            a.param ^= 1;
            touch_show_state(d, i);
            touch_send_code(d, (a.param & 1) ? a.down : a.up);
        } else if (!(a.param & 1)) {
            // Switches of a group exclude each other: the one that was on goes off without sending
            // its up code, and pressing the active one changes nothing.
            for (int j = 0; j < d.touch.count; ++j) {
                TouchArea& o = d.touch.areas[size_t(j)];
                if (j != i && o.kind == TOUCH_SWITCH && o.group == a.group && (o.param & 1)) {
                    o.param &= uint8_t(~1);
                    touch_show_state(d, j);
                }
            }
            a.param |= 1;
            touch_show_state(d, i);
            touch_send_code(d, a.down);
        }
        break;
    case TOUCH_BAR:
        if (ev == PRESS || ev == DRAG) {
            bool changed = bar_value_at(d, a.param, x, y);
            if (changed && d.touch.bar_report == 2)
                bar_report(d, a);
        } else if (d.touch.bar_report == 1) {
            bar_report(d, a);
        }
        break;
    case TOUCH_DRAW:
        if (ev == PRESS) {
            // The first line of a stroke starts and ends at the touched point instead of joining
            // on to the stroke before.
            d.touch.last_x = x;
            d.touch.last_y = y;
        }
        if (ev == PRESS || ev == DRAG) {
            uint8_t mode = d.line_mode, pw = d.pen_w, ph = d.pen_h, sel = d.plane_sel;
            const uint8_t fg = d.colour_fg, bg = d.colour_bg;
            use_colours(d, DispColourUse::Drawing);
            d.line_mode = DISP_MODE_SET;
            d.pen_w = d.pen_h = uint8_t(std::clamp<int>(a.param, 1, 16));
            d.plane_sel = d.lineage->whole_planes;
            disp_line(d, d.touch.last_x, d.touch.last_y, x, y);
            d.line_mode = mode;
            d.pen_w = pw;
            d.pen_h = ph;
            d.plane_sel = sel;
            d.colour_fg = fg;
            d.colour_bg = bg;
            d.touch.last_x = x;
            d.touch.last_y = y;
        }
        break;
    case TOUCH_MENU_KEY:
        if (ev == PRESS)
            menu_key_press(d, i);
        break;
    case TOUCH_MENU_ITEMS: menu_items_event(d, ev, x, y); break;
    case TOUCH_FREE_AREA: {
        // A lift arrives with x and y 0, as its sample carries no point, so the release reports
        // the last point touched.
        if (ev != RELEASE) {
            d.touch.last_x = x;
            d.touch.last_y = y;
        }
        const int32_t lx = d.touch.last_x;
        const uint8_t ly = uint8_t(d.touch.last_y);
        if (d.lineage->touch.word_x) {
            const uint8_t data[5] = {uint8_t(ev), uint8_t(lx), uint8_t(lx >> 8), ly, 0};
            disp_reply(d, 'H', data);
        } else {
            const uint8_t data[3] = {uint8_t(ev), uint8_t(lx), ly};
            disp_reply(d, 'H', data);
        }
        break;
    }
    default: break;
    }
}

void release_pressed(Display& d)
{
    int p = d.touch.pressed - 1;
    if (p >= 0 && p < d.touch.count) {
        TouchArea& a = d.touch.areas[size_t(p)];
        if (a.kind == TOUCH_KEY && a.shown)
            touch_show_state(d, p);
    }
}

}  // namespace

void touch_power_on(Display& d)
{
    TouchState& t = d.touch;
    t.count = 0;
    std::fill(t.areas.begin(), t.areas.end(), TouchArea{});
    t.on = t.beep = t.invert = true;
    t.frame_style = 1;
    t.group = 0;
    t.bar_report = 1;
    t.pressed = 0;
    t.prev_x = t.prev_px = t.prev_py = 0;
    t.wait_release = false;
    t.last_x = t.last_y = 0;
    t.sample.store(0);
    d.label = LabelSettings{};
}

// Packs the point into one word, so the reader cannot get x and y of different samples. Both are
// stored plus 1 in 12 bits, which leaves 0 to mean not touched and makes 4094 the limit: the point
// (10, 5) becomes 11 << 12 | 6 with the pending flag. A sample not yet taken is replaced.
void touch_publish_sample(TouchState& t, bool touched, int x, int y)
{
    uint32_t v = TOUCH_SAMPLE_PENDING;
    if (touched)
        v |= uint32_t(std::clamp(x, 0, 4094) + 1) << 12 | uint32_t(std::clamp(y, 0, 4094) + 1);
    t.sample.store(v);
}

void touch_process_sample(Display& d)
{
    TouchState& t = d.touch;
    // Left before the flag is cleared, so the last sample waits and is handled once touch is on
    // again.
    if (!t.on)
        return;
    uint32_t v = t.sample.load();
    if (!(v & TOUCH_SAMPLE_PENDING))
        return;
    // Only this thread clears the flag; a newer sample stored meanwhile stays pending.
    if (!t.sample.compare_exchange_strong(v, v & ~TOUCH_SAMPLE_PENDING))
        return;
    int sx = int((v >> 12) & 0xFFF), sy = int(v & 0xFFF);
    bool now = sx != 0;
    // After the pressed area has been removed nothing acts until the finger is lifted; otherwise
    // it would press whatever lies beneath.
    if (t.wait_release) {
        if (!now) {
            t.wait_release = false;
            t.pressed = 0;
            t.prev_x = 0;
        }
        return;
    }
    bool before = t.prev_x != 0;
    int32_t x = std::clamp(sx - 1, 0, d.geo.last_x());
    int32_t y = std::clamp(sy - 1, 0, d.geo.last_y());
    int current = now ? find_area(d, x, y) : -1;
    // A released area is no longer the pressed one while its release acts (a menu's items
    // remove themselves then, which must not wait for another lift).
    auto release = [&]() {
        int p = t.pressed - 1;
        t.pressed = 0;
        event(d, p, RELEASE, x, y);
    };
    if (!now && before) {
        release();
        current = -1;
    } else if (now && !before) {
        event(d, current, PRESS, x, y);
    } else if (now && before) {
        if (current == t.pressed - 1) {
            // Less than 2 dots both ways is no drag. prev_px and prev_py stay as they are, so slow
            // movement adds up: from 50, a step to 51 is ignored and 52 is a drag.
            if (std::abs(x - t.prev_px) < 2 && std::abs(y - t.prev_py) < 2) {
                t.prev_x = sx;
                return;
            }
            event(d, current, DRAG, x, y);
        } else {
            release();
            // The release may have removed areas (a menu's items): find the area again.
            current = find_area(d, x, y);
            event(d, current, PRESS, x, y);
        }
    }
    // An action above may have removed the pressed area. current is then out of date and must not
    // be stored as the pressed one; the lift resets the state.
    if (t.wait_release)
        return;
    t.prev_x = now ? sx : 0;
    t.pressed = current + 1;
    t.prev_px = x;
    t.prev_py = y;
}

// When the table is full the new area replaces the last one, so count never exceeds the slots.
int touch_append(Display& d, const TouchArea& a)
{
    TouchState& t = d.touch;
    const int slots = int(t.areas.size());
    int i = t.count < slots ? t.count++ : slots - 1;
    t.areas[size_t(i)] = a;
    if (d.observer)
        d.observer->disp_touch_changed();
    return i;
}

// Moves d.win to the starting point of the text and leaves it there, so callers copy the window
// beforehand. The plane and the colours are restored.
void touch_label(Display& d, const DispRect& area, std::span<const uint8_t> text)
{
    TextStyle style = d.styles[FONT_SLOT_LABEL];
    style.rotation = d.label.rotation & d.lineage->touch.rotation_mask;
    const bool letters = d.lineage->touch.label_letters;
    FontLayout layout = font_string_layout(d, text, FONT_SLOT_LABEL, style, letters);
    if (layout.widest == 0)
        return;
    uint8_t align = layout.alignment ? layout.alignment : 'C';
    int32_t w = area.x2 - area.x1 + 1, h = area.y2 - area.y1 + 1;
    uint8_t sel = d.plane_sel;
    const uint8_t fg = d.colour_fg, bg = d.colour_bg;
    use_colours(d, DispColourUse::Label);
    d.plane_sel = d.lineage->whole_planes;
    if (!letters) {
        // Centred: the block starts half its height before the middle, along the rotation.
        const int32_t cx = area.x1 + w / 2, cy = area.y1 + h / 2, half = layout.height / 2;
        d.win.x1 = cx;
        d.win.y1 = cy;
        // Example: an area from y 10 to 49 has its middle at 30, and an unturned block 16 high
        // starts at 30 - 8 = 22. Upside down it starts at 38, as its lines run upwards.
        switch (style.rotation) {
        case 0: d.win.y1 = cy - half; break;
        case 1: d.win.x1 = cx - half; break;
        case 2: d.win.y1 = cy + half; break;
        default: d.win.x1 = cx + half; break;
        }
    } else if (style.rotation == 0) {
        d.win.y1 = std::clamp<int32_t>(area.y1 + (h - layout.height) / 2, 0, d.geo.last_y());
        d.win.x1 = align == 'L' ? area.x1 + 2 : align == 'R' ? area.x2 - 2 : area.x1 + w / 2;
    } else {
        d.win.x1 = std::clamp<int32_t>(area.x1 + (w - layout.height) / 2, 0, d.geo.last_x());
        d.win.y1 = align == 'L' ? area.y2 - 2 : align == 'R' ? area.y1 + 2 : area.y1 + h / 2;
    }
    d.win.x1 = std::clamp<int32_t>(d.win.x1, 0, d.geo.last_x());
    d.win.y1 = std::clamp<int32_t>(d.win.y1, 0, d.geo.last_y());
    font_string_block(d, layout, align, FONT_SLOT_LABEL, style);
    d.plane_sel = sel;
    d.colour_fg = fg;
    d.colour_bg = bg;
}

void touch_define_rect(Display& d, int kind, uint8_t down, uint8_t up,
                       std::span<const uint8_t> text)
{
    // The window is copied before the label is drawn, since touch_label moves d.win. The area is
    // appended after touch_draw_frame, which records the frame in it.
    TouchArea a;
    a.x1 = d.win.x1;
    a.x2 = d.win.x2;
    a.y1 = uint8_t(d.win.y1);
    a.y2 = uint8_t(d.win.y2);
    a.kind = uint8_t(kind);
    a.down = down;
    a.up = up;
    a.group = kind == TOUCH_SWITCH ? d.touch.group : 0;
    touch_draw_frame(d, a);
    touch_label(d, rect_of(a), text);
    touch_append(d, a);
    disp_refresh(d, rect_of(a));
}

void touch_define_picture(Display& d, int kind, int32_t x, int32_t y, int n, uint8_t down,
                          uint8_t up, std::span<const uint8_t> text)
{
    d.win.x1 = x;
    d.win.y1 = y;
    // A colour touch-key image 2n shows the key released, 2n + 1 pressed.
    const auto key_picture = d.lineage->touch.key_picture;
    // n ends at 127 because images 2n and 2n + 1 both have to fit the byte param: 127 gives 254
    // and 255.
    const bool coloured = key_picture && n >= 1 && n <= 127 && key_picture(d, 2 * n);
    // Without a touch-key image the lineage's own picture n is drawn (and the key shows its
    // state by inversion); the two-state pictures of pict_key are the Zolt436-D's.
    const auto picture = d.lineage->touch.picture;
    int states = 1;
    if (!coloured)
        states = picture ? int(picture(d, n)) : pict_key(d, n, DISP_MODE_REPLACE);
    TouchArea a;
    a.x1 = d.win.x1;
    a.x2 = d.win.x2;
    a.y1 = uint8_t(d.win.y1);
    a.y2 = uint8_t(d.win.y2);
    if (states == 0) {
        // Without a picture the area shrinks to a point. No touch can hit it, since the border
        // does not count, but the entry can still be deleted by its code.
        a.x2 = a.x1;
        a.y2 = a.y1;
    }
    a.kind = uint8_t(kind);
    a.down = down;
    a.up = up;
    a.group = kind == TOUCH_SWITCH ? d.touch.group : 0;
    if (coloured) {
        a.param = uint8_t(2 * n);
    } else if (states == 2) {
        // A param above 1 marks a picture key for touch_show_state and leaves bit 0 for the state;
        // frame holds the picture number here, not a frame style.
        a.param = 2;
        a.frame = uint8_t(n);
    }
    touch_label(d, rect_of(a), text);
    touch_append(d, a);
    disp_refresh(d, rect_of(a));
}

void touch_define_draw(Display& d, uint8_t pen)
{
    TouchArea a;
    a.x1 = d.win.x1;
    a.x2 = d.win.x2;
    a.y1 = uint8_t(d.win.y1);
    a.y2 = uint8_t(d.win.y2);
    a.kind = TOUCH_DRAW;
    a.param = pen;
    touch_append(d, a);
}

void touch_define_free(Display& d)
{
    TouchArea a;
    a.x1 = d.win.x1;
    a.x2 = d.win.x2;
    a.y1 = uint8_t(d.win.y1);
    a.y2 = uint8_t(d.win.y2);
    a.kind = TOUCH_FREE_AREA;
    touch_append(d, a);
}

void touch_define_bar(Display& d, int bar)
{
    // The bar number wraps round the table, and a record without a direction gets no area.
    const BarRecord& b = d.bars[size_t(bar) % d.bars.size()];
    if (!b.direction)
        return;
    TouchArea a;
    a.x1 = b.x1;
    a.x2 = b.x2;
    a.y1 = b.y1;
    a.y2 = b.y2;
    a.kind = TOUCH_BAR;
    a.param = uint8_t(size_t(bar) % d.bars.size());
    touch_append(d, a);
}

// Toggles the picture: a second call undoes an inversion, so callers that want a definite state
// test shown or param first. For a colour picture key param must already hold the new state, as it
// names the image to draw.
void touch_show_state(Display& d, int i)
{
    TouchArea& a = d.touch.areas[size_t(i)];
    DispRect saved = d.win;
    uint8_t sel = d.plane_sel;
    d.plane_sel = d.lineage->whole_planes;
    d.win = rect_of(a);
    if ((a.kind == TOUCH_KEY || a.kind == TOUCH_SWITCH) && a.param > 1) {
        // The parameter of a colour picture key is the image of its state.
        if (d.lineage->touch.key_picture)
            d.lineage->touch.key_picture(d, a.param);
        else
            pict_key(d, a.frame, DISP_MODE_INVERT);
    } else if (a.frame != 0 &&
               (a.kind == TOUCH_KEY || a.kind == TOUCH_SWITCH || a.kind == TOUCH_MENU_KEY)) {
        disp_frame_box(d, a.frame, DISP_MODE_INVERT);
    } else {
        disp_invert_window(d);
    }
    a.shown ^= 1;
    d.win = saved;
    d.plane_sel = sel;
}

void touch_remove(Display& d, int i, bool clear)
{
    TouchState& t = d.touch;
    if (i < 0 || i >= t.count)
        return;
    TouchArea a = t.areas[size_t(i)];
    if (clear && a.kind != TOUCH_FREE_SLOT) {
        uint8_t sel = d.plane_sel;
        const uint8_t fg = d.colour_fg, bg = d.colour_bg;
        use_colours(d, DispColourUse::Clear);
        d.plane_sel = d.lineage->whole_planes;
        disp_area(d, rect_of(a), DISP_MODE_REPLACE, DISP_EMPTY);
        d.plane_sel = sel;
        d.colour_fg = fg;
        d.colour_bg = bg;
        disp_refresh(d, rect_of(a));
    }
    // pressed counts from 1 and has to follow the move further down. With 5 areas and the fifth
    // pressed, removing index 1 puts the fifth there and pressed becomes 2.
    if (t.pressed == i + 1) {
        if (a.kind == TOUCH_KEY && a.shown && !clear)
            touch_show_state(d, i);
        t.pressed = 0;
        t.wait_release = true;
    } else if (t.pressed == t.count) {
        // The last entry moves into slot i.
        t.pressed = i + 1;
    }
    if (a.kind == TOUCH_MENU_KEY)
        menu_free_slot(d, a.param);
    t.areas[size_t(i)] = t.areas[size_t(t.count - 1)];
    t.areas[size_t(t.count - 1)] = TouchArea{};
    --t.count;
    if (a.kind == TOUCH_MENU_ITEMS)
        menu_items_removed(d);
    if (d.observer)
        d.observer->disp_touch_changed();
}

void touch_delete_code(Display& d, uint8_t code, bool clear)
{
    TouchState& t = d.touch;
    if (code == 0) {
        if (t.pressed && t.invert)
            release_pressed(d);
        if (menu_box_of_key_open(d))
            menu_close(d);
        for (int i = t.count - 1; i >= 0; --i)
            touch_remove(d, i, clear);
        t.count = 0;
        t.pressed = 0;
        t.wait_release = true;
        return;
    }
    // Downwards, because touch_remove fills the gap with the last area: counting down, that one
    // has been looked at already, while counting up it would be skipped.
    for (int i = t.count - 1; i >= 0; --i) {
        const TouchArea& a = t.areas[size_t(i)];
        if (a.down == code || a.up == code)
            touch_remove(d, i, clear);
    }
}

void touch_delete_at(Display& d, int32_t x, int32_t y, bool clear)
{
    TouchState& t = d.touch;
    for (int i = t.count - 1; i >= 0; --i) {
        const TouchArea& a = t.areas[size_t(i)];
        // The border counts here, unlike for a touch, so an area shrunk to a point can be deleted
        // too.
        if (a.kind != TOUCH_FREE_SLOT && a.x1 <= x && x <= a.x2 && a.y1 <= y && y <= a.y2)
            touch_remove(d, i, clear);
    }
}

void touch_delete_bar_areas(Display& d, int bar)
{
    TouchState& t = d.touch;
    for (int i = t.count - 1; i >= 0; --i) {
        const TouchArea& a = t.areas[size_t(i)];
        // The same modulo as in touch_define_bar, so a number finds the areas it defined; the
        // bar's picture stays.
        if (a.kind == TOUCH_BAR && a.param == size_t(bar) % d.bars.size())
            touch_remove(d, i, false);
    }
}

void touch_invert_code(Display& d, uint8_t code)
{
    for (int i = 0; i < d.touch.count; ++i) {
        const TouchArea& a = d.touch.areas[size_t(i)];
        if (a.kind != TOUCH_FREE_SLOT && (a.down == code || a.up == code))
            touch_show_state(d, i);
    }
}

// Sends no code. If several switches of a group share the code and are switched on, the last one
// stays on, as each turns off the others.
void touch_set_switch(Display& d, uint8_t code, int state)
{
    state &= 1;
    for (int i = 0; i < d.touch.count; ++i) {
        TouchArea& a = d.touch.areas[size_t(i)];
        if (a.kind != TOUCH_SWITCH || (a.down != code && a.up != code) || (a.param & 1) == state)
            continue;
        if (state && a.group) {
            for (int j = 0; j < d.touch.count; ++j) {
                TouchArea& o = d.touch.areas[size_t(j)];
                if (j != i && o.kind == TOUCH_SWITCH && o.group == a.group && (o.param & 1)) {
                    o.param &= uint8_t(~1);
                    touch_show_state(d, j);
                }
            }
        }
        a.param = uint8_t((a.param & ~1) | state);
        touch_show_state(d, i);
    }
}

int touch_switch_state(const Display& d, uint8_t code)
{
    for (int i = d.touch.count - 1; i >= 0; --i) {
        const TouchArea& a = d.touch.areas[size_t(i)];
        if (a.kind == TOUCH_SWITCH && (a.down == code || a.up == code))
            return a.param & 1;
    }
    return 0;
}

// 0 stands for group 0 and for a group with no switch on, so an active switch whose down code is 0
// looks the same.
int touch_group_active(const Display& d, uint8_t group)
{
    if (group == 0)
        return 0;
    for (int i = d.touch.count - 1; i >= 0; --i) {
        const TouchArea& a = d.touch.areas[size_t(i)];
        if (a.kind == TOUCH_SWITCH && a.group == group && (a.param & 1))
            return a.down;
    }
    return 0;
}

// Runs the same way for switching on and off. A held key is released through event() and so sends
// its up code; with prev_x back at 0, a finger still down counts as a new press once touch is on.
void touch_set_on(Display& d, int n)
{
    TouchState& t = d.touch;
    t.on = (n & 1) != 0;
    int p = t.pressed - 1;
    if (p >= 0 && p < t.count && t.areas[size_t(p)].kind == TOUCH_KEY)
        event(d, p, RELEASE, t.prev_px, t.prev_py);
    else if (menu_box_of_key_open(d))
        menu_close(d);
    t.pressed = 0;
    t.prev_x = 0;
}

void touch_send_code(Display& d, uint8_t code)
{
    if (code == 0)
        return;
    // A macro run for the code takes the place of the 'A' reply.
    if (d.observer && d.observer->disp_run_macro(DispMacroKind::Touch, code))
        return;
    uint8_t data[1] = {code};
    disp_reply(d, 'A', data);
}

// Applies the same menu rule as event(), so a point on an area that an open menu box blocks gives
// 0.
int touch_point_in_area(const Display& d, int32_t x, int32_t y)
{
    if (!d.touch.on)
        return 0;
    int i = find_area(d, x, y);
    if (i < 0)
        return 0;
    uint8_t k = d.touch.areas[size_t(i)].kind;
    if (menu_box_of_key_open(d) && k != TOUCH_MENU_KEY && k != TOUCH_MENU_ITEMS)
        return 0;
    return 1;
}
