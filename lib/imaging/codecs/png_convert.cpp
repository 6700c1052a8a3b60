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

bool ga_scalar(const uint8_t* s, uint8_t* o, uint32_t from, uint32_t count, int threshold,
               uint64_t* clear, size_t first, uint32_t watch)
{
    bool seen = false;
    for (uint32_t k = from; k < count; ++k) {
        const uint8_t g = s[2 * size_t(k)];
        uint8_t* q = o + 3 * size_t(k);
        q[0] = q[1] = q[2] = g;
        set_clear(clear, first + k, uint64_t(s[2 * size_t(k) + 1] < threshold), 1);
        seen = seen || (uint32_t(g) * 0x010101u & RGB565_BITS) == watch;
    }
    return seen;
}

void rgb16_scalar(const uint8_t* s, uint8_t* o, uint32_t from, uint32_t count)
{
    for (uint32_t k = from; k < count; ++k) {
        o[3 * size_t(k)] = s[6 * size_t(k) + 4];
        o[3 * size_t(k) + 1] = s[6 * size_t(k) + 2];
        o[3 * size_t(k) + 2] = s[6 * size_t(k)];
    }
}

#if PNG_CONVERT_SSSE3

bool have_ssse3()
{
    static const bool yes = __builtin_cpu_supports("ssse3");
    return yes;
}

// Stores the 12 bytes of four pixels.
inline void store12(uint8_t* o, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), v);
    uint32_t last = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(v, 8)));
    std::memcpy(o + 8, &last, 4);
}

// The alpha threshold and where the clear bits go, for the steps below.
struct AlphaCut {
    __m128i flip, limit;
    bool all, none;
    uint64_t* clear;
    size_t first;
};

AlphaCut alpha_cut(int threshold, uint64_t* clear, size_t first)
{
    AlphaCut c;
    // Unsigned a < threshold as a signed compare of both with the top bit flipped; a
    // threshold of 256 or more makes every pixel clear, one of 0 none.
    c.flip = _mm_set1_epi8(char(0x80));
    c.all = threshold > 255;
    c.none = threshold <= 0;
    c.limit = _mm_set1_epi8(char((c.all || c.none ? 0 : threshold) ^ 0x80));
    c.clear = clear;
    c.first = first;
    return c;
}

// Sets the clear bits of the N pixels from k whose alphas are the low bytes of `alphas`.
template <unsigned N> inline void alpha_mark(const AlphaCut& c, __m128i alphas, uint32_t k)
{
    constexpr unsigned ALL = (1u << N) - 1;
    const __m128i a = _mm_xor_si128(alphas, c.flip);
    unsigned bits = c.all    ? ALL
                    : c.none ? 0
                             : unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(a, c.limit))) & ALL;
    if (bits)
        set_clear(c.clear, c.first + k, bits, N);
}

// Four pixels from `at` (at least 2): their 12 bytes read as the end of a 16-byte load, which
// thus stays inside the row.
__attribute__((target("ssse3"))) inline void rgb_four(const uint8_t* s, uint8_t* o, uint32_t at,
                                                      __m128i order)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(at) - 4));
    store12(o + 3 * size_t(at), _mm_shuffle_epi8(_mm_srli_si128(v, 4), order));
}

// Four pixels a step: a 16-byte load and a 16-byte store whose last four bytes the next step
// overwrites. Where a whole store would pass the row's end, four pixels with a store of 12
// bytes, the last four again over pixels already done (which come out the same); rows of
// fewer than six pixels one by one.
__attribute__((target("ssse3"))) void rgb_ssse3(const uint8_t* s, uint8_t* o, uint32_t count)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, -1, -1, -1, -1);
    if (count < 6) {
        rgb_scalar(s, o, 0, count);
        return;
    }
    uint32_t k = 0;
    for (; k + 6 <= count; k += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 3 * size_t(k)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * size_t(k)), _mm_shuffle_epi8(v, order));
    }
    if (count - k > 4)
        rgb_four(s, o, k, order);
    rgb_four(s, o, count - 4, order);
}

