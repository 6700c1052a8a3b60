// The 'NH'/'NV' menu: a framed box of items over a saved area (clipboard buffer 0), one
// entry shown inverted.
#include <algorithm>

#include "engine/display/disp_draw.h"
#include "engine/display/lom436/lom436_device.h"

namespace {

// Entries count from 1 and lie one pixel inside the box edge. Horizontal entries stack downwards:
// with y1 = 10 and pitch 8, entry 2 covers rows 19 to 26. Vertical entries run from right to left:
// with x2 = 100 and pitch 8, entry 1 covers columns 92 to 99 and entry 2 columns 84 to 91.
DispRect entry_strip(const Lom436Menu& menu, int k)
{
    const DispRect& b = menu.box;
    const int p = menu.pitch;
    if (menu.vertical) {
        const int right = b.x2 - 1 - p * (k - 1);
        return DispRect{right - p + 1, b.y1 + 1, right, b.y2 - 1};
    }
    const int top = b.y1 + 1 + p * (k - 1);
    return DispRect{b.x1 + 1, top, b.x2 - 1, top + p - 1};
}

// Inverting a strip twice brings its pixels back, so one call both highlights and unhighlights.
// Entry 0, meaning no selection, falls out at the range check.
void invert_entry(SimModule& m, int k)
{
    Lom436Menu& menu = lom436_state(m).menu;
    if (k < 1 || k > menu.items)
        return;
    const DispRect r = disp_clip(m.display, entry_strip(menu, k));
    // Strips of entries that the display cut off are not drawn.
    if (r.x1 <= r.x2 && r.y1 <= r.y2 && r.x1 >= menu.box.x1 && r.y1 >= menu.box.y1)
        lom436_area(m.display, r, DISP_MODE_INVERT, LOM436_NO_PATTERN);
}

}  // namespace

void lom436_menu_open(SimModule& m, bool vertical, int x, int y, std::span<const uint8_t> items,
                      int preselect)
{
    // An open menu must go first: its saved background sits in the same buffer that the save below
    // overwrites.
    lom436_menu_close(m);
    Lom436State& s = lom436_state(m);
    const Lom436Font& f = s.fonts[LOM436_FONT_TEXT];
    const Lom436Style& st = s.styles[LOM436_FONT_TEXT];
    // Separators are counted, not items, so an empty text still gives one entry. "A|BCD" gives
    // count 2 and longest 3.
    int count = 1, longest = 0, run = 0;
    for (uint8_t c : items) {
        if (c == '|') {
            ++count;
            run = 0;
        } else {
            longest = std::max(longest, ++run);
        }
    }
    const DispGeometry& g = m.display.geo;
    const int w = longest * f.width * st.zoom_x;
    const int h = count * f.height * st.zoom_y;
    Lom436Menu& menu = s.menu;
    menu.vertical = vertical;
    menu.items = count;
    menu.pitch = f.height * st.zoom_y;
    // A vertical menu hangs from its right edge x and grows to the left, stopping at column 0.
    if (vertical)
        menu.box = DispRect{std::max(x - (h + 2), 0), y, x, std::min(y + w + 4, g.last_y())};
    else
        menu.box = DispRect{x, y, std::min(x + w + 4, g.last_x()), std::min(y + h + 2, g.last_y())};
    menu.open = true;
    Display& d = m.display;
    // The save has to come before the clear, or closing would bring back an empty box.
    lom436_clip_save(d, menu.box);
    lom436_area(d, menu.box, DISP_MODE_CLEAR, LOM436_NO_PATTERN);
    lom436_rectangle(d, menu.box, DISP_MODE_SET, false);
    if (vertical)
        lom436_string(m, x - 2, y + 3, 'O', items);
    else
        lom436_string(m, x + 3, y + 2, 'L', items);
    // A preselect beyond the last entry picks the last one; 0 leaves all entries plain.
    menu.selected = std::min(preselect, count);
    invert_entry(m, menu.selected);
}

void lom436_menu_close(SimModule& m)
{
    Lom436Menu& menu = lom436_state(m).menu;
    if (menu.open)
        lom436_clip_restore(m.display, menu.box.x1, menu.box.y1);
    menu.open = false;
    menu.selected = 0;
}

// Selecting the current entry again is ignored, as the two inversions would cancel out and leave
// no entry highlighted.
void lom436_menu_select(SimModule& m, int entry)
{
    Lom436Menu& menu = lom436_state(m).menu;
    if (!menu.open || entry < 1 || entry > menu.items || entry == menu.selected)
        return;
    invert_entry(m, menu.selected);
    menu.selected = entry;
    invert_entry(m, entry);
}

// The selected entry flips along with the box, so it still stands out from the others.
void lom436_menu_invert(SimModule& m)
{
    Lom436Menu& menu = lom436_state(m).menu;
    if (menu.open)
        lom436_area(m.display, menu.box, DISP_MODE_INVERT, LOM436_NO_PATTERN);
}
