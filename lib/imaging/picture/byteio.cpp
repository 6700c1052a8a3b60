/*
 * Reads and writes little-endian integers through a moving cursor, both taking the byte count from
 * one helper so that they stay in step.
 */
#include "imaging/picture/byteio.h"

namespace {

// The bytes read_le and write_le take for n.
int bytes_for(int n)
{
    if (n <= 1)
        return 1;
    if (n == 2)
        return 2;
    if (n == 4)
        return 4;
    return 3;
}

}  // namespace

uint32_t read_le(const uint8_t*& cursor, int n)
{
    const int count = bytes_for(n);
    uint32_t value = 0;
    // The bytes 34 12 (hex) with n of 2 give 0x1234.
    for (int i = 0; i < count; ++i)
        value |= uint32_t(cursor[i]) << (8 * i);
    cursor += count;
    return value;
}

void write_le(uint8_t*& cursor, uint32_t value, int n)
{
    const int count = bytes_for(n);
    for (int i = 0; i < count; ++i)
        cursor[i] = uint8_t(value >> (8 * i));
    cursor += count;
}
