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

// Pixels of 1 to 8 bytes, one pixel per step with every byte in a 16-bit lane: the
// left pixel stays in a register, which is what the scalar loops cannot do across bytes.
// Loads a pixel into the low lanes. Pixels of 3 and 6 bytes are read as 4 and 8 bytes (the
// extra byte is the next pixel's and is never used), except the last one of a row (Last),
// which has no byte behind it.
template <int P, bool Last> inline __m128i load_bytes(const uint8_t* p)
{
    __m128i v;
    if constexpr (P == 1) {
        v = _mm_cvtsi32_si128(p[0]);
    } else if constexpr (P == 2) {
        uint16_t w;
        std::memcpy(&w, p, 2);
        v = _mm_cvtsi32_si128(w);
    } else if constexpr (P == 4 || (P == 3 && !Last)) {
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
    return v;
}

template <int P, bool Last> inline __m128i load_pixel(const uint8_t* p)
{
    return _mm_unpacklo_epi8(load_bytes<P, Last>(p), _mm_setzero_si128());
}

// Stores a pixel from registers, in pieces of its own size, so that no store overlaps the
// next pixel's load.
template <int P> inline void store_bytes(uint8_t* p, __m128i packed)
{
    if constexpr (P <= 4) {
        uint32_t v = uint32_t(_mm_cvtsi128_si32(packed));
        if constexpr (P == 1) {
            p[0] = uint8_t(v);
        } else if constexpr (P == 2) {
            uint16_t lo = uint16_t(v);
            std::memcpy(p, &lo, 2);
        } else if constexpr (P == 4) {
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

template <int P> inline void store_pixel(uint8_t* p, __m128i wide)
{
    store_bytes<P>(p, _mm_packus_epi16(wide, wide));
}

// The Average filter on bytes, with the bits of the left pixel and the one above inverted:
// floor((a + b) / 2) is ~avg(~a, ~b), where avg rounds up, so the inverted result ~a' is
// avg(~a, ~b) - x, two instructions from one pixel to the next.
template <int P> void average_bytes(const uint8_t* prev, uint8_t* row, size_t length)
{
    const __m128i ones = _mm_set1_epi8(-1);
    const size_t n = length / P;
    const size_t last = (n - 1) * P;
    __m128i na = ones;  // ~a; a is 0 left of the first pixel
    for (size_t i = 0; i < last; i += P) {
        const __m128i nb = _mm_xor_si128(load_bytes<P, false>(prev + i), ones);
        na = _mm_sub_epi8(_mm_avg_epu8(na, nb), load_bytes<P, false>(row + i));
        store_bytes<P>(row + i, _mm_xor_si128(na, ones));
    }
    const __m128i nb = _mm_xor_si128(load_bytes<P, true>(prev + last), ones);
    na = _mm_sub_epi8(_mm_avg_epu8(na, nb), load_bytes<P, true>(row + last));
    store_bytes<P>(row + last, _mm_xor_si128(na, ones));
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
    case PNG_FILTER_AVERAGE: average_bytes<P>(prev, row, length); return true;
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

// The Paeth predictor by bounds. With b (above) and c (upper left) known, which predictor
// wins depends only on where a (left) lies: with P = |b - c|, a wins when it lies at or
// below lo or above hi, which are c - 2P and c + P - 1 when b >= c, c - P and c + 2P - 1
// when b < c; otherwise b wins when a lies on b's side of t (at or above c - P/2 when
// b >= c, at or below c + P/2 when b < c), c when not. Everything but the three compares
// and blends is worked out before the left pixel is known, so the chain of dependent steps
// from one pixel to the next, the part that bounds the speed, is three instructions long.
// Each byte sits in a 16-bit lane.
struct PaethAhead {
    __m128i lo, hi, t;
    __m128i x;       // the filtered bytes
    __m128i near_x;  // x + the predictor taken when a lies beyond t (b when b >= c, else c)
    __m128i far_x;   // x + the other one
};

__attribute__((target("sse4.1"))) inline PaethAhead paeth_ahead(__m128i b, __m128i c, __m128i x)
{
    const __m128i ones = _mm_set1_epi16(-1);
    const __m128i p = _mm_abs_epi16(_mm_sub_epi16(b, c));
    __m128i b_below = _mm_cmpgt_epi16(c, b);
    asm("" : "+x"(b_below));  // kept as it is, as paeth_mask's are
    const __m128i c_less_1 = _mm_add_epi16(c, ones);
    PaethAhead k;
    k.lo = _mm_sub_epi16(_mm_sub_epi16(c, p), _mm_andnot_si128(b_below, p));
    k.hi = _mm_add_epi16(_mm_add_epi16(c_less_1, p), _mm_and_si128(b_below, p));
    // c - P/2 - 1 when b >= c (a > t: a >= c - P/2), c + P/2 when b < c.
    k.t = _mm_sub_epi16(c_less_1, _mm_xor_si128(_mm_srli_epi16(p, 1), b_below));
    k.x = x;
    // Bytes in 16-bit lanes: a byte sum wraps modulo 256 and leaves the high byte 0.
    k.near_x = _mm_add_epi8(x, _mm_blendv_epi8(b, c, b_below));
    k.far_x = _mm_add_epi8(x, _mm_blendv_epi8(c, b, b_below));
    return k;
}

// A compare whose result the compiler takes as it is: left to itself, it merges the masks of
// the blends below into longer chains of instructions.
__attribute__((target("sse4.1"))) inline __m128i paeth_mask(__m128i a, __m128i bound)
{
    __m128i m = _mm_cmpgt_epi16(a, bound);
    asm("" : "+x"(m));
    return m;
}

// The unfiltered pixel, given its left neighbour a.
__attribute__((target("sse4.1"))) inline __m128i paeth_finish(const PaethAhead& k, __m128i a)
{
    const __m128i with_a = _mm_add_epi8(k.x, a);
    __m128i r = _mm_blendv_epi8(k.far_x, k.near_x, paeth_mask(a, k.t));
    r = _mm_blendv_epi8(with_a, r, paeth_mask(a, k.lo));
    asm("" : "+x"(r));  // else the two blends below become one with a longer mask chain
    return _mm_blendv_epi8(r, with_a, paeth_mask(a, k.hi));
}

template <int P>
__attribute__((target("sse4.1"))) bool paeth_wide_41(const uint8_t* prev, uint8_t* row,
                                                     size_t length)
{
    const size_t n = length / P;
    if (n == 0 || n * P != length)
        return false;
    const size_t last = (n - 1) * P;
    __m128i a = _mm_setzero_si128(), c = a;
    for (size_t i = 0; i < last; i += P) {
        const __m128i b = load_pixel<P, false>(prev + i);
        a = paeth_finish(paeth_ahead(b, c, load_pixel<P, false>(row + i)), a);
        store_pixel<P>(row + i, a);
        c = b;
    }
    const __m128i b = load_pixel<P, true>(prev + last);
    a = paeth_finish(paeth_ahead(b, c, load_pixel<P, true>(row + last)), a);
    store_pixel<P>(row + last, a);
    return true;
}

// Two Paeth rows at once, the second two pixels behind the first: step k makes pixel k of
// the first row (low half of the registers) and pixel k - 2 of the second (high half). The
// result of the step before holds both left neighbours, and the second row's pixels above
// were made two and three steps before, so the bounds of both halves are worked out ahead
// and both rows share the short chain of dependent steps. Row1 and Row2: the step has a
// pixel of that row; Last1 and Last2: the row's last one.
struct PaethPair {
    __m128i above_left = _mm_setzero_si128();  // the first row's pixel above, one step back
    __m128i made1 = _mm_setzero_si128();       // the results one, two and three steps back
    __m128i made2 = _mm_setzero_si128();
    __m128i made3 = _mm_setzero_si128();
};

template <int P, bool Row1, bool Last1, bool Row2, bool Last2>
__attribute__((target("sse4.1"))) inline void paeth_pair_step(const uint8_t* prev, uint8_t* row1,
                                                              uint8_t* row2, size_t k, PaethPair& s)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i up = Row1 ? load_pixel<P, Last1>(prev + k * P) : zero;
    const __m128i x1 = Row1 ? load_pixel<P, Last1>(row1 + k * P) : zero;
    const __m128i x2 = Row2 ? load_pixel<P, Last2>(row2 + (k - 2) * P) : zero;
    const __m128i b = _mm_unpacklo_epi64(up, s.made2);
    const __m128i c = _mm_unpacklo_epi64(s.above_left, s.made3);
    const __m128i r = paeth_finish(paeth_ahead(b, c, _mm_unpacklo_epi64(x1, x2)), s.made1);
    if constexpr (Row1)
        store_pixel<P>(row1 + k * P, r);
    if constexpr (Row2)
        store_pixel<P>(row2 + (k - 2) * P, _mm_unpackhi_epi64(r, r));
    s.above_left = up;
    s.made3 = s.made2;
    s.made2 = s.made1;
    s.made1 = r;
}

template <int P>
__attribute__((target("sse4.1"))) bool paeth_pair_41(const uint8_t* prev, uint8_t* row1,
                                                     uint8_t* row2, size_t length)
{
    const size_t n = length / P;
    if (n < 2 || n * P != length)
        return false;
    // Before the second row starts, its lanes stay zero: the left and upper-left values of
    // its first pixel. Behind the first row's end, its lanes are never used again.
    PaethPair s;
    paeth_pair_step<P, true, false, false, false>(prev, row1, row2, 0, s);
    if (n == 2) {
        paeth_pair_step<P, true, true, false, false>(prev, row1, row2, 1, s);
    } else {
        paeth_pair_step<P, true, false, false, false>(prev, row1, row2, 1, s);
        for (size_t k = 2; k + 1 < n; ++k)
            paeth_pair_step<P, true, false, true, false>(prev, row1, row2, k, s);
        paeth_pair_step<P, true, true, true, false>(prev, row1, row2, n - 1, s);
    }
    paeth_pair_step<P, false, false, true, false>(prev, row1, row2, n, s);
    paeth_pair_step<P, false, false, true, true>(prev, row1, row2, n + 1, s);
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
    case 1: return paeth_wide_41<1>(prev, row, length);
    case 2: return paeth_wide_41<2>(prev, row, length);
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
    case 1: return paeth_pair_41<1>(prev, row1, row2, length);
    case 2: return paeth_pair_41<2>(prev, row1, row2, length);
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
