#include "imaging/png_filter.h"

#include <cstdlib>

namespace {

// The Paeth predictor: a, b, c = left, above, upper left.
inline uint8_t paeth(int a, int b, int c)
{
    int pa = std::abs(b - c);
    int pb = std::abs(a - c);
    int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return pc < pb ? uint8_t(c) : uint8_t(b);
}

// The loops with the pixel size known at compile time, so the compiler can keep the left
// pixel in registers; P = 0 takes the size at run time.
template <int P>
void unfilter(const uint8_t* prev, uint8_t* row, size_t length, int p_run, int filter)
{
    const size_t p = P ? size_t(P) : size_t(p_run);
    size_t first = p < length ? p : length;
    switch (filter) {
    case PNG_FILTER_SUB:
        for (size_t i = p; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - p]);
        break;
    case PNG_FILTER_UP:
        for (size_t i = 0; i < length; ++i)
            row[i] = uint8_t(row[i] + prev[i]);
        break;
    case PNG_FILTER_AVERAGE:
        for (size_t i = 0; i < first; ++i)
            row[i] = uint8_t(row[i] + (prev[i] >> 1));
        for (size_t i = p; i < length; ++i)
            row[i] = uint8_t(row[i] + ((unsigned(row[i - p]) + prev[i]) >> 1));
        break;
    case PNG_FILTER_PAETH:
        for (size_t i = 0; i < first; ++i)
            row[i] = uint8_t(row[i] + prev[i]);
        for (size_t i = p; i < length; ++i)
            row[i] = uint8_t(row[i] + paeth(row[i - p], prev[i], prev[i - p]));
        break;
    default: // None, and any value above 4
        break;
    }
}

} // namespace

void png_unfilter_row(const uint8_t* prev, uint8_t* row, size_t length, int p, int filter)
{
    switch (p) {
    case 1: unfilter<1>(prev, row, length, p, filter); break;
    case 2: unfilter<2>(prev, row, length, p, filter); break;
    case 3: unfilter<3>(prev, row, length, p, filter); break;
    case 4: unfilter<4>(prev, row, length, p, filter); break;
    case 6: unfilter<6>(prev, row, length, p, filter); break;
    case 8: unfilter<8>(prev, row, length, p, filter); break;
    default: unfilter<0>(prev, row, length, p, filter); break;
    }
}
