// Reading the ZoltTFT image's stored resources back: a resource by kind, number and page (a
// number left free on a page above 0 is looked up on page 0), and a stored font's glyph
// block as STRING_W/H measure with it.
#pragma once

#include <cstdint>
#include <span>

#include "frontend/compile_context.h"
#include "frontend/expr_extent.h"

// The stored bytes of number on page of kind (tft_resources.h), with the page-0 fallback;
// empty when there is none.
std::span<const uint8_t> tft_resource_lookup(const CompileContext& ctx, int32_t kind,
                                             int32_t number, int32_t page);

// The codes, height and widths of a glyph block (g16_block.h); false when the bytes hold no
// whole header and entry table. A palette count of 0 in a 4- or 8-bit block stands for 256
// entries.
bool tft_font_from_block(std::span<const uint8_t> block, ExprFont& font);
