// The run-length code of the multi-picture and instrument picture blocks, one row at a time.
//
// A row is a whole number of units (1 byte at 1 to 8 bits per pixel, 2 bytes at 16, 3 at 24),
// coded as packets that each start with a control byte c: bit 7 set, the next unit repeated
// (c & 0x7F) + 1 times; bit 7 clear, c + 1 units follow as they are. A packet covers 1 to 128
// units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// When a block's pictures are coded: never, always, or only where it pays.
constexpr int RLE_OFF = 0;
constexpr int RLE_ALWAYS = 1;
constexpr int RLE_AUTO = 2;

// Appends the coded row to `out` and returns the number of bytes appended. A unit equal to the
// next one starts a run that takes every following equal unit; other units form a literal up
// to the first unit that equals its successor. Runs and literals longer than 128 units are
// split into packets of 128 and a rest. Rows of any length are coded.
size_t imgblock_rle_row(const uint8_t* row, size_t units, size_t unit, std::vector<uint8_t>& out);

// Decodes the packets at src[pos] into row, exactly `bytes` bytes of units of `unit` (1, 2 or
// 3) bytes, and moves pos behind them. False when a packet overruns the row or src.
bool imgblock_rle_decode_row(std::span<const uint8_t> src, size_t& pos, uint8_t* row, size_t bytes,
                             size_t unit);
