// What text needs beyond a plain glyph picture: glyphs whose set pixels are masked by a fill
// pattern, glyphs on 8-bit displays in the display's colours, and the control codes of
// strings in colour ('\' escapes, '~' and '@') that change those colours within a string.
#pragma once

#include <cstdint>

#include "engine/display/disp_state.h"

// Replaces the work picture (a glyph, its top-left corner at the window's x1, y1) by its
// zoomed form cut at the display, keeping a set pixel only where pattern n has a 1 at that
// display position; the result is drawn unzoomed.
void font_mask_work(Display& d, int zx, int zy, int pattern);

// Draws the work picture unzoomed at the window's x1, y1 on an 8-bit display in the display's
// colours (disp_colour_bits); the window becomes its extent cut at the display.
void font_colour_work(Display& d, int mode);

// The control code that '\' followed by c gives in a string in colour: a hexadecimal digit
// (0-9, A-F) gives 0..15, the letters I, L, O, S, H, T, V, X, W themselves. False for any
// other character (it is then taken literally).
bool font_colour_escape(uint8_t c, uint8_t& code);

// A string starts: its colours are the display's colours at this moment, the foreground is
// the target of the codes, both attribute toggles are off.
void font_colour_start(Display& d);

// Control code of a string in colour, acting on the display's colours: 'V' and 'H' make the
// foreground or the background the target; 0..15 set the target's colour (keeping its
// attribute); 'T' makes it transparent; 'L', 'S', 'I', 'O' set its attribute to 0..3; 'X'
// copies the other colour into it, 'W' restores it from the string's start; '~' and '@' toggle
// attribute 3 and 2 on both colours (off restores attribute bit 4 from the start colours).
void font_colour_code(Display& d, uint8_t code);
