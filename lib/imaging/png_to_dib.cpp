/*
 * Builds the output bitmap in three stages that must run in order. begin() picks the depth from
 * colour type and bit depth, allocates dib_ and fills its table; row() then writes each decoded
 * row in the layout for bpp_; finish() settles the transparency and hands the bitmap over. For
 * grey and palette pictures the gamma goes into the colour table and the pixels stay indices,
 * while 24-bit pixels are mapped one by one. Facts met along the way, such as a bad index or a
 * clear pixel, are only recorded until finish() acts on them.
 */
#include "imaging/png_to_dib.h"

#include <algorithm>
#include <cstring>

#include "imaging/palette.h"

namespace {

bool is_black(const uint8_t* rgb) { return rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0; }
bool is_white(const uint8_t* rgb) { return rgb[0] == 255 && rgb[1] == 255 && rgb[2] == 255; }

} // namespace

ImagingVariant PngToDib::variant() const
{
    return program_ == PngProgram::Standard ? ImagingVariant::Standard : ImagingVariant::Hardcopy;
}

// Keeps a reference to st, not a copy: st must outlive this object, since begin(), the rows and
// finish() all read it.
PngToDib::PngToDib(const PngState& st, PngProgram program) : st_(st), program_(program) {}

int PngToDib::begin()
{
    const int d = st_.depth;
    switch (st_.colour_type) {
    case PNG_GREY:
        // Depth 2 has no bitmap depth of its own and widens to 4 bits with a 4-entry table; depth
        // 16 shrinks to 8 bits with 256 entries.
        bpp_ = d == 1 ? 1 : d <= 4 ? 4 : 8;
        entries_ = d >= 8 ? 256 : 1u << d;
        break;
    case PNG_PALETTE: {
        palette_ = true;
        const uint8_t* p = st_.palette.data();
        bool black_white = (is_black(p) && is_white(p + 3)) || (is_white(p) && is_black(p + 3));
        bpp_ = d == 8 ? 8 : (d == 1 && black_white && program_ == PngProgram::Standard) ? 1 : 4;
        // Entries beyond 2^depth can never be named by a pixel.
        entries_ = std::min(st_.palette_entries, 1u << d);
        // Tested before GaugeMaker enlarges the table, so an empty palette is refused there too.
        if (entries_ == 0)
            return 0;
        if (program_ == PngProgram::GaugeMaker)
            entries_ = 1u << d;
        break;
    }
    default:
        bpp_ = 24;
        entries_ = 0;
        break;
    }
    if (!dib_alloc(dib_, int32_t(st_.width), int32_t(st_.height), bpp_, entries_))
        return 0;
    if (bpp_ <= 8) {
        dib_.set_header_u32(DIB_BI_CLRUSED, entries_);
        dib_.set_header_u32(DIB_BI_CLRIMPORTANT, entries_);
    }

    const auto& g = st_.gamma;
    if (palette_) {
        // Stops at the entries the file defines, even where GaugeMaker's table is longer; index()
        // still rejects pixels naming the rest.
        for (uint32_t i = 0; i < std::min(entries_, st_.palette_entries); ++i) {
            const uint8_t* e = st_.palette.data() + 3 * i;
            dib_set_palette_entry(dib_, i, BgrTriple{g[e[2]], g[e[1]], g[e[0]]});
        }
    } else if (bpp_ <= 8) {
        // Spreads the grey levels over 0 to 255: depth 2 steps by 256 / 3 = 85, giving 0, 85, 170,
        // 255. Depth 1 steps by 256, and the clamp below turns that into 255, which also keeps v
        // inside the gamma table.
        unsigned step = 256 / (entries_ - 1);
        unsigned v = 0;
        for (uint32_t i = 0; i < entries_; ++i) {
            uint8_t level = g[v];
            dib_set_palette_entry(dib_, i, BgrTriple{level, level, level});
            v += step;
            if (v >= 256)
                v = 255;
        }
    }

    if (st_.trns_length > 0) {
        if (st_.colour_type == PNG_GREY) {
            grey_key_ = true;
        } else if (palette_) {
            // The first entry below the threshold stands for all transparent ones. With alphas
            // 255, 0, 40 and threshold 128 it is entry 1, and index() sends pixels of entry 2
            // there.
            uint32_t n = std::min({st_.trns_length, entries_, st_.palette_entries});
            for (uint32_t e = 0; e < n && key_entry_ < 0; ++e)
                if (st_.alpha[e] < st_.alpha_threshold)
                    key_entry_ = int(e);
        }
    }
    if (st_.colour_type == PNG_GREY_ALPHA || st_.colour_type == PNG_RGBA)
        clear_.assign(size_t(st_.width) * st_.height, 0);
    return 1;
}