// Four pixels a step: two 16-byte loads of two pixels each, the high bytes of both put
// together into 12 bytes; the last pixels, where the second load would pass the row, one by
// one.
__attribute__((target("ssse3"))) void rgb16_ssse3(const uint8_t* s, uint8_t* o, uint32_t count)
{
    const __m128i first = _mm_setr_epi8(4, 2, 0, 10, 8, 6, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i second = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, 4, 2, 0, 10, 8, 6, -1, -1, -1, -1);
    uint32_t k = 0;
    for (; k + 5 <= count; k += 4) {
        const uint8_t* p = s + 6 * size_t(k);
        const __m128i one = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
        store12(o + 3 * size_t(k),
                _mm_or_si128(_mm_shuffle_epi8(one, first), _mm_shuffle_epi8(two, second)));
    }
    rgb16_scalar(s, o, k, count);
}

// What a step of the RGBA conversion needs besides the pixels.
struct RgbaStep {
    __m128i order, alphas, bits565, watched;
    AlphaCut cut;
};

// Four RGBA pixels from k; Last: with a store of 12 bytes, which does not pass the row.
template <bool Last>
__attribute__((target("ssse3"))) inline void rgba_four(const uint8_t* s, uint8_t* o, uint32_t k,
                                                       const RgbaStep& c, __m128i& seen)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * size_t(k)));
    const __m128i bgr = _mm_shuffle_epi8(v, c.order);
    if constexpr (Last)
        store12(o + 3 * size_t(k), bgr);
    else
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 3 * size_t(k)), bgr);
    alpha_mark<4>(c.cut, _mm_shuffle_epi8(v, c.alphas), k);
    seen = _mm_or_si128(seen, _mm_cmpeq_epi32(_mm_and_si128(v, c.bits565), c.watched));
}

// Four pixels a step as for RGB; the last four of a row that is not a multiple of four again
// over pixels already done, which come out the same (their clear bits too); rows of fewer
// than four pixels one by one.
__attribute__((target("ssse3"))) bool rgba_ssse3(const uint8_t* s, uint8_t* o, uint32_t count,
                                                 int threshold, uint64_t* clear, size_t first,
                                                 uint32_t watch)
{
    if (count < 4)
        return rgba_scalar(s, o, 0, count, threshold, clear, first, watch);
    RgbaStep c;
    c.bits565 = _mm_set1_epi32(int(RGB565_BITS));
    c.watched = _mm_set1_epi32(int(watch));
    c.order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    c.alphas = _mm_setr_epi8(3, 7, 11, 15, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    c.cut = alpha_cut(threshold, clear, first);
    __m128i seen = _mm_setzero_si128();
    uint32_t k = 0;
    for (; k + 6 <= count; k += 4)
        rgba_four<false>(s, o, k, c, seen);
    if (count - k > 4)
        rgba_four<true>(s, o, k, c, seen);
    if (k < count)
        rgba_four<true>(s, o, count - 4, c, seen);
    return _mm_movemask_epi8(seen) != 0;
}

// Eight grey-alpha pixels from k: 16 bytes in, 24 out; whether a grey level matches the
// watched colour is whether its bits that RGB565 keeps of green are `level` (the watched
// colour's red and blue agreeing with them, else no grey matches: `never`).
struct GaStep {
    __m128i spread1, spread2, alphas, keep, level;
    bool never;
    AlphaCut cut;
};

__attribute__((target("ssse3"))) inline void ga_eight(const uint8_t* s, uint8_t* o, uint32_t k,
                                                      const GaStep& c, __m128i& seen)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * size_t(k)));
    uint8_t* q = o + 3 * size_t(k);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(q), _mm_shuffle_epi8(v, c.spread1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 16), _mm_shuffle_epi8(v, c.spread2));
    alpha_mark<8>(c.cut, _mm_shuffle_epi8(v, c.alphas), k);
    // The grey levels sit in the even bytes; the alphas in the odd ones never match (level
    // has its odd bytes at 1, which keep's zero odd bytes can never give).
    seen = _mm_or_si128(seen, _mm_cmpeq_epi8(_mm_and_si128(v, c.keep), c.level));
}

