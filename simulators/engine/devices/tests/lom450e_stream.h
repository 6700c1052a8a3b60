// Parameters of LOM450-E command streams in tests: points and rectangles of 16-bit words (low
// byte first), and bytes appended to them.
#pragma once

#include "sim_harness.h"

inline Bytes pt(int x, int y)
{
    return Bytes{uint8_t(x), uint8_t(x >> 8), uint8_t(y), uint8_t(y >> 8)};
}

inline Bytes rect(int x1, int y1, int x2, int y2)
{
    return cat({pt(x1, y1), pt(x2, y2)});
}

inline Bytes with(const Bytes& a, std::initializer_list<uint8_t> b)
{
    Bytes r = a;
    r.insert(r.end(), b);
    return r;
}
