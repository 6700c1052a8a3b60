// The row conversions of the PNG reader against a pixel-by-pixel rule: every row length up to
// a few steps of the wide loops, thresholds at and beyond the ends of the byte range, clear
// bits that start anywhere in a word, and nothing written behind the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "imaging/codecs/png_convert.h"

namespace {
using Bytes = std::vector<uint8_t>;
constexpr uint8_t GUARD = 0xA5;
}  // namespace

TEST(PngConvert, ColourRowsMatchThePixelRule)
{
    std::mt19937 rng(3);
    for (uint32_t count = 0; count <= 40; ++count) {
        Bytes rgb(3 * count), rgba(4 * count);
        for (auto& v : rgb)
            v = uint8_t(rng());
        for (auto& v : rgba)
            v = uint8_t(rng());

        Bytes out(3 * count + 16, GUARD), want(3 * count + 16, GUARD);
        png_rgb8_to_bgr(rgb.data(), out.data(), count);
        for (uint32_t k = 0; k < count; ++k)
            for (int c = 0; c < 3; ++c)
                want[3 * k + c] = rgb[3 * k + 2 - c];
        ASSERT_EQ(out, want) << "rgb " << count;

        // The watched colour is one of the row's pixels (with its low bits changed), or none.
        BgrTriple watch{1, 2, 3};
        if (count > 0 && count % 3 != 0) {
            const uint8_t* p = &rgba[4 * (rng() % count)];
            watch = BgrTriple{uint8_t(p[2] ^ 7), uint8_t(p[1] ^ 3), uint8_t(p[0] ^ 7)};
        }
        bool want_seen = false;
        for (uint32_t k = 0; k < count; ++k)
            want_seen =
                want_seen || ((rgba[4 * k] ^ watch.r) < 8 && (rgba[4 * k + 1] ^ watch.g) < 4 &&
                              (rgba[4 * k + 2] ^ watch.b) < 8);
        for (int threshold : {-1, 0, 1, 128, 255, 256})
            for (size_t first : {size_t(0), size_t(3), size_t(61), size_t(64)}) {
                Bytes o(3 * count + 16, GUARD), w(3 * count + 16, GUARD);
                std::vector<uint64_t> clear(4, 0), want_clear(4, 0);
                bool seen = png_rgba8_to_bgr(rgba.data(), o.data(), count, threshold, clear.data(),
                                             first, watch);
                for (uint32_t k = 0; k < count; ++k) {
                    for (int c = 0; c < 3; ++c)
                        w[3 * k + c] = rgba[4 * k + 2 - c];
                    if (rgba[4 * k + 3] < threshold)
                        want_clear[(first + k) / 64] |= uint64_t(1) << ((first + k) % 64);
                }
                ASSERT_EQ(o, w) << "rgba " << count;
                ASSERT_EQ(clear, want_clear)
                    << "rgba " << count << " threshold " << threshold << " first " << first;
                ASSERT_EQ(seen, want_seen) << "rgba " << count;
            }
    }
}

TEST(PngConvert, LargestIndexMatchesTheByteRule)
{
    // Row lengths around the 16-byte steps; the largest index anywhere in the row, in the
    // high or the low nibble at 4 bits.
    std::mt19937 rng(8);
    for (int bpp : {4, 8})
        for (size_t bytes = 0; bytes <= 40; ++bytes)
            for (int round = 0; round < 6; ++round) {
                Bytes row(bytes);
                for (auto& v : row)
                    v = uint8_t(rng() & (round < 3 ? 0x33 : 0xFF));
                if (bytes > 0 && round % 3 == 1)
                    row[rng() % bytes] |= bpp == 4 ? 0xE0 : 0xF0;
                unsigned want = 0;
                for (uint8_t v : row)
                    want = std::max(want, bpp == 4 ? std::max(v >> 4, v & 15) : unsigned(v));
                EXPECT_EQ(png_largest_index(row.data(), bytes, bpp), want)
                    << "bpp " << bpp << " bytes " << bytes;
            }
}

TEST(PngConvert, GreyAlphaRowsMatchThePixelRule)
{
    // Grey levels are spread to blue, green and red; a grey level matches the watched colour
    // only when it does at RGB565 precision in all three, which a colour that is not grey
    // never allows.
    std::mt19937 rng(4);
    for (uint32_t count = 0; count <= 40; ++count) {
        Bytes ga(2 * count);
        for (auto& v : ga)
            v = uint8_t(rng());
        std::vector<BgrTriple> watches = {{9, 200, 77}};
        if (count > 0) {
            const uint8_t g = ga[2 * (rng() % count)];
            watches.push_back({uint8_t(g ^ 7), uint8_t(g ^ 3), uint8_t(g ^ 7)});  // matches
            watches.push_back({uint8_t(g ^ 8), g, g});  // red off by one RGB565 step
        }
        for (BgrTriple watch : watches)
            for (int threshold : {-1, 0, 1, 128, 255, 256})
                for (size_t first : {size_t(0), size_t(5), size_t(64)}) {
                    Bytes o(3 * count + 16, GUARD), w(3 * count + 16, GUARD);
                    std::vector<uint64_t> clear(4, 0), want_clear(4, 0);
                    bool want_seen = false;
                    for (uint32_t k = 0; k < count; ++k) {
                        const uint8_t g = ga[2 * k];
                        w[3 * k] = w[3 * k + 1] = w[3 * k + 2] = g;
                        if (ga[2 * k + 1] < threshold)
                            want_clear[(first + k) / 64] |= uint64_t(1) << ((first + k) % 64);
                        want_seen = want_seen || rgb565_pack(g, g, g) == rgb565_pack(watch);
                    }
                    bool seen = png_ga8_to_bgr(ga.data(), o.data(), count, threshold, clear.data(),
                                               first, watch);
                    ASSERT_EQ(o, w) << "count " << count;
                    ASSERT_EQ(clear, want_clear)
                        << "count " << count << " threshold " << threshold << " first " << first;
                    ASSERT_EQ(seen, want_seen) << "count " << count;
                }
    }
}

TEST(PngConvert, SixteenBitRowsKeepTheHighBytes)
{
    // Colour pixels and single samples of 16 bits, high byte first, at every row length
    // around the vector steps; nothing is written behind the row.
    std::mt19937 rng(16);
    for (uint32_t count = 0; count <= 40; ++count) {
        Bytes rgb(6 * count), grey(2 * count);
        for (auto& v : rgb)
            v = uint8_t(rng());
        for (auto& v : grey)
            v = uint8_t(rng());
        Bytes o(3 * count + 16, GUARD), w(3 * count + 16, GUARD);
        png_rgb16_to_bgr(rgb.data(), o.data(), count);
        for (uint32_t k = 0; k < count; ++k)
            for (int c = 0; c < 3; ++c)
                w[3 * k + c] = rgb[6 * k + 4 - 2 * c];
        ASSERT_EQ(o, w) << "rgb " << count;
        Bytes og(count + 16, GUARD), wg(count + 16, GUARD);
        png_high_bytes(grey.data(), og.data(), count);
        for (uint32_t k = 0; k < count; ++k)
            wg[k] = grey[2 * k];
        ASSERT_EQ(og, wg) << "grey " << count;
    }
}
