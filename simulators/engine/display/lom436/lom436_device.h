// The display device of the LOM436 family: one 1-bit plane of the member's size, 8 patterns
// of 8 x 4 (255: every pixel), one-pixel lines and frames with square or cut corners, "FH"
// fonts from the memory image with user characters, strings up to 192 characters, the
// terminal cursor with CR, LF and FF, the blinking cursor, bars (the member's number of
// them), the 'NH'/'NV' menu, the hardcopy reply, the key grid instead of touch areas, the
// ports (5 bits wide on the LOM412-B, lines of either direction on the LOM416-C) and the
// backlight (output bit 8 on the LOM422-C).
//
// Not emulated: the I2C bus ('I' reads and drops), the option board's own timing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/display/disp_state.h"
#include "engine/sim_device.h"
#include "engine/display/lom436/lom436_state.h"

struct CmdArgs;

// The device (lom436_table.cpp, beside the command table).
extern const SimDevice SIM_DEVICE_LOM436;
extern const DispLineage DISP_LINEAGE_LOM436;

// ---- hooks (lom436_device.cpp) ----
void lom436_init(SimModule& m);
void lom436_power_on(SimModule& m);
void lom436_plain_char(SimModule& m, uint8_t byte);
void lom436_idle(SimModule& m);
void lom436_fetch_wait(SimModule& m);
void lom436_before_command(SimModule& m);
void lom436_after_command(SimModule& m);
void lom436_program_prepare(SimModule& m);
bool lom436_tick(SimModule& m);
int lom436_tick_due(SimModule& m);
void lom436_pointer(SimModule& m, bool pressed, int x, int y);
bool lom436_pointer_hand(SimModule& m, int x, int y);
void lom436_screen(SimModule& m, const DispRect& r, DispScreen& out);
bool lom436_picture_import(SimModule& m, const std::vector<uint8_t>& file, int x, int y,
                           std::vector<uint8_t>& command, std::string& error);
std::vector<uint8_t> lom436_demo_stream(const ModelRow& row);
// The demonstration's font 3: an "FH" record of 6 x 8 cells for codes 32..127.
std::vector<uint8_t> lom436_demo_font();

// ---- drawing (lom436_draw.cpp), on the display under its lock ----
// The area operation: every pixel of r in `mode` (1..5, others keep the pixel) with pattern
// n (255: every pixel); refreshes r.
void lom436_area(Display& d, const DispRect& r, int mode, int pattern);
void lom436_point(Display& d, int x, int y, int mode);
void lom436_line(Display& d, int x1, int y1, int x2, int y2, int mode);
// One-pixel frame on r's edge, with corners cut by one pixel when rounded.
void lom436_rectangle(Display& d, const DispRect& r, int mode, bool rounded);
// The frame (mode 1) around the inside replaced by pattern n.
void lom436_box(Display& d, const DispRect& r, int pattern, bool rounded);
// Clipboard buffer 0: save r, restore at (x, y) (or where it came from).
void lom436_clip_save(Display& d, const DispRect& r);
void lom436_clip_restore(Display& d, int x, int y);
void lom436_clip_restore_home(Display& d);
// Packed rows (bit 7 leftmost) drawn at (x, y) in `mode` and `pattern`, cut at the display;
// refreshes what it drew and returns it.
DispRect lom436_bits(Display& d, int x, int y, const uint8_t* rows, int row_bytes, int width,
                     int height, int zx, int zy, int mode, int pattern);
// The hardcopy reply of r in byte order `order`: width, height, then the window's dots from
// its top-left corner (rows from its left edge, or bands of 8 rows from its top).
std::vector<uint8_t> lom436_hardcopy(const Display& d, const DispRect& r, char order);

// ---- the member's byte order (lom436_order.cpp) ----
// 'H': rows of (width + 7) / 8 bytes, bit 7 leftmost; 'h': the same, bit 0 leftmost; 'V':
// (height + 7) / 8 bands of width bytes, a byte a column of 8 dots with bit 0 on top.
size_t lom436_packed_bytes(char order, int width, int height);
// Dots in `order` as 'H' rows (missing bytes are blank), and 'H' rows in `order`.
std::vector<uint8_t> lom436_unpack(char order, std::span<const uint8_t> bytes, int width,
                                   int height);
std::vector<uint8_t> lom436_pack(char order, std::span<const uint8_t> rows, int width, int height);

// ---- text (lom436_text.cpp) ----
void lom436_text_power_on(SimModule& m);
void lom436_font_select(SimModule& m, int n, int slot);
// Character c at (x, y) with the slot's font and style; returns the drawn cell.
DispRect lom436_char(SimModule& m, int c, int x, int y, int slot);
// A string (raw bytes up to 0) at (x, y): alignment 'L', 'Z', 'R' (horizontal) or 'O', 'M',
// 'U' (vertical).
void lom436_string(SimModule& m, int x, int y, uint8_t alignment, std::span<const uint8_t> text);
// The terminal cell of the cursor (column, row from 1).
DispRect lom436_terminal_cell(SimModule& m);
// The terminal size from the terminal font, the cursor limited to it.
void lom436_terminal_size(SimModule& m);
// 'E' n: the user character's bytes (as many as the text font has per character).
void lom436_user_char(SimModule& m, int n, std::span<const uint8_t> bytes);

// ---- the menu (lom436_menu.cpp) ----
void lom436_menu_open(SimModule& m, bool vertical, int x, int y, std::span<const uint8_t> items,
                      int preselect);
void lom436_menu_close(SimModule& m);
void lom436_menu_select(SimModule& m, int entry);
void lom436_menu_invert(SimModule& m);

// ---- cursor (lom436_device.cpp) ----
void lom436_cursor_hide(SimModule& m);

// ---- key grid (lom436_keys.cpp) ----
void lom436_keys_power_on(SimModule& m);
// Key 1..keys under a pointer position in display pixels.
int lom436_key_at(const Lom436Grid& g, int x, int y);
DispRect lom436_key_rect(const Lom436Grid& g, int index);
void lom436_keys_assign(SimModule& m, int start);
void lom436_key_press(SimModule& m);
void lom436_key_release(SimModule& m);
void lom436_key_invert(SimModule& m, int code);
void lom436_keys_scan(SimModule& m);
// 'TH' and 'TV' first last code mode text: a block of keys over the grid cells first..last.
void lom436_key_block(SimModule& m, const CmdArgs& a);
// Any thread: the key under the finger (0: none) and the code of key k (panel labels).
void lom436_key_finger(SimModule& m, int key);
uint8_t lom436_key_code(SimModule& m, int key);
// The keyboard panel's hooks: the grid's size, a key's code as its label, a pressed key.
void lom436_keyboard_size(SimModule& m, int& cols, int& rows);
int lom436_keyboard_label(SimModule& m, int key);

// ---- ports and backlight (lom436_ports.cpp) ----
void lom436_ports_power_on(SimModule& m);
void lom436_port_write(SimModule& m, int n, int b);
uint8_t lom436_port_read(SimModule& m, int n);
void lom436_port_scan(SimModule& m);
void lom436_port_scanning(SimModule& m, bool on);
void lom436_line_directions(SimModule& m, int n);
void lom436_backlight(SimModule& m, int b);
void lom436_backlight_tick(SimModule& m);
// Any thread: the lines in use (the LOM416-C's by their direction, the LOM412-B's five).
void lom436_port_lines(SimModule& m, uint8_t& outputs, uint8_t& inputs);
