/*
 * Works out how many pixel rows above and below the base line a face needs. font_cell makes the
 * first estimate from the face's metrics at its current size, so the size must be set before.
 * font_cell_hold then takes each loaded glyph, and from there on the cell only grows.
 */
#include "imaging/fonts/font_cell.h"

#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>

namespace {

// Font units at the face's current size in whole pixels, rounded up as FreeType rounds its
// own size metrics.
int pixels_up(FT_Face face, FT_Long units)
{
    // The product is in 1/64 pixels: 640 gives 10 rows, 641 gives 11.
    return int((FT_MulFix(units, face->size->metrics.y_scale) + 63) >> 6);
}

bool row_inked(const FT_Bitmap& bitmap, unsigned row)
{
    const unsigned char* p = bitmap.buffer + int64_t(row) * bitmap.pitch;
    return std::any_of(p, p + (bitmap.width + 7) / 8, [](unsigned char b) { return b != 0; });
}

}  // namespace

FontCell font_cell(FT_Face face)
{
    FT_Long above = face->ascender, below = -face->descender;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType sets version 0xFFFF when the face has no OS/2 table.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        above = os2->usWinAscent;
        below = os2->usWinDescent;
    } else if (face->bbox.yMax > face->bbox.yMin) {
        above = face->bbox.yMax;
        below = -face->bbox.yMin;
    }
    FontCell cell{.ascent = pixels_up(face, above), .descent = pixels_up(face, below)};
    // A descent can be negative: ascent 2 with descent -3 becomes ascent 4, a height of 1.
    cell.ascent = std::max(cell.ascent, 1 - cell.descent);
    return cell;
}

void font_cell_widen(FontCell& cell, const FT_Bitmap& bitmap, int top)
{
    if (!bitmap.buffer)
        return;
    unsigned first = 0, end = bitmap.rows;
    while (first < end && !row_inked(bitmap, first))
        ++first;
    if (first == end)
        return;
    // Row first has ink, so this loop stops there at the latest. With top 10, first 2 and end 12
    // the glyph needs 8 rows above and 2 below.
    while (!row_inked(bitmap, end - 1))
        --end;
    cell.ascent = std::max(cell.ascent, top - int(first));
    cell.descent = std::max(cell.descent, int(end) - top);
}

void font_cell_hold(FontCell& cell, FT_GlyphSlot slot)
{
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // A 1-bit rendering inks no row beyond the outline's box widened to whole pixels.
        FT_BBox box;
        FT_Outline_Get_CBox(&slot->outline, &box);
        if (box.yMax <= FT_Pos(cell.ascent) * 64 && box.yMin >= -FT_Pos(cell.descent) * 64)
            return;
    }
    if (!FT_Render_Glyph(slot, FT_RENDER_MODE_MONO))
        font_cell_widen(cell, slot->bitmap, slot->bitmap_top);
}
