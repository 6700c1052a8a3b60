// Undoing the row filters, against the filters written out as plainly as possible: every
// filter, every pixel size, rows of many lengths (also rows that are not whole pixels), and
// random data so that every branch of the Paeth predictor is taken; each with every code
// (the fastest this processor runs, the SSE2 baseline and plain C++).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "imaging/codecs/png_filter.h"

namespace {

using Bytes = std::vector<uint8_t>;

void reference(const Bytes& prev, Bytes& x, size_t p, int filter)
{
    for (size_t i = 0; i < x.size(); ++i) {
        int a = i >= p ? x[i - p] : 0, b = prev[i], c = i >= p ? prev[i - p] : 0;
        int add = 0;
        switch (filter) {
        case 1: add = a; break;
        case 2: add = b; break;
        case 3: add = (a + b) / 2; break;
        case 4: {
            int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
            add = (pa <= pb && pa <= pc) ? a : (pc < pb ? c : b);
            break;
        }
        default: break;
        }
        x[i] = uint8_t(x[i] + add);
    }
}

}  // namespace

TEST(PngFilter, EveryFilterAndPixelSizeMatchesThePlainRule)
{
    std::mt19937 rng(5);
    for (int p : {1, 2, 3, 4, 6, 8})
        for (size_t length : {size_t(0), size_t(1), size_t(p), size_t(3 * p), size_t(3 * p + 1),
                              size_t(40 * p), size_t(257)})
            for (int filter = 0; filter <= 5; ++filter)
                for (int round = 0; round < 8; ++round) {
                    // Small values in some rounds, so that ties between the predictors occur.
                    unsigned mask = round < 4 ? 0xFF : 0x03;
                    Bytes prev(length), row(length);
                    for (auto& v : prev)
                        v = uint8_t(rng() & mask);
                    for (auto& v : row)
                        v = uint8_t(rng() & mask);
                    Bytes want = row;
                    reference(prev, want, size_t(p), filter);
                    // The fastest code of this machine, the baseline every x86-64 processor
                    // runs, and plain C++.
                    for (PngFilterCode code :
                         {PngFilterCode::Fastest, PngFilterCode::Baseline, PngFilterCode::Plain}) {
                        Bytes got = row;
                        png_unfilter_row_with(code, prev.data(), got.data(), length, p, filter);
                        ASSERT_EQ(got, want) << "p " << p << " length " << length << " filter "
                                             << filter << " code " << int(code);
                    }
                }
}

TEST(PngFilter, PaethRowPairsMatchOneRowAfterTheOther)
{
    // Two Paeth rows undone together by the fastest code, where it can, against the plain
    // rule applied to one row, then the next.
    std::mt19937 rng(9);
    for (int p : {1, 3, 4, 8})
        for (size_t pixels : {size_t(1), size_t(2), size_t(3), size_t(17), size_t(64)})
            for (int round = 0; round < 8; ++round) {
                const size_t length = pixels * size_t(p);
                const unsigned mask = round < 4 ? 0xFF : 0x03;
                Bytes prev(length), one(length), two(length);
                for (Bytes* b : {&prev, &one, &two})
                    for (auto& v : *b)
                        v = uint8_t(rng() & mask);
                Bytes want1 = one, want2 = two;
                reference(prev, want1, size_t(p), 4);
                reference(want1, want2, size_t(p), 4);
                const bool done = png_unfilter_paeth_pair(PngFilterCode::Fastest, prev.data(),
                                                          one.data(), two.data(), length, p);
                if (!done) {
                    // Nothing is changed when the pair cannot be done here.
                    Bytes again = one;
                    EXPECT_FALSE(png_unfilter_paeth_pair(PngFilterCode::Baseline, prev.data(),
                                                         again.data(), two.data(), length, p));
                    EXPECT_EQ(again, one);
                    continue;
                }
                ASSERT_EQ(one, want1) << "p " << p << " pixels " << pixels;
                ASSERT_EQ(two, want2) << "p " << p << " pixels " << pixels;
            }
}

TEST(PngFilter, VectorCodeMatchesPlainCodeOnEveryWidthAndTail)
{
    // The vector code works on blocks of 15 or 16 bytes and on whole pixels, with the bytes
    // that do not fill a block done one by one: rows of 1 to 33 pixels, each also with 1 to
    // p - 1 bytes behind its last whole pixel, cover every way a row can end against a block.
    // Each row is undone in a larger buffer so that a write past its end shows.
    std::mt19937 rng(21);
    constexpr size_t GUARD = 32;
    for (int p : {1, 2, 3, 4, 6, 8})
        for (size_t pixels = 1; pixels <= 33; ++pixels)
            for (size_t tail = 0; tail < size_t(p); ++tail)
                for (int filter = 0; filter <= 4; ++filter) {
                    const size_t length = pixels * size_t(p) + tail;
                    Bytes prev(length), row(length + GUARD);
                    for (auto& v : prev)
                        v = uint8_t(rng());
                    for (auto& v : row)
                        v = uint8_t(rng() & (pixels % 2 ? 0xFF : 0x07));
                    Bytes plain = row;
                    png_unfilter_row_with(PngFilterCode::Plain, prev.data(), plain.data(), length,
                                          p, filter);
                    for (PngFilterCode code : {PngFilterCode::Fastest, PngFilterCode::Baseline}) {
                        Bytes got = row;
                        png_unfilter_row_with(code, prev.data(), got.data(), length, p, filter);
                        ASSERT_EQ(got, plain)
                            << "p " << p << " pixels " << pixels << " tail " << tail << " filter "
                            << filter << " code " << int(code);
                    }
                }
}
