#include "imaging/codecs/png_filter.h"

#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <smmintrin.h>
#include <tmmintrin.h>
#define DMS_PNG_SSE41 1
#endif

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
    default:  // None, and any value above 4
        break;
    }
}

#if defined(__SSE2__)

// The Up filter, 16 bytes a step.
void up_sse2(const uint8_t* prev, uint8_t* row, size_t length)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
    }
    for (; i < length; ++i)
        row[i] = uint8_t(row[i] + prev[i]);
}

// The Sub filter as running sums over 16 bytes at a time: the left pixel of the block's
// first pixel (the last one of the block before) is added to it, then each byte takes the
// sum of the bytes P, 2P, 4P, ... before it within the block. Pixels of 3 bytes go 15 bytes a
// step, whose 16th byte is put back as it was.
template <int P> void sub_sse2(uint8_t* row, size_t length)
{
    static_assert(P == 1 || P == 2 || P == 3 || P == 4 || P == 8);
    constexpr size_t STEP = P == 3 ? 15 : 16;
    const __m128i first15 = _mm_srli_si128(_mm_set1_epi8(-1), 1);
    const __m128i first3 = _mm_srli_si128(_mm_set1_epi8(-1), 13);
    __m128i left = _mm_setzero_si128();  // the block's left pixel, in the low bytes
    size_t i = 0;
    for (; i + 16 <= length; i += STEP) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        __m128i v = _mm_add_epi8(x, left);
        v = _mm_add_epi8(v, _mm_slli_si128(v, P));
        v = _mm_add_epi8(v, _mm_slli_si128(v, 2 * P));
        if constexpr (4 * P < 16)
            v = _mm_add_epi8(v, _mm_slli_si128(v, 4 * P));
        if constexpr (8 * P < 16)
            v = _mm_add_epi8(v, _mm_slli_si128(v, 8 * P));
        if constexpr (P == 3) {
            v = _mm_or_si128(_mm_and_si128(v, first15), _mm_andnot_si128(first15, x));
            left = _mm_and_si128(_mm_srli_si128(v, 12), first3);
        } else {
            left = _mm_srli_si128(v, 16 - P);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
    }
    for (i = i < size_t(P) ? size_t(P) : i; i < length; ++i)
        row[i] = uint8_t(row[i] + row[i - P]);
}

// The Up and Sub filters by whole blocks; false for other filters and pixel sizes.
bool unfilter_blocks(const uint8_t* prev, uint8_t* row, size_t length, int p, int filter)
{
    if (filter == PNG_FILTER_UP) {
        up_sse2(prev, row, length);
        return true;
    }
    if (filter != PNG_FILTER_SUB)
        return false;
    switch (p) {
    case 1: sub_sse2<1>(row, length); return true;
    case 2: sub_sse2<2>(row, length); return true;
    case 3: sub_sse2<3>(row, length); return true;
    case 4: sub_sse2<4>(row, length); return true;
    case 8: sub_sse2<8>(row, length); return true;
    default: return false;
    }
}

// Pixels of 3, 4, 6 or 8 bytes, one pixel per step with every byte in a 16-bit lane: the
// left pixel stays in a register, which is what the scalar loops cannot do across bytes.
// Loads a pixel into the low lanes. Pixels of 3 and 6 bytes are read as 4 and 8 bytes (the
// extra byte is the next pixel's and is never used), except the last one of a row (Last),
// which has no byte behind it.
template <int P, bool Last> inline __m128i load_pixel(const uint8_t* p)
{
    __m128i v;
    if constexpr (P == 4 || (P == 3 && !Last)) {
        uint32_t w;
        std::memcpy(&w, p, 4);
        v = _mm_cvtsi32_si128(int(w));
    } else if constexpr (P == 3) {
        v = _mm_cvtsi32_si128(int(p[0] | p[1] << 8 | p[2] << 16));
    } else if constexpr (P == 8 || (P == 6 && !Last)) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        v = _mm_cvtsi64_si128(int64_t(w));
    } else {
        uint32_t lo;
        uint16_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 2);
        v = _mm_cvtsi64_si128(int64_t(uint64_t(lo) | uint64_t(hi) << 32));
    }
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

