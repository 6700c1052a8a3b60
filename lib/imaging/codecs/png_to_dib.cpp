#include "imaging/codecs/png_to_dib.h"

#include <algorithm>
#include <cstring>

#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/palette.h"
#include "imaging/codecs/png_convert.h"

namespace {

bool is_black(const uint8_t* rgb)
{
    return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0;
}
bool is_white(const uint8_t* rgb)
{
    return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255;
}

// Sample k of a row: 1-, 2- or 4-bit samples most significant bits first, 8-bit samples, or
// the high byte of a 16-bit sample.
inline unsigned sample(const uint8_t* s, uint32_t k, int depth)
{
    switch (depth) {
    case 8: return s[k];
    case 16: return s[2 * size_t(k)];
    default: {
        size_t bit = size_t(k) * unsigned(depth);
        return (s[bit >> 3] >> (8 - unsigned(depth) - (bit & 7))) & ((1u << depth) - 1);
    }
    }
}

inline void put_index(uint8_t* row, int bpp, uint32_t x, unsigned v)
{
    switch (bpp) {
    case 1: {
        unsigned bit = 7 - (x & 7);
        row[x >> 3] = uint8_t((row[x >> 3] & ~(1u << bit)) | (v & 1) << bit);
        break;
    }
    case 4:
        if (x & 1)
            row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (v & 0x0F));
        else
            row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | v << 4);
        break;
    default: row[x] = uint8_t(v); break;
    }
}

inline unsigned get_index(const uint8_t* row, int bpp, uint32_t x)
{
    switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    default: return row[x];
    }
}

// 1- and 2-bit samples widened to 4-bit pixels: a byte of eight or four samples gives four
// or two bytes of pixels (the first pixel in the high nibble), in memory order.
struct Widen {
    uint32_t from1[256];
    uint16_t from2[256];
};

constexpr Widen make_widen()
{
    Widen w{};
    for (unsigned b = 0; b < 256; ++b) {
        uint32_t v1 = 0;
        for (unsigned k = 0; k < 4; ++k) {
            unsigned hi = (b >> (7 - 2 * k)) & 1, lo = (b >> (6 - 2 * k)) & 1;
            v1 |= uint32_t(hi << 4 | lo) << (8 * k);
        }
        w.from1[b] = v1;
        uint16_t v2 = 0;
        for (unsigned k = 0; k < 2; ++k) {
            unsigned hi = (b >> (6 - 4 * k)) & 3, lo = (b >> (4 - 4 * k)) & 3;
            v2 = uint16_t(v2 | (hi << 4 | lo) << (8 * k));
        }
        w.from2[b] = v2;
    }
    return w;
}

constexpr Widen WIDEN = make_widen();

}  // namespace

PngToDib::PngToDib(const PngState& st, const PngReadOptions& options) : st_(st), options_(options)
{
}

PngToDib::Layout PngToDib::layout() const
{
    const int d = st_.depth;
    switch (st_.colour_type) {
    case PNG_GREY: return {.bpp = d == 1 ? 1 : d <= 4 ? 4 : 8, .entries = d >= 8 ? 256u : 1u << d};
    case PNG_PALETTE: {
        const uint8_t* p = st_.palette.data();
        bool black_white = (is_black(p) && is_white(p + 3)) || (is_white(p) && is_black(p + 3));
        int bpp = d == 8 ? 8 : (d == 1 && black_white && !options_.palette1_as_4bit) ? 1 : 4;
        // Entries beyond 2^depth can never be named by a pixel.
        uint32_t entries = options_.full_tables ? 1u << d : std::min(st_.palette_entries, 1u << d);
        return {.bpp = bpp, .entries = entries};
    }
    default: return {.bpp = 24, .entries = 0};
    }
}

