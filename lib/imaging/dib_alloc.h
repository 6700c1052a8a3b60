// Internal helpers of the picture library: bounded allocation of picture blocks.
#pragma once

#include <cstdint>
#include <vector>

// Replaces block with `size` zero bytes; false (block unchanged) when size exceeds
// DIB_MAX_BLOCK or memory is short.
bool dib_block_alloc(std::vector<uint8_t>& block, uint64_t size);

// Width and height within 1..DIB_MAX_DIMENSION and DIB_MAX_PIXELS.
bool dib_size_ok(int32_t width, int32_t height);