// Stores a pixel from registers, in pieces of its own size, so that no store overlaps the
// next pixel's load.
template <int P> inline void store_pixel(uint8_t* p, __m128i wide)
{
    __m128i packed = _mm_packus_epi16(wide, wide);
    if constexpr (P <= 4) {
        uint32_t v = uint32_t(_mm_cvtsi128_si32(packed));
        if constexpr (P == 4) {
            std::memcpy(p, &v, 4);
        } else {
            uint16_t lo = uint16_t(v);
            std::memcpy(p, &lo, 2);
            p[2] = uint8_t(v >> 16);
        }
    } else {
        uint64_t v = uint64_t(_mm_cvtsi128_si64(packed));
        if constexpr (P == 8) {
            std::memcpy(p, &v, 8);
        } else {
            uint32_t lo = uint32_t(v);
            uint16_t hi = uint16_t(v >> 32);
            std::memcpy(p, &lo, 4);
            std::memcpy(p + 4, &hi, 2);
        }
    }
}

inline __m128i abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Sums of bytes modulo 256, kept in 16-bit lanes.
inline __m128i add_bytes(__m128i x, __m128i y)
{
    return _mm_and_si128(_mm_add_epi16(x, y), _mm_set1_epi16(0xFF));
}

// One pixel of each filter; a (left) and c (upper left) carry over to the next pixel.
template <int P, bool Last> inline void sub_pixel(uint8_t* x, __m128i& a)
{
    a = add_bytes(load_pixel<P, Last>(x), a);
    store_pixel<P>(x, a);
}

template <int P, bool Last> inline void average_pixel(const uint8_t* up, uint8_t* x, __m128i& a)
{
    __m128i b = load_pixel<P, Last>(up);
    a = add_bytes(load_pixel<P, Last>(x), _mm_srli_epi16(_mm_add_epi16(a, b), 1));
    store_pixel<P>(x, a);
}

template <int P, bool Last>
inline void paeth_pixel(const uint8_t* up, uint8_t* x, __m128i& a, __m128i& c)
{
    __m128i b = load_pixel<P, Last>(up);
    __m128i p = _mm_sub_epi16(b, c);  // a + b - c - a
    __m128i q = _mm_sub_epi16(a, c);  // a + b - c - b
    __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
    __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
    // a when pa is the least, else b when pb is, else c.
    __m128i take_a = _mm_cmpeq_epi16(least, pa);
    __m128i take_b = _mm_andnot_si128(take_a, _mm_cmpeq_epi16(least, pb));
    __m128i pred = _mm_or_si128(
        _mm_and_si128(take_a, a),
        _mm_or_si128(_mm_and_si128(take_b, b), _mm_andnot_si128(_mm_or_si128(take_a, take_b), c)));
    // Bytes in 16-bit lanes: a byte sum wraps modulo 256 and leaves the high byte 0.
    a = _mm_add_epi8(load_pixel<P, Last>(x), pred);
    store_pixel<P>(x, a);
    c = b;
}

// Pixels of 3, 4, 6 or 8 bytes, one pixel per step with every byte in a 16-bit lane: the
// left pixel stays in a register, which the byte loops cannot do.
template <int P> bool unfilter_wide(const uint8_t* prev, uint8_t* row, size_t length, int filter)
{
    const size_t n = length / P;
    if (n == 0 || n * P != length)
        return false;
    const size_t last = (n - 1) * P;
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    switch (filter) {
    case PNG_FILTER_SUB:
        for (size_t i = 0; i < last; i += P)
            sub_pixel<P, false>(row + i, a);
        sub_pixel<P, true>(row + last, a);
        return true;
    case PNG_FILTER_AVERAGE:
        for (size_t i = 0; i < last; i += P)
            average_pixel<P, false>(prev + i, row + i, a);
        average_pixel<P, true>(prev + last, row + last, a);
        return true;
    case PNG_FILTER_PAETH:
        for (size_t i = 0; i < last; i += P)
            paeth_pixel<P, false>(prev + i, row + i, a, c);
        paeth_pixel<P, true>(prev + last, row + last, a, c);
        return true;
    default: return false;
    }
}