bool PngToDib::start()
{
    made_ = layout();
    // A picture is handed out only when every row was decoded, and every pixel byte of a row
    // is written whole, except that interlaced passes set pixels of 1 and 4 bits into bytes
    // they share: those pictures start cleared.
    const int32_t w = int32_t(st_.width), h = int32_t(st_.height);
    started_ = st_.interlace && made_.bpp < 8
                   ? dib_alloc(dib_, w, h, made_.bpp, made_.entries)
                   : dib_alloc_uninit(dib_, w, h, made_.bpp, made_.entries);
    if (!started_)
        return false;
    if (st_.colour_type == PNG_GREY_ALPHA || st_.colour_type == PNG_RGBA)
        clear_.assign((size_t(st_.width) * st_.height + 63) / 64, 0);
    candidate_ = dib_first_key_candidate(options_.key_search);
    return true;
}

inline void PngToDib::mark_clear(uint32_t x, uint32_t y, bool clear)
{
    size_t i = size_t(y) * st_.width + x;
    clear_[i >> 6] |= uint64_t(clear) << (i & 63);
}

void PngToDib::pixels(uint32_t y, uint32_t x0, uint32_t dx, uint32_t count, const uint8_t* s)
{
    uint8_t* out = dib_.row(int(y));
    const int d = st_.depth;
    const int bpp = made_.bpp;
    const bool palette = st_.colour_type == PNG_PALETTE;
    if (bpp == 24) {
        const size_t b = d == 16 ? 2 : 1;  // bytes per sample; the high byte comes first
        const int threshold = st_.alpha_threshold;
        uint8_t* o = out + 3 * size_t(x0);
        const size_t step = 3 * size_t(dx);
        if (x0 == 0 && dx == 1 && st_.colour_type == PNG_RGB) {
            if (b == 1)
                png_rgb8_to_bgr(s, out, count);
            else
                png_rgb16_to_bgr(s, out, count);
            return;
        }
        if (x0 == 0 && dx == 1 && b == 1 && st_.colour_type == PNG_RGBA) {
            candidate_seen_ = png_rgba8_to_bgr(s, out, count, threshold, clear_.data(),
                                               size_t(y) * st_.width, candidate_) ||
                              candidate_seen_;
            return;
        }
        if (x0 == 0 && dx == 1 && b == 1 && st_.colour_type == PNG_GREY_ALPHA) {
            candidate_seen_ = png_ga8_to_bgr(s, out, count, threshold, clear_.data(),
                                             size_t(y) * st_.width, candidate_) ||
                              candidate_seen_;
            return;
        }
        switch (st_.colour_type) {
        case PNG_RGB:
            for (uint32_t k = 0; k < count; ++k, s += 3 * b, o += step) {
                o[0] = s[2 * b];
                o[1] = s[b];
                o[2] = s[0];
            }
            break;
        case PNG_RGBA: {
            // Every pixel is compared with the key search's first candidate, as the colour
            // rows above are.
            const uint16_t watch = rgb565_pack(candidate_);
            bool seen = false;
            for (uint32_t k = 0; k < count; ++k, s += 4 * b, o += step) {
                o[0] = s[2 * b];
                o[1] = s[b];
                o[2] = s[0];
                mark_clear(x0 + k * dx, y, s[3 * b] < threshold);
                seen = seen || rgb565_pack(s[0], s[b], s[2 * b]) == watch;
            }
            candidate_seen_ = candidate_seen_ || seen;
            break;
        }
        default: {  // grey with alpha
            const uint16_t watch = rgb565_pack(candidate_);
            bool seen = false;
            for (uint32_t k = 0; k < count; ++k, s += 2 * b, o += step) {
                o[0] = o[1] = o[2] = s[0];
                mark_clear(x0 + k * dx, y, s[b] < threshold);
                seen = seen || rgb565_pack(s[0], s[0], s[0]) == watch;
            }
            candidate_seen_ = candidate_seen_ || seen;
            break;
        }
        }
        return;
    }
    if (x0 == 0 && dx == 1) {
        whole_row(out, s, count);
        return;
    }
    unsigned top = 0;
    for (uint32_t k = 0, x = x0; k < count; ++k, x += dx) {
        unsigned v = sample(s, k, d);
        top = std::max(top, v);
        put_index(out, bpp, x, v);
    }
    if (palette)
        largest_ = std::max(largest_, top);
}

