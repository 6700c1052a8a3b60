// The character overview of a system-font import: the list of codes it shows (the single
// bytes, or in Unicode mode the control codes followed by every code point of the font), the
// grid of 16 x 14 cells scrolled over that list, and the code ranges chosen with the mouse.
#pragma once

#include "imaging/fonts/winfont.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int FONT_OVERVIEW_COLUMNS = 16;
constexpr int FONT_OVERVIEW_ROWS = 14;
constexpr int FONT_OVERVIEW_CELL_W = 21;
constexpr int FONT_OVERVIEW_CELL_H = 25;

struct FontOverview {
    std::vector<uint16_t> codes;  // the code at each list position
    int scroll_min = 1, scroll_max = FONT_OVERVIEW_ROWS, page = FONT_OVERVIEW_ROWS;
    int position = 1;  // grid row r shows the list positions 16 * (position + 1 + r) on
    int hover = -1;    // the grid index under the mouse
};

// Fills the code list (font_codes: the font's Unicode code points, used in Unicode mode),
// finds each range's list positions, merges the ranges and scrolls to the first one.
void font_overview_build(FontOverview& overview, WinFontImport& import,
                         const std::vector<uint16_t>& font_codes);

// A character's ink has the room inside its cell's frame less a blank column or row on each
// side: nothing of it touches the frame, where it would look like a part of the frame.
constexpr int FONT_OVERVIEW_MARGIN = 2;  // the frame's line and the blank one inside it
constexpr int FONT_OVERVIEW_ROOM_W = FONT_OVERVIEW_CELL_W - 2 * FONT_OVERVIEW_MARGIN;
constexpr int FONT_OVERVIEW_ROOM_H = FONT_OVERVIEW_CELL_H - 2 * FONT_OVERVIEW_MARGIN;

// Where a character's ink box of `width` x `height` goes in a grid cell, as the ink's top left
// corner from the cell's: its advance centred on the cell's middle column and its base line
// `ascent` rows below the room's first row, moved as far as it must go to stay inside the room
// (centred on the room where it is wider or higher than the room).
struct FontOverviewSpot {
    int x = 0;
    int y = 0;
};
FontOverviewSpot font_overview_spot(int left, int top, int width, int height, int advance,
                                    int ascent);

// The list position of a grid index, or -1 when it lies beyond the list.
int font_overview_position(const FontOverview& overview, int grid_index);

// A click on a grid cell: the ranges become that one code, or with `add` (Shift) the code is
// added as a further range while fewer than 30 are held. False off the list.
bool font_overview_click(FontOverview& overview, WinFontImport& import, int grid_index, bool add);

// Dragging over a cell stretches the last range: its start when the cell lies before it,
// else its end.
bool font_overview_drag(FontOverview& overview, WinFontImport& import, int grid_index);

// Scrolls to a position, kept within 1 .. maximum - page + 1.
void font_overview_scroll(FontOverview& overview, int position);

// The window title: "Characters", or with the code under the mouse "Characters  Code: %d -
// $%02X" ($%04X in Unicode mode).
std::string font_overview_title(const FontOverview& overview, const WinFontImport& import);

// The character set of an import chosen in Unicode mode: minus the destination slot when the
// destination text holds a number 1..255, else minus the first selected code; a first slot of
// 0 (which would read as a character set) or of 256 or more becomes slot 33.
int32_t font_unicode_charset(const WinFontImport& import, const std::string& destination);