// Eight pixels a step, the last eight of a row that is not a multiple of eight again over
// pixels already done (which come out the same); rows of fewer than eight pixels one by one.
__attribute__((target("ssse3"))) bool ga_ssse3(const uint8_t* s, uint8_t* o, uint32_t count,
                                               int threshold, uint64_t* clear, size_t first,
                                               uint32_t watch)
{
    if (count < 8)
        return ga_scalar(s, o, 0, count, threshold, clear, first, watch);
    GaStep c;
    c.spread1 = _mm_setr_epi8(0, 0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6, 8, 8, 8, 10);
    c.spread2 = _mm_setr_epi8(10, 10, 12, 12, 12, 14, 14, 14, -1, -1, -1, -1, -1, -1, -1, -1);
    c.alphas = _mm_setr_epi8(1, 3, 5, 7, 9, 11, 13, 15, -1, -1, -1, -1, -1, -1, -1, -1);
    c.cut = alpha_cut(threshold, clear, first);
    const unsigned red = watch & 0xF8, green = (watch >> 8) & 0xFC, blue = (watch >> 16) & 0xF8;
    c.never = red != blue || (green & 0xF8) != red;
    c.keep = _mm_set1_epi16(0x00FC);
    c.level = _mm_set1_epi16(short(0x0100 | green));
    __m128i seen = _mm_setzero_si128();
    uint32_t k = 0;
    for (; k + 8 <= count; k += 8)
        ga_eight(s, o, k, c, seen);
    if (k < count)
        ga_eight(s, o, count - 8, c, seen);
    return !c.never && _mm_movemask_epi8(seen) != 0;
}

#endif

}  // namespace

bool png_ga8_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count, int threshold,
                    uint64_t* clear, size_t first, BgrTriple watch)
{
#if PNG_CONVERT_SSSE3
    if (have_ssse3())
        return ga_ssse3(samples, out, count, threshold, clear, first, masked(watch));
#endif
    return ga_scalar(samples, out, 0, count, threshold, clear, first, masked(watch));
}

void png_rgb16_to_bgr(const uint8_t* samples, uint8_t* out, uint32_t count)
{
#if PNG_CONVERT_SSSE3
    if (have_ssse3()) {
        rgb16_ssse3(samples, out, count);
        return;
    }
#endif
    rgb16_scalar(samples, out, 0, count);
}

void png_high_bytes(const uint8_t* samples, uint8_t* out, uint32_t count)
{
    uint32_t k = 0;
#if defined(__SSE2__)
    // Sixteen samples a step: the high bytes come first, in the low half of each 16-bit lane.
    const __m128i low = _mm_set1_epi16(0x00FF);
    for (; k + 16 <= count; k += 16) {
        const uint8_t* p = samples + 2 * size_t(k);
        const __m128i one = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k),
                         _mm_packus_epi16(_mm_and_si128(one, low), _mm_and_si128(two, low)));
    }
#endif
    for (; k < count; ++k)
        out[k] = samples[2 * size_t(k)];
}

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

unsigned png_largest_index(const uint8_t* row, size_t bytes, int bpp)
{
    // The 4-bit indices of a byte are its high and low nibble: the largest of those.
    size_t i = 0;
    unsigned top = 0;
#if defined(__SSE2__)
    __m128i most = _mm_setzero_si128();
    const __m128i low4 = _mm_set1_epi8(0x0F);
    for (; i + 16 <= bytes; i += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        if (bpp == 4)
            v = _mm_max_epu8(_mm_and_si128(v, low4), _mm_and_si128(_mm_srli_epi16(v, 4), low4));
        most = _mm_max_epu8(most, v);
    }
    alignas(16) uint8_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), most);
    for (uint8_t v : lanes)
        top = v > top ? v : top;
#endif
    for (; i < bytes; ++i) {
        unsigned v =
            bpp == 4 ? (row[i] >> 4 > (row[i] & 15u) ? row[i] >> 4 : row[i] & 15u) : row[i];
        top = v > top ? v : top;
    }
    return top;
}
