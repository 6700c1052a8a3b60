// The cell of a scalable face: the rows above and below the base line that its glyphs are
// drawn into.
//
// A face's cell is what a Windows renderer reports for it, the Windows ascent and descent of
// its OS/2 table. A face without them (Type 1 faces, TrueType faces without an OS/2 table, or
// with both values zero) has the cell of its bounding box. Faces whose metrics are too small
// for some glyphs, and hinting that moves ink a row beyond them, are caught by widening the
// cell by the ink of the glyphs actually drawn.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

struct FontCell {
    int ascent = 0;   // rows above the base line
    int descent = 0;  // rows below it

    int height() const { return ascent + descent; }
};

// The face's cell at its current pixel size, never below one row.
FontCell font_cell(FT_Face face);

// Widens the cell to hold the ink of the glyph loaded into the slot. The glyph is rendered
// (1-bit, into the slot) only when its outline reaches beyond the cell.
void font_cell_hold(FontCell& cell, FT_GlyphSlot slot);

// Widens the cell so that it holds the ink of a rendered 1-bit glyph whose top row is `top`
// rows above the base line (FreeType's bitmap_top); blank rows of the bitmap do not count.
void font_cell_widen(FontCell& cell, const FT_Bitmap& bitmap, int top);
