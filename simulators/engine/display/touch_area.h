// Touch areas of the modules with a touch panel (the Zolt436-D, the LOM450-E, the LOM450K-E;
// their differences in DispTouchRules): a table of up to 80 keys, switches (with radio
// groups), bar touch, drawing areas, menu keys, open-menu items and free areas. A touch sample
// from the window turns into press, drag and release events; an event sends a code (a touch
// macro when the image holds one, else the reply 'A') or the replies 'B' and 'H'.
#pragma once

#include <cstdint>
#include <span>

#include "engine/display/disp_state.h"

void touch_power_on(Display& d);

// Publishes a sample from the window thread: touched with the point (x, y) in display pixels,
// or not touched. A sample not yet processed is replaced.
void touch_publish_sample(TouchState& t, bool touched, int x, int y);
// Processes a pending sample (firmware thread; nothing while touch is off).
void touch_process_sample(Display& d);

// Appends an area (the 81st replaces the last); returns its index.
int touch_append(Display& d, const TouchArea& a);
// 'AT' (key) and 'AK' (switch) over the current window, with a label.
void touch_define_rect(Display& d, int kind, uint8_t down, uint8_t up,
                       std::span<const uint8_t> text);
// 'AU' and 'AJ': picture n at (x, y) and a key or switch over it.
void touch_define_picture(Display& d, int kind, int32_t x, int32_t y, int n, uint8_t down,
                          uint8_t up, std::span<const uint8_t> text);
// 'AD' drawing area over the window with a pen size, 'AH' free area, 'AB' bar touch.
void touch_define_draw(Display& d, uint8_t pen);
void touch_define_free(Display& d);
void touch_define_bar(Display& d, int bar);
// Frame of the current style around a new key (an outline when it is 14 pixels or less wide
// or high); the area's frame byte keeps the style drawn.
void touch_draw_frame(Display& d, TouchArea& a);
// Draws a label centred in the area in the label rotation (where the lineage reads alignment
// letters, a first 'L' or 'R' puts it at that edge).
void touch_label(Display& d, const DispRect& area, std::span<const uint8_t> text);

// Toggles the shown state of area i (inversion, frame or picture).
void touch_show_state(Display& d, int i);
// Removes area i (the last entry moves into its place).
void touch_remove(Display& d, int i, bool clear);
// 'AL': areas carrying the code (0 = all).
void touch_delete_code(Display& d, uint8_t code, bool clear);
// 'AV': areas holding the point (edges included).
void touch_delete_at(Display& d, int32_t x, int32_t y, bool clear);
void touch_delete_bar_areas(Display& d, int bar);
// 'AN'
void touch_invert_code(Display& d, uint8_t code);
// 'AP', 'AX', 'AG'
void touch_set_switch(Display& d, uint8_t code, int state);
int touch_switch_state(const Display& d, uint8_t code);
int touch_group_active(const Display& d, uint8_t group);
// 'AA'
void touch_set_on(Display& d, int n);
// Sends a code: the touch macro of that number, else the reply 'A'. 0 sends nothing.
void touch_send_code(Display& d, uint8_t code);
// 1 when the point lies in an area that reacts now (the window's hand cursor). The window
// thread calls it while it holds the display's mem_lock.
int touch_point_in_area(const Display& d, int32_t x, int32_t y);
