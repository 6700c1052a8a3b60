// Little-endian byte helpers shared by the picture readers, writers and module formats.
#pragma once

#include <cstdint>

// The low 24 bits of a value (3-byte offsets kept in 32-bit words).
inline uint32_t u24_of(uint32_t value)
{
    return value & 0xFFFFFFu;
}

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
