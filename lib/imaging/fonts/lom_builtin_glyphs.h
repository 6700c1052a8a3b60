// The glyphs of the six built-in fonts of the LOM modules, shared by the LOM compiler (its
// built-in font images) and the LOM450-E display (its key labels).
#pragma once

#include <cstdint>

// The glyph rows of built-in font n (1..6: 4x6, 5x6, 6x8, 8x8, 8x16, 7x12): 256 glyphs of
// height rows, bit 15 the leftmost dot; nullptr for any other n.
const uint16_t* lom_builtin_glyphs(int n);
