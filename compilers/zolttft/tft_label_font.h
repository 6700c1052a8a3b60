// The 8-pixel font the ZoltTFT compiler writes the labels of its dummy pictures in: codes 32
// to 126 in cells of 6 x 8 dots.
#pragma once

#include <cstdint>

constexpr int TFT_LABEL_FIRST = 32;
constexpr int TFT_LABEL_LAST = 126;
constexpr int TFT_LABEL_WIDTH = 6;
constexpr int TFT_LABEL_HEIGHT = 8;

// Rows of each glyph from the top, bit 7 the leftmost dot.
extern const uint8_t TFT_LABEL_GLYPHS[TFT_LABEL_LAST - TFT_LABEL_FIRST + 1][TFT_LABEL_HEIGHT];