// A whole row of 1-, 4- or 8-bit pixels from samples of 1, 2, 4, 8 or 16 bits.
void PngToDib::whole_row(uint8_t* out, const uint8_t* s, uint32_t count)
{
    const int d = st_.depth;
    const int bpp = made_.bpp;
    const size_t bytes = (size_t(count) * unsigned(bpp) + 7) / 8;
    if (bpp == d) {
        // Stored as they come; the bits behind the last pixel are not picture data.
        std::memcpy(out, s, bytes);
        unsigned spare = unsigned(bytes * 8 - size_t(count) * unsigned(bpp));
        out[bytes - 1] = uint8_t(out[bytes - 1] & (0xFF << spare));
    } else if (d == 16) {
        png_high_bytes(s, out, count);
    } else {
        // 1- and 2-bit samples to 4-bit pixels, a byte of samples at a time; the pixels of
        // a last, partly filled byte one by one.
        uint32_t whole = count / uint32_t(8 / d);
        if (d == 2) {
            for (uint32_t i = 0; i < whole; ++i)
                std::memcpy(out + 2 * size_t(i), &WIDEN.from2[s[i]], 2);
        } else {
            for (uint32_t i = 0; i < whole; ++i)
                std::memcpy(out + 4 * size_t(i), &WIDEN.from1[s[i]], 4);
        }
        for (uint32_t x = whole * uint32_t(8 / d); x < count; ++x)
            put_index(out, bpp, x, sample(s, x, d));
    }
    if (st_.colour_type != PNG_PALETTE)
        return;
    unsigned top = 0;
    if (bpp == 1) {
        for (size_t i = 0; i < bytes; ++i)
            top |= out[i];
        top = top != 0;
    } else {
        top = png_largest_index(out, bytes, bpp);
    }
    largest_ = std::max(largest_, top);
}

bool PngToDib::relayout(Layout want)
{
    DibImage fresh;
    if (!dib_alloc(fresh, dib_.width(), dib_.height(), want.bpp, want.entries))
        return false;
    for (int32_t y = 0; y < dib_.height(); ++y) {
        const uint8_t* from = dib_.row(y);
        uint8_t* to = fresh.row(y);
        for (uint32_t x = 0; x < st_.width; ++x)
            put_index(to, want.bpp, x, get_index(from, made_.bpp, x));
    }
    dib_ = std::move(fresh);
    made_ = want;
    return true;
}

void PngToDib::fill_table()
{
    const auto& g = st_.gamma;
    const uint32_t entries = made_.entries;
    if (st_.colour_type == PNG_PALETTE) {
        for (uint32_t i = 0; i < std::min(entries, st_.palette_entries); ++i) {
            const uint8_t* e = st_.palette.data() + 3 * i;
            dib_set_palette_entry(dib_, i, BgrTriple{g[e[2]], g[e[1]], g[e[0]]});
        }
        return;
    }
    unsigned step = 256 / (entries - 1);
    unsigned v = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        uint8_t level = g[v];
        dib_set_palette_entry(dib_, i, BgrTriple{level, level, level});
        v += step;
        if (v >= 256)
            v = 255;
    }
}

// Every pixel of a palette entry whose alpha is below the threshold becomes the key entry.
void PngToDib::map_palette_keys(int key_entry)
{
    uint8_t map[256];
    bool any = false;
    for (unsigned v = 0; v < 256; ++v) {
        bool clear = v < st_.palette_entries && st_.alpha[v] < st_.alpha_threshold;
        map[v] = uint8_t(clear ? unsigned(key_entry) : v);
        any = any || map[v] != v;
    }
    if (!any)
        return;
    const int bpp = made_.bpp;
    for (int32_t y = 0; y < dib_.height(); ++y) {
        uint8_t* row = dib_.row(y);
        if (bpp == 8) {
            for (uint32_t x = 0; x < st_.width; ++x)
                row[x] = map[row[x]];
            continue;
        }
        for (uint32_t x = 0; x < st_.width; ++x)
            put_index(row, bpp, x, map[get_index(row, bpp, x)]);
    }
}