unsigned PngToDib::index(unsigned v)
{
    if (!palette_)
        return v;
    // A bad index can't be reported from here, so it is flagged for finish() to refuse, and 0
    // keeps the row going.
    if (v >= st_.palette_entries) {
        bad_index_ = true;
        return 0;
    }
    if (key_entry_ >= 0 && st_.alpha[v] < st_.alpha_threshold)
        return unsigned(key_entry_);
    return v;
}

void PngToDib::row_1(const uint8_t* s, uint8_t* out)
{
    size_t bytes = (size_t(st_.width) + 7) / 8;
    std::memcpy(out, s, bytes);
    // The bits behind the last pixel are not picture data; keep them clear.
    unsigned spare = unsigned(bytes * 8 - st_.width);
    // For width 10 there are 2 bytes and 6 spare bits, so the mask's low byte is 0xC0 and keeps
    // the last two pixels.
    out[bytes - 1] = uint8_t(out[bytes - 1] & (0xFF << spare));
    if (!palette_)
        return;
    for (uint32_t x = 0; x < st_.width; ++x) {
        unsigned v = (out[x >> 3] >> (7 - (x & 7))) & 1;
        unsigned w = index(v);
        if (w != v)
            out[x >> 3] = uint8_t((out[x >> 3] & ~(0x80u >> (x & 7))) | w << (7 - (x & 7)));
    }
}

void PngToDib::row_4(const uint8_t* s, uint8_t* out)
{
    const unsigned d = unsigned(st_.depth);
    const unsigned mask = (1u << d) - 1;
    for (uint32_t x = 0; x < st_.width; ++x) {
        size_t bit = size_t(x) * d;
        // Samples are packed from the high bits down. At depth 2, pixel 5 starts at bit 10: byte
        // 1, shifted right by 8 - 2 - 2 = 4. Being odd, it lands in the low half of out[2]; the
        // even pixel before it must come first, as it overwrites the whole byte.
        unsigned v = index((s[bit >> 3] >> (8 - d - (bit & 7))) & mask);
        if (x & 1)
            out[x >> 1] = uint8_t(out[x >> 1] | v);
        else
            out[x >> 1] = uint8_t(v << 4);
    }
}

void PngToDib::row_8(const uint8_t* s, uint8_t* out)
{
    // Depth 16 keeps only the high byte of each sample.
    const size_t step = st_.depth == 16 ? 2 : 1;
    if (!palette_) {
        for (uint32_t x = 0; x < st_.width; ++x)
            out[x] = s[x * step];
        return;
    }
    for (uint32_t x = 0; x < st_.width; ++x)
        out[x] = uint8_t(index(s[x * step]));
}

