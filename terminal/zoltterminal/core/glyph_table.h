// How the panes show bytes: each byte b becomes the character (base[b] + b) of the terminal
// font "QV_FONT", followed by a blank. The font's private-use sets:
//
//   U+E000 + b  GLYPH_HEX            b in hexadecimal
//   U+E100 + b  GLYPH_DEC            b in decimal
//   U+E200 + b  GLYPH_ASCII_WIDE     the character b, as wide as a HEX or DEC glyph
//   U+E300 + b  GLYPH_ASCII_NARROW   the character b at half that width
//   U+0000 + b  (base 0)             the font's Latin-1 glyph
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr uint16_t GLYPH_HEX = 0xE000;
constexpr uint16_t GLYPH_DEC = 0xE100;
constexpr uint16_t GLYPH_ASCII_WIDE = 0xE200;
constexpr uint16_t GLYPH_ASCII_NARROW = 0xE300;

enum class GlyphMode { NONE, ASCII, DEC, HEX, CUSTOM };

struct GlyphTable {
    std::array<uint16_t, 256> current;  // bases in use
    std::array<uint16_t, 256> custom;   // the user's own choice

    GlyphTable()
    {
        current.fill(GLYPH_ASCII_NARROW);
        custom.fill(GLYPH_ASCII_NARROW);
    }
};

// The base every byte gets in a mode (CUSTOM has no single base: 0 is returned).
uint16_t glyph_mode_base(GlyphMode mode);

// Sets the current bases for a mode: one base for all, or the custom table.
void glyph_set_mode(GlyphTable& table, GlyphMode mode);

inline char16_t glyph_of(const GlyphTable& table, uint8_t b)
{
    return char16_t(uint16_t(table.current[b] + b));
}

// Appends the glyph of b and a blank.
inline void glyph_append(std::u16string& text, const GlyphTable& table, uint8_t b)
{
    text.push_back(glyph_of(table, b));
    text.push_back(u' ');
}
