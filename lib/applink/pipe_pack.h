// Packing bytes into the two parameters of one link message, and small integers to bytes.
//
// Six-byte form: wparam = b0 | b2 << 8, lparam = b1 | b3 << 8 | b4 << 16 | b5 << 24.
// Eight-byte form (bitmap editor): wparam also carries b6 << 16 | b7 << 24.
// Positions without a byte are 0; a count outside the form's range packs to 0 and 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

void pipe_pack_bytes(std::span<const uint8_t> bytes, uint32_t& wparam, uint32_t& lparam);
void pipe_pack_bytes8(std::span<const uint8_t> bytes, uint32_t& wparam, uint32_t& lparam);

// Room for the bytes of one message and the NUL behind them.
using PipeUnpacked = std::array<uint8_t, 7>;

// Unpacks the n bytes of one PIPE_MSG_BYTES or PIPE_MSG_TEXT_CHARS message and ends them
// with a NUL. Only the low byte of n counts (receivers pass the message number itself, or
// the number less 10 for text characters). Returns the count, 0 (and only a NUL at [0])
// for a count outside 1..6.
size_t pipe_unpack_bytes(PipeUnpacked& out, uint32_t n, uint32_t wparam, uint32_t lparam);

// The eight-byte form (the bitmap editor's picture messages): n 1..8, else 0 and only a NUL.
using PipeUnpacked8 = std::array<uint8_t, 9>;
size_t pipe_unpack_bytes8(PipeUnpacked8& out, uint32_t n, uint32_t wparam, uint32_t lparam);

// The first n bytes (1..4; only the low byte of n counts) as a little-endian integer,
// 0 for another count or when bytes holds fewer than n.
int32_t pipe_bytes_to_int(std::span<const uint8_t> bytes, uint32_t n);

// Writes the low n bytes (1..4) of value, lowest first, and a NUL after them; returns n,
// 0 (nothing but a NUL at [0]) for another count.
size_t pipe_int_to_bytes(std::array<uint8_t, 5>& out, uint32_t n, int32_t value);