#endif

#if defined(DMS_PNG_SSE41)

// The Paeth pixel with SSE4.1's absolute value and blend, which shorten the chain of
// dependent steps from one pixel to the next, the part that bounds the speed.
template <int P, bool Last>
__attribute__((target("sse4.1"))) inline void paeth_pixel_41(const uint8_t* up, uint8_t* x,
                                                             __m128i& a, __m128i& c)
{
    __m128i b = load_pixel<P, Last>(up);
    __m128i p = _mm_sub_epi16(b, c);
    __m128i q = _mm_sub_epi16(a, c);
    __m128i pa = _mm_abs_epi16(p), pb = _mm_abs_epi16(q), pc = _mm_abs_epi16(_mm_add_epi16(p, q));
    __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
    __m128i pred = _mm_blendv_epi8(c, b, _mm_cmpeq_epi16(least, pb));
    pred = _mm_blendv_epi8(pred, a, _mm_cmpeq_epi16(least, pa));
    a = _mm_add_epi8(load_pixel<P, Last>(x), pred);
    store_pixel<P>(x, a);
    c = b;
}

template <int P>
__attribute__((target("sse4.1"))) bool paeth_wide_41(const uint8_t* prev, uint8_t* row,
                                                     size_t length)
{
    const size_t n = length / P;
    if (n == 0 || n * P != length)
        return false;
    const size_t last = (n - 1) * P;
    __m128i a = _mm_setzero_si128(), c = _mm_setzero_si128();
    for (size_t i = 0; i < last; i += P)
        paeth_pixel_41<P, false>(prev + i, row + i, a, c);
    paeth_pixel_41<P, true>(prev + last, row + last, a, c);
    return true;
}

// Two Paeth rows at once, the second one pixel behind the first: pixel k of the first row
// (low half of the registers) and pixel k - 1 of the second (high half), whose pixel above
// is the one the low half made in the step before. The two chains of dependent steps run
// side by side, which nearly doubles the speed.
__attribute__((target("sse4.1"))) inline __m128i paeth_pair_step(__m128i low_up, __m128i low_x,
                                                                 __m128i high_x, __m128i& a,
                                                                 __m128i& c, __m128i& made_before)
{
    // a: the pixels made in the step before (both left pixels); b: above; c: above left.
    const __m128i b = _mm_unpacklo_epi64(low_up, a);
    const __m128i cc = _mm_unpacklo_epi64(c, made_before);
    const __m128i x = _mm_unpacklo_epi64(low_x, high_x);
    __m128i p = _mm_sub_epi16(b, cc);
    __m128i q = _mm_sub_epi16(a, cc);
    __m128i pa = _mm_abs_epi16(p), pb = _mm_abs_epi16(q), pc = _mm_abs_epi16(_mm_add_epi16(p, q));
    __m128i least = _mm_min_epi16(_mm_min_epi16(pa, pb), pc);
    __m128i pred = _mm_blendv_epi8(cc, b, _mm_cmpeq_epi16(least, pb));
    pred = _mm_blendv_epi8(pred, a, _mm_cmpeq_epi16(least, pa));
    made_before = a;
    c = low_up;
    a = _mm_add_epi8(x, pred);
    return a;
}