void PngToDib::row_24(uint32_t y, const uint8_t* s, uint8_t* out)
{
    const auto& g = st_.gamma;
    const uint32_t w = st_.width;
    const size_t b = st_.depth == 16 ? 2 : 1; // bytes per sample; the high byte comes first
    const int threshold = st_.alpha_threshold;
    uint8_t* clear = clear_.empty() ? nullptr : clear_.data() + size_t(y) * w;
    switch (st_.colour_type) {
    case PNG_RGB:
        if (b == 1 && st_.gamma_identity) {
            for (uint32_t x = 0; x < w; ++x, s += 3, out += 3) {
                out[0] = s[2];
                out[1] = s[1];
                out[2] = s[0];
            }
        } else {
            for (uint32_t x = 0; x < w; ++x, s += 3 * b, out += 3) {
                out[0] = g[s[2 * b]];
                out[1] = g[s[b]];
                out[2] = g[s[0]];
            }
        }
        break;
    case PNG_RGBA:
        for (uint32_t x = 0; x < w; ++x, s += 4 * b, out += 3) {
            out[0] = g[s[2 * b]];
            out[1] = g[s[b]];
            out[2] = g[s[0]];
            // The comparison is strict, so a threshold of 0 makes no pixel transparent.
            clear[x] = s[3 * b] < threshold;
        }
        break;
    case PNG_GREY_ALPHA:
        for (uint32_t x = 0; x < w; ++x, s += 2 * b, out += 3) {
            out[0] = out[1] = out[2] = g[s[0]];
            clear[x] = s[b] < threshold;
        }
        break;
    default:
        break;
    }
}

void PngToDib::row(uint32_t y, const uint8_t* samples)
{
    uint8_t* out = dib_.row(int(y));
    switch (bpp_) {
    case 1: row_1(samples, out); break;
    case 4: row_4(samples, out); break;
    case 8: row_8(samples, out); break;
    default: row_24(y, samples, out); break;
    }
}

int PngToDib::finish(DibImage& dib, int16_t& transparent, BgrTriple& key)
{
    if (bad_index_)
        return 0;
    int16_t t = 0;
    BgrTriple k = key;
    // Every table entry is a grey, so pure green cannot clash with one. Recolouring the entry
    // changes all pixels of that level without touching them; at depth 16 that includes all levels
    // sharing the high byte.
    if (grey_key_) {
        k = BgrTriple{0, 255, 0};
        dib_set_palette_entry(dib_, st_.trns_grey, k);
        t = 1;
    } else if (st_.colour_type == PNG_RGB && st_.trns_length > 0) {
        // The pixels went through the gamma table; so does their key.
        const auto& g = st_.gamma;
        k = BgrTriple{g[st_.trns_rgb[2]], g[st_.trns_rgb[1]], g[st_.trns_rgb[0]]};
        t = 1;
    } else if (!clear_.empty()) {
        BgrTriple free_key;
        // Searches before the clear pixels are repainted. If no key is found, the picture still
        // succeeds, but opaque and with the caller's key unchanged.
        if (dib_free_key_colour(dib_, free_key, variant())) {
            t = 1;
            k = free_key;
            const uint32_t w = st_.width;
            for (uint32_t y = 0; y < st_.height; ++y) {
                const uint8_t* c = clear_.data() + size_t(y) * w;
                uint8_t* out = dib_.row(int(y));
                for (uint32_t x = 0; x < w; ++x, out += 3)
                    if (c[x]) {
                        out[0] = k.b;
                        out[1] = k.g;
                        out[2] = k.r;
                    }
            }
        }
    } else if (key_entry_ >= 0) {
        t = 1;
        if (bpp_ == 1) {
            // Two entries, black and white: the key entry's own colour is already unique.
            k = dib_palette_entry(dib_, uint32_t(key_entry_));
        } else {
            BgrTriple free_key;
            if (dib_free_key_colour(dib_, free_key, variant()))
                k = free_key;
            // index() has already gathered the transparent pixels on this entry, so one table
            // change recolours them all. If the search failed, the caller's key is used.
            dib_set_palette_entry(dib_, uint32_t(key_entry_), k);
        }
    }
    dib = std::move(dib_);
    transparent = t;
    key = k;
    return 1;
}
