// The custom glyph choice: per byte value the HEX, DEC or ASCII glyph, set for one code or a
// range typed as "0 - 32", "65", "$41" or "$10-$19".
#pragma once

#include <array>
#include <cstdint>
#include <string>

using GlyphBases = std::array<uint16_t, 256>;

struct GlyphRange {
    int start = 0;
    int end = 0;
};

// "a - b": start a (256 when it is not a number), end b (0 when it is not one); a single
// number n gives n..n (0 when it is not one). Numbers are decimal with an optional sign, or
// hexadecimal after "$" or "0x".
GlyphRange glyph_range_parse(const std::string& text);

// Gives every code of the typed range the base; codes outside 0..255 are left out. Returns
// how many codes were set.
int glyph_apply_range(GlyphBases& glyphs, const std::string& text, uint16_t base);

// "Done": with narrow every wide ASCII glyph becomes narrow; otherwise, when any code shows
// HEX or DEC, every narrow ASCII glyph becomes wide (so the columns line up).
void glyph_finish(GlyphBases& glyphs, bool narrow);
