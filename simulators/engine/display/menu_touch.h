// Touch menus of the modules with a touch panel: menu keys (a touch area carrying a list of
// items), the menu box opened beside a key (or at the key's anchor, DispTouchRules) or at a
// point, in four text rotations, item selection by touch or by the 'N' commands, and the
// item's number sent to the host ('N') or run as a menu macro.
#pragma once

#include <cstdint>
#include <span>

#include "engine/display/disp_state.h"

void menu_power_on(Display& d);

// 'AM': a menu key over the current window. The text: a direction letter 'L', 'O', 'R' or 'U'
// (where the lineage reads one), the label, '|', the items separated by '|'. It is cut at the
// slot's buffer. The slot keeps the menu settings and font of the moment.
void menu_define(Display& d, uint8_t down, uint8_t up, uint8_t first_code,
                 std::span<const uint8_t> text);
// A press on menu key i (table index).
void menu_key_press(Display& d, int i);
// Press (1), drag (2) or release (0) on the open items.
void menu_items_event(Display& d, int event, int32_t x, int32_t y);
// 'ND': a box at (x, y) with the items of the text, item `selected` shown selected.
void menu_open_at(Display& d, int32_t x, int32_t y, int selected, std::span<const uint8_t> text);
// 'NA'
void menu_close(Display& d);
// 'NS', 'NM', 'NN', 'NP', 'NT'
void menu_send(Display& d);
void menu_run(Display& d, int n);
void menu_next(Display& d);
void menu_previous(Display& d);
void menu_touch_mode(Display& d, int n);
// Selects item i (1..count) of the shown box.
void menu_select(Display& d, int i);

// A box of a menu key is shown (only menu keys and the items react to touch then).
bool menu_box_of_key_open(const Display& d);
// The touch table tells the menus that a menu key or the items area went away.
void menu_free_slot(Display& d, int slot);
void menu_items_removed(Display& d);