// Every pixel marked clear takes the key colour; 64 pixels without one are passed at once.
void PngToDib::paint_clear(BgrTriple k)
{
    const size_t w = st_.width;
    for (size_t y = 0; y < st_.height; ++y) {
        uint8_t* row = dib_.row(int(y));
        const size_t start = y * w, end = start + w;
        for (size_t i = start; i < end;) {
            size_t span = std::min(64 - (i & 63), end - i);
            uint64_t bits = clear_[i >> 6] >> (i & 63);
            if (span < 64)
                bits &= (uint64_t(1) << span) - 1;
            for (; bits != 0; bits &= bits - 1) {
                uint8_t* out = row + 3 * (i - start + size_t(__builtin_ctzll(bits)));
                out[0] = k.b;
                out[1] = k.g;
                out[2] = k.r;
            }
            i += span;
        }
    }
}

void PngToDib::apply_gamma_24()
{
    const auto& g = st_.gamma;
    const size_t n = 3 * size_t(st_.width);
    for (int32_t y = 0; y < dib_.height(); ++y) {
        uint8_t* row = dib_.row(y);
        for (size_t i = 0; i < n; ++i)
            row[i] = g[row[i]];
    }
}

ImgStatus PngToDib::finish(DibImage& dib, int16_t& transparent, BgrTriple& key)
{
    const bool palette = st_.colour_type == PNG_PALETTE;
    if (palette && st_.palette_entries == 0)
        return {ImgError::CORRUPT, "a palette picture without a palette"};
    if (palette && largest_ >= st_.palette_entries)
        return {ImgError::CORRUPT, "a pixel names a palette entry the file does not define"};
    // The palette may have come after the decoding began (behind an early IEND).
    Layout want = layout();
    if (!(want == made_) && !relayout(want))
        return ImgError::NO_MEMORY;
    if (made_.bpp <= 8) {
        dib_.set_header_u32(DIB_BI_CLRUSED, made_.entries);
        dib_.set_header_u32(DIB_BI_CLRIMPORTANT, made_.entries);
        fill_table();
    } else if (!st_.gamma_identity) {
        apply_gamma_24();
    }

    int key_entry = -1;  // palette entry that stands for transparency
    if (palette && st_.trns_length > 0) {
        uint32_t n = std::min({st_.trns_length, made_.entries, st_.palette_entries});
        for (uint32_t e = 0; e < n && key_entry < 0; ++e)
            if (st_.alpha[e] < st_.alpha_threshold)
                key_entry = int(e);
        if (key_entry >= 0)
            map_palette_keys(key_entry);
    }

    int16_t t = 0;
    BgrTriple k = key;
    if (st_.colour_type == PNG_GREY && st_.trns_length > 0) {
        k = BgrTriple{0, 255, 0};
        dib_set_palette_entry(dib_, st_.trns_grey, k);
        t = 1;
    } else if (st_.colour_type == PNG_RGB && st_.trns_length > 0) {
        // The pixels went through the gamma table; so does their key.
        const auto& g = st_.gamma;
        k = BgrTriple{g[st_.trns_rgb[2]], g[st_.trns_rgb[1]], g[st_.trns_rgb[0]]};
        t = 1;
    } else if (st_.colour_type == PNG_GREY_ALPHA || st_.colour_type == PNG_RGBA) {
        // Every pixel was compared with the first key candidate: when none matched (and no
        // gamma changed them since), the search would give that candidate: no need to run it.
        BgrTriple free_key = candidate_;
        bool skip = !candidate_seen_ && st_.gamma_identity;
        if (skip || dib_free_key_colour(dib_, free_key, options_.key_search)) {
            t = 1;
            k = free_key;
            paint_clear(k);
        }
    } else if (key_entry >= 0) {
        t = 1;
        if (made_.bpp == 1) {
            // Two entries, black and white: the key entry's own colour is already unique.
            k = dib_palette_entry(dib_, uint32_t(key_entry));
        } else {
            BgrTriple free_key;
            if (dib_free_key_colour(dib_, free_key, options_.key_search))
                k = free_key;
            dib_set_palette_entry(dib_, uint32_t(key_entry), k);
        }
    }
    dib = std::move(dib_);
    transparent = t;
    key = k;
    return {};
}
