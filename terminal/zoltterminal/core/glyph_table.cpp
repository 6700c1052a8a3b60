/*
 * Fills the current glyph table with one base for a uniform mode, or takes it from the custom
 * table.
 */
#include "zoltterminal/core/glyph_table.h"

uint16_t glyph_mode_base(GlyphMode mode)
{
    switch (mode) {
    case GlyphMode::ASCII: return GLYPH_ASCII_NARROW;
    case GlyphMode::DEC: return GLYPH_DEC;
    case GlyphMode::HEX: return GLYPH_HEX;
    // Both end at base 0, but glyph_set_mode handles CUSTOM before asking.
    case GlyphMode::NONE:
    case GlyphMode::CUSTOM: break;
    }
    return 0;
}

void glyph_set_mode(GlyphTable& table, GlyphMode mode)
{
    if (mode == GlyphMode::CUSTOM)
        table.current = table.custom;
    else
        table.current.fill(glyph_mode_base(mode));
}