template <int P>
__attribute__((target("sse4.1"))) bool paeth_pair_41(const uint8_t* prev, uint8_t* row1,
                                                     uint8_t* row2, size_t length)
{
    const size_t n = length / P;
    if (n < 2 || n * P != length)
        return false;
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero, c = zero, made_before = zero;
    // The first pixel of the first row alone; the second row has none yet (its lanes stay
    // zero, the left and upper-left values of its first pixel).
    {
        __m128i r = paeth_pair_step(load_pixel<P, false>(prev), load_pixel<P, false>(row1), zero, a,
                                    c, made_before);
        store_pixel<P>(row1, r);
        a = _mm_unpacklo_epi64(a, zero);
    }
    for (size_t k = 1; k + 1 < n; ++k) {
        __m128i r =
            paeth_pair_step(load_pixel<P, false>(prev + k * P), load_pixel<P, false>(row1 + k * P),
                            load_pixel<P, false>(row2 + (k - 1) * P), a, c, made_before);
        store_pixel<P>(row1 + k * P, r);
        store_pixel<P>(row2 + (k - 1) * P, _mm_unpackhi_epi64(r, r));
    }
    {
        const size_t k = n - 1;
        __m128i r =
            paeth_pair_step(load_pixel<P, true>(prev + k * P), load_pixel<P, true>(row1 + k * P),
                            load_pixel<P, false>(row2 + (k - 1) * P), a, c, made_before);
        store_pixel<P>(row1 + k * P, r);
        store_pixel<P>(row2 + (k - 1) * P, _mm_unpackhi_epi64(r, r));
    }
    // The last pixel of the second row; nothing is left of the first.
    {
        const size_t k = n;
        __m128i r =
            paeth_pair_step(zero, zero, load_pixel<P, true>(row2 + (k - 1) * P), a, c, made_before);
        store_pixel<P>(row2 + (k - 1) * P, _mm_unpackhi_epi64(r, r));
    }
    return true;
}

bool have_sse41()
{
    static const bool sse41 = __builtin_cpu_supports("sse4.1");
    return sse41;
}

bool paeth_fastest(const uint8_t* prev, uint8_t* row, size_t length, int p)
{
    if (!have_sse41())
        return false;
    switch (p) {
    case 3: return paeth_wide_41<3>(prev, row, length);
    case 4: return paeth_wide_41<4>(prev, row, length);
    case 6: return paeth_wide_41<6>(prev, row, length);
    case 8: return paeth_wide_41<8>(prev, row, length);
    default: return false;
    }
}

#endif

}  // namespace

bool png_unfilter_paeth_pair(PngFilterCode code, const uint8_t* prev, uint8_t* row1, uint8_t* row2,
                             size_t length, int p)
{
#if defined(DMS_PNG_SSE41)
    if (code != PngFilterCode::Fastest || !have_sse41())
        return false;
    switch (p) {
    case 3: return paeth_pair_41<3>(prev, row1, row2, length);
    case 4: return paeth_pair_41<4>(prev, row1, row2, length);
    default: return false;
    }
#else
    (void)code;
    (void)prev;
    (void)row1;
    (void)row2;
    (void)length;
    (void)p;
    return false;
#endif
}

void png_unfilter_row(const uint8_t* prev, uint8_t* row, size_t length, int p, int filter)
{
    png_unfilter_row_with(PngFilterCode::Fastest, prev, row, length, p, filter);
}

void png_unfilter_row_with(PngFilterCode code, const uint8_t* prev, uint8_t* row, size_t length,
                           int p, int filter)
{
#if defined(DMS_PNG_SSE41)
    if (code == PngFilterCode::Fastest && filter == PNG_FILTER_PAETH &&
        paeth_fastest(prev, row, length, p))
        return;
#endif
#if defined(__SSE2__)
    if (code != PngFilterCode::Plain && unfilter_blocks(prev, row, length, p, filter))
        return;
    if (code != PngFilterCode::Plain)
        switch (p) {
        case 3:
            if (unfilter_wide<3>(prev, row, length, filter))
                return;
            break;
        case 4:
            if (unfilter_wide<4>(prev, row, length, filter))
                return;
            break;
        case 6:
            if (unfilter_wide<6>(prev, row, length, filter))
                return;
            break;
        case 8:
            if (unfilter_wide<8>(prev, row, length, filter))
                return;
            break;
        default: break;
        }
#endif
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
