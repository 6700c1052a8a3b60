// Pasting one picture onto another through a transparent key colour, and the smoothing paste
// that blends pixels along the edge between key and non-key areas.
//
// Positions x, y count from the destination's top-left corner and may be negative; only the
// part of the source that lands inside the destination is pasted. Both pictures are converted
// to 24 bits first (in place). The key is compared with 24-bit pixels as blue, green, red.
#pragma once

#include <array>
#include <cstdint>

#include "imaging/picture/dib.h"

// Copies every source pixel that is not the key; fails when a conversion fails.
ImgStatus dib_paste_keyed(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y);

// Copies only the source pixels that are the key (the instrument designer's inverse paste).
ImgStatus dib_paste_key_pixels(DibImage& dst, DibImage& src, ColorRef key, int32_t x, int32_t y);

// For each of the three bytes: out += w * (neighbour - centre) / 100, truncating toward zero
// and limited to 0..255 (a dark edge never wraps round to light).
void blend_pixel(uint8_t* out, const uint8_t* centre, const uint8_t* neighbour, int w);

// Smoothing weights in percent: [0] key pixels next to non-key pixels orthogonally, [1]
// diagonally; [2] non-key pixels next to key pixels orthogonally, [3] diagonally.
using PasteWeights = std::array<uint8_t, 4>;

// Pastes src onto dst (null: onto src itself) like dib_paste_keyed, then blends along the
// edges: a non-key pixel moves toward the destination pixels under its key neighbours, a key
// pixel (which shows the destination) toward its non-key neighbours. All reads see the
// pictures as they were before the paste; a neighbour whose destination position lies outside
// dst contributes nothing. All weights 0: exactly dib_paste_keyed. On failure dst is
// unchanged, though the pictures may have been converted to 24 bits).
ImgStatus dib_paste_smooth(DibImage* dst, DibImage& src, ColorRef key, int32_t x, int32_t y,
                           const PasteWeights& w);
