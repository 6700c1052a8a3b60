/*
 * Turns font records in a byte source into drawable fonts. Loading checks a record once and keeps
 * absolute table and data addresses in the slot; the glyph lookup works from those fields and
 * checks each character's entry and rows itself, because loading tests only where the glyph data
 * starts.
 */
#include "engine/display/font_fh7.h"

bool font_fh7_load(const DispByteSource* src, uint32_t base, FontSlot& slot)
{
    if (!disp_src_holds(src, base, FONT_HEADER_BYTES))
        return false;
    if (src->source_byte(base) != 'F' || src->source_byte(base + 1) != 'H' ||
        src->source_byte(base + 2) != '7')
        return false;
    uint8_t first = src->source_byte(base + 4);
    uint8_t last = src->source_byte(base + 5);
    if (first > last)
        return false;
    uint32_t table = base + FONT_HEADER_BYTES;
    if (!disp_src_holds(src, table, 3u * uint32_t(last - first + 1)))
        return false;
    // The offset counts from the record's start, not from the table.
    uint32_t data = base + disp_src_u16(src, base + 8);
    if (!disp_src_holds(src, data, 0))
        return false;
    slot.src = src;
    slot.table = table;
    slot.data = data;
    slot.fixed = src->source_byte(base + 3);
    slot.first = first;
    slot.last = last;
    slot.width = src->source_byte(base + 6);
    slot.height = src->source_byte(base + 7);
    slot.gap = src->source_byte(base + 10);
    return true;
}

bool font_fh7_glyph(const FontSlot& slot, int c, int& width, uint32_t& address)
{
    if (!slot.src || slot.height == 0 || c < slot.first || c > slot.last)
        return false;
    uint32_t entry = slot.table + 3u * uint32_t(c - slot.first);
    if (!disp_src_holds(slot.src, entry, 3))
        return false;
    width = slot.src->source_byte(entry);
    if (width == 0)
        return false;
    address = slot.data + disp_src_u16(slot.src, entry + 1);
    // Rows are padded to whole bytes: a glyph 9 wide and 8 high takes 2 bytes a row, 16 in all.
    uint32_t bytes = uint32_t(slot.height) * uint32_t((width + 7) / 8);
    return disp_src_holds(slot.src, address, bytes);
}
