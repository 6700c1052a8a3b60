/*
 * Converts between short byte runs and the two 32-bit message parameters, and between small
 * integers and little-endian bytes. Outputs are cleared before the count is checked, so a refused
 * count leaves zeros instead of old values.
 */
#include "applink/pipe_pack.h"

#include <algorithm>

void pipe_pack_bytes(std::span<const uint8_t> b, uint32_t& wparam, uint32_t& lparam)
{
    wparam = lparam = 0;
    size_t n = b.size();
    if (n == 0 || n > 6)
        return;
    // Missing positions read as 0: the bytes 11 22 33 (hex) give wparam 0x3311 and lparam 0x22.
    auto at = [&](size_t i) -> uint32_t { return i < n ? b[i] : 0; };
    wparam = at(0) | at(2) << 8;
    lparam = at(1) | at(3) << 8 | at(4) << 16 | at(5) << 24;
}

void pipe_pack_bytes8(std::span<const uint8_t> b, uint32_t& wparam, uint32_t& lparam)
{
    wparam = lparam = 0;
    size_t n = b.size();
    if (n == 0 || n > 8)
        return;
    auto at = [&](size_t i) -> uint32_t { return i < n ? b[i] : 0; };
    wparam = at(0) | at(2) << 8 | at(6) << 16 | at(7) << 24;
    lparam = at(1) | at(3) << 8 | at(4) << 16 | at(5) << 24;
}

size_t pipe_unpack_bytes8(PipeUnpacked8& out, uint32_t n, uint32_t wparam, uint32_t lparam)
{
    out.fill(0);
    // Masking lets a whole message number serve as the count: 1030 is 0x406, whose low byte is 6.
    n &= 0xFF;
    if (n < 1 || n > 8)
        return 0;
    // Listed in order b0 to b7, this table must stay the exact inverse of the shifts in
    // pipe_pack_bytes8.
    const uint8_t all[8] = {uint8_t(wparam),       uint8_t(lparam),       uint8_t(wparam >> 8),
                            uint8_t(lparam >> 8),  uint8_t(lparam >> 16), uint8_t(lparam >> 24),
                            uint8_t(wparam >> 16), uint8_t(wparam >> 24)};
    for (uint32_t i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

size_t pipe_unpack_bytes(PipeUnpacked& out, uint32_t n, uint32_t wparam, uint32_t lparam)
{
    out.fill(0);
    n &= 0xFF;
    if (n < 1 || n > 6)
        return 0;
    // The six-byte form has its bytes where the eight-byte form has its first six.
    PipeUnpacked8 all;
    pipe_unpack_bytes8(all, n, wparam, lparam);
    std::copy_n(all.begin(), n, out.begin());
    return n;
}

int32_t pipe_bytes_to_int(std::span<const uint8_t> bytes, uint32_t n)
{
    n &= 0xFF;
    if (n < 1 || n > 4 || bytes.size() < n)
        return 0;
    // There is no sign extension: a single FF gives 255, while four of them give -1.
    uint32_t v = 0;
    for (uint32_t i = 0; i < n; ++i)
        v |= uint32_t(bytes[i]) << (8 * i);
    return int32_t(v);
}

size_t pipe_int_to_bytes(std::array<uint8_t, 5>& out, uint32_t n, int32_t value)
{
    out.fill(0);
    // Here n is not masked, so a full message number such as 0x401 is refused.
    if (n < 1 || n > 4)
        return 0;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = uint8_t(uint32_t(value) >> (8 * i));
    return n;
}
