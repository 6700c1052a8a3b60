// Little-endian byte helpers shared by the picture readers, writers and module formats.
#pragma once

#include <cstdint>

// The low 24 bits of a value (3-byte offsets kept in 32-bit words).
inline uint32_t u24_of(uint32_t value)
{
    return value & 0xFFFFFFu;
}

// The little-endian value of the next bytes at the cursor, which advances by the bytes read.
// Reads 1 byte, a second when n > 1, a third when n > 2 and a fourth when n == 4 (so n of 5
// or more reads 3, and n of 1 or less reads 1). The caller makes sure the bytes are there.
uint32_t read_le(const uint8_t*& cursor, int n);

// Stores as many bytes of value as read_le would read for n, low byte first; the cursor
// advances by them.
void write_le(uint8_t*& cursor, uint32_t value, int n);

// Fixed-position forms for header fields (no cursor).
inline uint16_t get_le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t get_le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline void put_le16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
