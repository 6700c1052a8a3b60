#include "imaging/codecs/png_convert.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PNG_CONVERT_SSSE3 1
#endif

namespace {

inline void set_clear(uint64_t* clear, size_t i, uint64_t bits, unsigned n)
{
    // n bits starting at bit i, which may cross into the next word.
    unsigned at = unsigned(i & 63);
    clear[i >> 6] |= bits << at;
    if (at + n > 64)
        clear[(i >> 6) + 1] |= bits >> (64 - at);
}

void rgb_scalar(const uint8_t* s, uint8_t* o, uint32_t from, uint32_t count)
{
    for (uint32_t k = from; k < count; ++k) {
        o[3 * size_t(k)] = s[3 * size_t(k) + 2];
        o[3 * size_t(k) + 1] = s[3 * size_t(k) + 1];
        o[3 * size_t(k) + 2] = s[3 * size_t(k)];
    }
}

// The bits of red, green and blue that RGB565 keeps, in a pixel read as a little-endian
// 32-bit word (red in the low byte).
constexpr uint32_t RGB565_BITS = 0x00F8FCF8;

uint32_t masked(BgrTriple c)
{
    return (uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16) & RGB565_BITS;
}

bool rgba_scalar(const uint8_t* s, uint8_t* o, uint32_t from, uint32_t count, int threshold,
                 uint64_t* clear, size_t first, uint32_t watch)
{
    bool seen = false;
    for (uint32_t k = from; k < count; ++k) {
        const uint8_t* p = s + 4 * size_t(k);
        uint8_t* q = o + 3 * size_t(k);
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        set_clear(clear, first + k, uint64_t(p[3] < threshold), 1);
        seen = seen || ((uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) &
                        RGB565_BITS) == watch;
    }
    return seen;
}

#if PNG_CONVERT_SSSE3

bool have_ssse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Four pixels a step: a 16-byte load and a 16-byte store whose last four bytes the next step
// overwrites; the last pixels, where a whole load or store would pass the row, one by one.
__attribute__((target("ssse3"))) void rgb_ssse3(const uint8_t* s, uint8_t* o, uint32_t count)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
    uint32_t k = 0;
    for (; k + 6 <= count; k += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * size_t(k)), _mm_shuffle_epi8(v, order));
    }
    rgb_scalar(s, o, k, count);
}

__attribute__((target("ssse3"))) bool rgba_ssse3(const uint8_t* s, uint8_t* o, uint32_t count,
                                                 int threshold, uint64_t* clear, size_t first,
                                                 uint32_t watch)
{
    const __m128i bits565 = _mm_set1_epi32(int(RGB565_BITS));
    const __m128i watched = _mm_set1_epi32(int(watch));
    __m128i seen = _mm_setzero_si128();
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m128i alphas =
        _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i flip = _mm_set1_epi8(char(0x80));
    // Unsigned a < threshold as a signed compare of both with the top bit flipped; a
    // threshold of 256 or more makes every pixel clear, one of 0 none.
    const bool all = threshold > 255, none = threshold <= 0;
    const __m128i limit = _mm_set1_epi8(char((all || none ? 0 : threshold) ^ 0x80));
    uint32_t k = 0;
    for (; k + 6 <= count; k += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * size_t(k)), _mm_shuffle_epi8(v, order));
        __m128i a = _mm_xor_si128(_mm_shuffle_epi8(v, alphas), flip);
        unsigned bits = all    ? 0xF
                        : none ? 0
                               : unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(a, limit))) & 0xF;
        if (bits)
            set_clear(clear, first + k, bits, 4);
        seen = _mm_or_si128(seen, _mm_cmpeq_epi32(_mm_and_si128(v, bits565), watched));
    }
    bool tail = rgba_scalar(s, o, k, count, threshold, clear, first, watch);
    return tail || _mm_movemask_epi8(seen) != 0;
}

#endif

}  // namespace

void png_rgb8_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count)
{
#if PNG_CONVERT_SSSE3
    if (have_ssse3()) {
        rgb_ssse3(samples, out, count);
        return;
    }
#endif
    rgb_scalar(samples, out, 0, count);
}

bool png_rgba8_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count, int threshold,
                      uint64_t* clear, size_t first, BgrTriple watch)
{
#if PNG_CONVERT_SSSE3
    if (have_ssse3())
        return rgba_ssse3(samples, out, count, threshold, clear, first, masked(watch));
#endif
    return rgba_scalar(samples, out, 0, count, threshold, clear, first, masked(watch));
}
