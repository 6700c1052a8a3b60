// INSTRUMENT of the ZoltTFT compiler: an animated gauge stored as an instrument block
// (i16_block.h) under a number 0..255 of a page, taken from an instrument file (.I16, its
// first block checked by its CRC) or built from a numbered series of pictures with the
// angles and the reference point of INSTRUMENTPARAM.
//
// Angles are stored as the module counts them: a source angle a (degrees, 0 at the top,
// clockwise positive, -180..180) becomes 90 - a when a is at most 90, else 450 - a.
#pragma once

#include <cstdint>

#include "frontend/compiler_profile.h"

int32_t tft_instrument_angle(int32_t angle);

void kw_instrument(CompileContext& ctx, const KeywordEntry& entry);
