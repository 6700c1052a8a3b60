#include "imaging/codecs/bmp.h"

#include "platform/file_io.h"
#include "imaging/picture/modbmp_file.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "imaging/picture/depth.h"
#include "imaging/picture/dib_alloc.h"
#include "imaging/picture/palette.h"

namespace {

constexpr uint32_t V4_ALPHA_MASK = 52;  // alpha mask of a version 4 or 5 info header
constexpr uint32_t V4_HEADER_MIN = 56;
constexpr uint32_t V4_COLOUR_SPACE = 56;
constexpr uint32_t V4_HEADER_SIZE = 108;
constexpr uint32_t V4_SRGB = 0x73524742;  // 'sRGB'

// The masks of a BI_BITFIELDS picture: behind a 40-byte header, inside a longer one.
uint32_t bitfield_mask(const DibImage& dib, int i)
{
    const uint32_t bi_size = dib.header_u32(DIB_BI_SIZE);
    const uint32_t at = bi_size == DIB_HEADER_SIZE ? dib.palette_offset : DIB_HEADER_SIZE;
    if (bi_size != DIB_HEADER_SIZE && bi_size < DIB_HEADER_SIZE + 4 * (i + 1))
        return 0;
    return dib.header_u32(at + 4 * i);
}

bool alpha_mask_first(const DibImage& dib)
{
    return dib.header_u32(DIB_BI_SIZE) >= V4_HEADER_MIN &&
           dib.header_u32(V4_ALPHA_MASK) == 0x000000FF;
}

// Where the channels of a 16- or 32-bit pixel lie.
struct Masks {
    uint32_t r = 0, g = 0, b = 0, a = 0;
};

Masks masks_of(const DibImage& dib)
{
    Masks m;
    if (dib.compression() == DIB_BI_BITFIELDS) {
        m = {.r = bitfield_mask(dib, 0), .g = bitfield_mask(dib, 1), .b = bitfield_mask(dib, 2)};
    } else if (alpha_mask_first(dib)) {
        m = {.r = 0xFF000000, .g = 0x00FF0000, .b = 0x0000FF00};
    } else if (dib.bpp() == 32) {
        m = {.r = 0x00FF0000, .g = 0x0000FF00, .b = 0x000000FF};
    } else {
        m = {.r = 0x7C00, .g = 0x03E0, .b = 0x001F};
    }
    if (dib.header_u32(DIB_BI_SIZE) >= V4_HEADER_MIN)
        m.a = dib.header_u32(V4_ALPHA_MASK);
    return m;
}

// One channel as 8 bits: its bits taken from under the mask and widened by repeating them
// (5 bits abcde give abcdeabc, 4 bits abcd give abcdabcd).
uint8_t channel(uint32_t v, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = __builtin_ctz(mask);
    const int bits = __builtin_popcount(mask);
    const uint32_t c = (v & mask) >> shift;
    if (bits >= 8)
        return uint8_t(c >> (bits - 8));
    uint32_t wide = 0;
    int have = 0;
    while (have < 8) {
        wide = wide << bits | c;
        have += bits;
    }
    return uint8_t(wide >> (have - 8));
}

// 16-bit pictures with masks other than RGB565 (RGB555 with masks, ARGB4444, ...) are read
// by their masks into 24 bits; dib_to_16 then gives RGB565.
ImgStatus masked16_to_24(DibImage& dib)
{
    const Masks m = masks_of(dib);
    DibImage fresh;
    if (ImgStatus s = dib_alloc(fresh, dib.width(), dib.height(), 24, 0); !s)
        return s;
    fresh.set_x_ppm(dib.x_ppm());
    fresh.set_y_ppm(dib.y_ppm());
    for (int r = 0; r < dib.height(); ++r) {
        const uint8_t* p = dib.storage_row(r);
        uint8_t* o = fresh.storage_row(r);
        for (int32_t x = 0; x < dib.width(); ++x, p += 2, o += 3) {
            const uint32_t v = get_le16(p);
            o[0] = channel(v, m.b);
            o[1] = channel(v, m.g);
            o[2] = channel(v, m.r);
        }
    }
    dib = std::move(fresh);
    return {};
}

// 1-bit pictures end with entry 0 at least as bright as entry 1 (a set bit is dark).
void normalise_mono(DibImage& dib)
{
    if (dib_table_entries(dib) < 2)
        return;
    const BgrTriple e0 = dib_palette_entry(dib, 0), e1 = dib_palette_entry(dib, 1);
    if (e0.b + e0.g + e0.r >= e1.b + e1.g + e1.r)
        return;
    uint8_t* t = dib.palette();
    t[0] = t[1] = t[2] = 255;
    t[4] = t[5] = t[6] = 0;
    uint8_t* p = dib.bits();
    const std::size_t n = dib.size_image();
    for (std::size_t i = 0; i < n; ++i)
        p[i] = uint8_t(~p[i]);
}

void flip_rows(DibImage& dib)
{
    std::vector<uint8_t> tmp(std::size_t(dib.stride));
    for (int a = 0, b = dib.height() - 1; a < b; ++a, --b) {
        std::memcpy(tmp.data(), dib.storage_row(a), tmp.size());
        std::memcpy(dib.storage_row(a), dib.storage_row(b), tmp.size());
        std::memcpy(dib.storage_row(b), tmp.data(), tmp.size());
    }
}

// 32-bit pictures: bring every pixel to the library's layout (alpha in byte 0, blue, green,
// red in bytes 1-3), run the alpha step when asked, then go to 24 bits.
ImgStatus finish_32(DibImage& dib, const BmpReadOptions& options, BmpKeyResult* key)
{
    bool alpha_step = false;
    if (options.fixed_bgra) {
        // Blue, green, red, alpha in bytes 0-3, whatever the header says.
        alpha_step = options.alpha_step;
        for (int r = 0; r < dib.height(); ++r) {
            uint8_t* p = dib.storage_row(r);
            for (int32_t x = 0; x < dib.width(); ++x, p += 4) {
                const uint8_t b = p[0], g = p[1], red = p[2], a = p[3];
                p[0] = a;
                p[1] = b;
                p[2] = g;
                p[3] = red;
            }
        }
    } else {
        // By the masks: standard BGRX or BGRA, alpha first, or any bit fields. A file that
        // declares an alpha channel keeps its transparency through the alpha step.
        const Masks m = masks_of(dib);
        alpha_step = options.alpha_step && m.a != 0;
        for (int r = 0; r < dib.height(); ++r) {
            uint8_t* p = dib.storage_row(r);
            for (int32_t x = 0; x < dib.width(); ++x, p += 4) {
                const uint32_t v = get_le32(p);
                p[0] = channel(v, m.a);
                p[1] = channel(v, m.b);
                p[2] = channel(v, m.g);
                p[3] = channel(v, m.r);
            }
        }
    }
    if (alpha_step) {
        BgrTriple colour;
        const bool found = bool(dib_free_key_colour(dib, colour));
        if (key) {
            key->transparent = found;
            key->key = colour;
        }
        if (found) {
            for (int r = 0; r < dib.height(); ++r) {
                uint8_t* p = dib.storage_row(r);
                for (int32_t x = 0; x < dib.width(); ++x, p += 4) {
                    if (p[0] < options.alpha_threshold) {
                        p[1] = colour.b;
                        p[2] = colour.g;
                        p[3] = colour.r;
                    }
                }
            }
        }
    }
    return dib_to_24(dib);
}

// A 32-bit picture (alpha in byte 0, blue, green, red in bytes 1-3) as the standard file
// layout: blue, green, red and alpha in bytes 0-3. With any alpha in the picture the header
// is a version 4 header naming the alpha mask; a picture whose alpha is all zero has none
// and is written as plain blue, green, red, spare.
ImgStatus encode_32(const DibImage& dib, std::vector<uint8_t>& file)
{
    const int32_t w = dib.width(), h = dib.height();
    bool alpha = false;
    for (int r = 0; r < h && !alpha; ++r) {
        const uint8_t* p = dib.storage_row(r);
        for (int32_t x = 0; x < w; ++x)
            if (p[4 * std::size_t(x)] != 0) {
                alpha = true;
                break;
            }
    }
    const uint32_t header = alpha ? V4_HEADER_SIZE : DIB_HEADER_SIZE;
    const std::size_t stride = 4 * std::size_t(w);
    const std::size_t pixels = stride * std::size_t(h);
    try {
        file.assign(BMP_FILE_HEADER_SIZE + header + pixels, 0);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    uint8_t* f = file.data();
    f[0] = 'B';
    f[1] = 'M';
    put_le32(f + 2, uint32_t(file.size()));
    put_le32(f + 10, BMP_FILE_HEADER_SIZE + header);
    uint8_t* i = f + BMP_FILE_HEADER_SIZE;
    put_le32(i + DIB_BI_SIZE, header);
    put_le32(i + DIB_BI_WIDTH, uint32_t(w));
    put_le32(i + DIB_BI_HEIGHT, uint32_t(h));
    put_le16(i + DIB_BI_PLANES, 1);
    put_le16(i + DIB_BI_BITCOUNT, 32);
    put_le32(i + DIB_BI_COMPRESSION, alpha ? DIB_BI_BITFIELDS : DIB_BI_RGB);
    put_le32(i + DIB_BI_SIZEIMAGE, uint32_t(pixels));
    put_le32(i + DIB_BI_XPELS, uint32_t(dib.x_ppm()));
    put_le32(i + DIB_BI_YPELS, uint32_t(dib.y_ppm()));
    if (alpha) {
        put_le32(i + 40, 0x00FF0000);
        put_le32(i + 44, 0x0000FF00);
        put_le32(i + 48, 0x000000FF);
        put_le32(i + V4_ALPHA_MASK, 0xFF000000);
        put_le32(i + V4_COLOUR_SPACE, V4_SRGB);
    }
    uint8_t* o = i + header;
    for (int r = 0; r < h; ++r) {
        const uint8_t* p = dib.storage_row(r);
        for (int32_t x = 0; x < w; ++x, p += 4, o += 4) {
            o[0] = p[1];
            o[1] = p[2];
            o[2] = p[3];
            o[3] = p[0];
        }
    }
    return {};
}

}  // namespace

namespace {

// Walks the run-length codes from the bottom row up, handing every pixel to put (which
// drops those outside the picture) unless Write is false. True when the codes are complete:
// they reach the end-of-bitmap code, pass the top row or fill it before the data end.
template <bool Write, typename Put>
bool rle_walk(const uint8_t* code, const uint8_t* end, bool rle4, int64_t width, int64_t height,
              Put put)
{
    int64_t row = 0, col = 0;
    while (row < height) {
        if (end - code < 2)
            return row == height - 1 && col >= width;
        const uint8_t n = code[0], v = code[1];
        code += 2;
        if (n > 0) {
            if constexpr (Write)
                for (int k = 0; k < n; ++k)
                    put(row, col + k, rle4 ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
            col += n;
        } else if (v == 0) {
            ++row;
            col = 0;
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            if (end - code < 2)
                return row == height - 1 && col >= width;
            col += code[0];
            row += code[1];
            code += 2;
        } else {
            // An absolute run, padded to an even number of bytes.
            const int64_t bytes = rle4 ? (v + 1) / 2 : v;
            const int64_t padded = bytes + (bytes & 1);
            if (end - code < padded)
                return row == height - 1 && col >= width;
            if constexpr (Write)
                for (int k = 0; k < v; ++k) {
                    const uint8_t b = code[rle4 ? k / 2 : k];
                    put(row, col + k, rle4 ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
                }
            col += v;
            code += padded;
        }
    }
    return true;
}

}  // namespace

ImgStatus bmp_rle_decode(DibImage& dib)
{
    const uint32_t compression = dib.compression();
    if (dib.empty())
        return ImgError::NO_PICTURE;
    if (compression != DIB_BI_RLE8 && compression != DIB_BI_RLE4)
        return ImgError::WRONG_PICTURE;
    const bool rle4 = compression == DIB_BI_RLE4;
    const uint8_t* code = dib.packed.data() + dib.bits_offset;
    const uint8_t* end = dib.packed.data() + dib.packed.size();
    const int64_t width = dib.width(), height = dib.height();
    // The codes are checked before the picture is made: a few bytes of them cannot stand for
    // a picture of millions of pixels that they never complete.
    if (!rle_walk<false>(code, end, rle4, width, height, [](int64_t, int64_t, uint8_t) {}))
        return {ImgError::TRUNCATED, "the run-length data end before the picture is complete"};

    DibImage fresh;
    if (ImgStatus s = dib_block_alloc(fresh.packed, uint64_t(dib.size)); !s)
        return s;
    std::memcpy(fresh.packed.data(), dib.packed.data(), dib.bits_offset);
    put_le32(fresh.packed.data() + DIB_BI_COMPRESSION, DIB_BI_RGB);
    if (ImgStatus s = dib_set_pointers(fresh); !s)
        return s;
    rle_walk<true>(code, end, rle4, width, height, [&](int64_t row, int64_t col, uint8_t v) {
        if (col >= width || row >= height)
            return;
        uint8_t* p = fresh.storage_row(int(row));
        if (!rle4)
            p[col] = v;
        else if (col & 1)
            p[col >> 1] = uint8_t((p[col >> 1] & 0xF0) | (v & 0x0F));
        else
            p[col >> 1] = uint8_t((p[col >> 1] & 0x0F) | v << 4);
    });
    dib = std::move(fresh);
    return {};
}

ImgStatus bmp_decode(std::span<const uint8_t> file, DibImage& dib, const BmpReadOptions& options,
                     BmpKeyResult* key)
{
    dib_free(dib);
    if (key)
        *key = BmpKeyResult{};
    // The file header and the declared size against the caller's limits before anything
    // picture-sized is made. The info header's own faults and where the rows lie are the
    // block's checks below (dib_set_pointers), as for every picture in memory; they also take
    // pixels placed behind a gap.
    BmpHeader h;
    switch (bmp_probe(file, h, BmpProbeLimits{.sides = options.limits})) {
    case BmpProbeError::NOT_BMP: return ImgError::NOT_FORMAT;
    case BmpProbeError::SHORT: return ImgError::TRUNCATED;
    case BmpProbeError::FILE_SIZE:
        return h.file_size > file.size() ? ImgError::TRUNCATED : ImgError::HEADER;
    case BmpProbeError::PIXEL_OFFSET:
        return {ImgError::CORRUPT, "the pixel data start past the file's end"};
    case BmpProbeError::FILE_TOO_LARGE: return ImgError::TOO_LARGE;
    case BmpProbeError::EMPTY:
    case BmpProbeError::TOO_LARGE: return img_size_check(options.limits, h.width, h.rows());
    case BmpProbeError::NONE:
    case BmpProbeError::HEADER_SIZE:
    case BmpProbeError::BIT_DEPTH:
    case BmpProbeError::COMPRESSION:
    case BmpProbeError::PALETTE:
    case BmpProbeError::PIXEL_DATA: break;
    }

    // The list's room for the picture as it is held while read: a copy of the file's block at
    // its own depth (32-bit pictures become 24-bit ones after).
    if (ImgStatus s = img_limits_check(options.limits, h.width, h.rows(), h.bpp); !s)
        return s;
    DibImage fresh;
    if (ImgStatus s = dib_block_alloc_uninit(fresh.packed, file.size() - BMP_FILE_HEADER_SIZE); !s)
        return s;
    std::memcpy(fresh.packed.data(), file.data() + BMP_FILE_HEADER_SIZE, fresh.packed.size());

    // Top-down pictures (negative height) are turned bottom-up; compressed ones cannot be.
    const int32_t height = fresh.height();
    const bool top_down = height < 0;
    if (top_down) {
        const uint32_t compression = fresh.compression();
        if (compression == DIB_BI_RLE8 || compression == DIB_BI_RLE4)
            return {ImgError::UNSUPPORTED, "a top-down picture with run-length codes"};
        fresh.set_header_u32(DIB_BI_HEIGHT, uint32_t(-height));
    }
    if (ImgStatus s = dib_set_pointers(fresh); !s)
        return s;

    // Pixels placed further on than the table's end (bfOffBits beyond it) are moved up to it.
    if (h.pixel_offset > BMP_FILE_HEADER_SIZE) {
        const uint64_t at = uint64_t(h.pixel_offset) - BMP_FILE_HEADER_SIZE;
        const bool rle = fresh.compression() == DIB_BI_RLE8 || fresh.compression() == DIB_BI_RLE4;
        if (at > fresh.bits_offset && at <= fresh.packed.size() &&
            (rle || fresh.packed.size() - at >= fresh.size_image())) {
            fresh.packed.erase(fresh.packed.begin() + fresh.bits_offset,
                               fresh.packed.begin() + std::ptrdiff_t(at));
            if (ImgStatus s = dib_set_pointers(fresh); !s)
                return s;
        }
    }
    if (top_down)
        flip_rows(fresh);

    const int bpp = fresh.bpp();
    const uint32_t compression = fresh.compression();
    if (bpp == 1) {
        normalise_mono(fresh);
    } else if (compression == DIB_BI_RLE8 || compression == DIB_BI_RLE4) {
        if (ImgStatus s = bmp_rle_decode(fresh); !s)
            return s;
    } else if (bpp == 16) {
        if (compression == DIB_BI_BITFIELDS && !dib_is_rgb565(fresh)) {
            if (ImgStatus s = masked16_to_24(fresh); !s)
                return s;
        }
        if (ImgStatus s = dib_to_16(fresh, 0, nullptr); !s)
            return s;
    } else if (bpp == 32) {
        if (ImgStatus s = finish_32(fresh, options, key); !s)
            return s;
    }
    if (fresh.packed.size() > std::size_t(fresh.size))
        fresh.packed.resize(std::size_t(fresh.size), 0);
    dib = std::move(fresh);
    return {};
}

ImgStatus bmp_load_bytes(ImageList& list, std::span<const uint8_t> file,
                         const BmpReadOptions& options)
{
    BmpReadOptions with_alpha = options;
    with_alpha.alpha_step = true;
    BmpKeyResult key;
    if (ImgStatus s = bmp_decode(file, list.images[1], with_alpha, &key); !s)
        return s;
    if (key.transparent) {
        list.transparent = 1;
        list.key = key.key;
    }
    return {};
}

ImgStatus bmp_load(ImageList& list, const std::string& path, const BmpReadOptions& options)
{
    dib_free(list.images[1]);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file, DIB_MAX_BLOCK + BMP_FILE_HEADER_SIZE); !s)
        return s;
    return bmp_load_bytes(list, file, options);
}

ImgStatus bmp_read(DibImage& dib, const std::string& path)
{
    dib_free(dib);
    std::vector<uint8_t> file;
    if (ImgStatus s = modbmp_read_file(path, file, DIB_MAX_BLOCK + BMP_FILE_HEADER_SIZE); !s)
        return s;
    return bmp_decode(file, dib, BmpReadOptions{}, nullptr);
}

ImgStatus bmp_encode(const DibImage& dib, std::vector<uint8_t>& file)
{
    if (dib.empty() || dib.size <= 0 || std::size_t(dib.size) > dib.packed.size())
        return ImgError::NO_PICTURE;
    const uint32_t c = dib.compression();
    if (c == DIB_BI_RLE8 || c == DIB_BI_RLE4)
        return ImgError::WRONG_PICTURE;
    if (dib.bpp() == 32)
        return encode_32(dib, file);
    try {
        file.assign(BMP_FILE_HEADER_SIZE + std::size_t(dib.size), 0);
    } catch (const std::bad_alloc&) {
        return ImgError::NO_MEMORY;
    }
    file[0] = 'B';
    file[1] = 'M';
    put_le32(file.data() + 2, uint32_t(dib.size) + BMP_FILE_HEADER_SIZE);
    put_le32(file.data() + 10, BMP_FILE_HEADER_SIZE + uint32_t(dib.size) - dib.size_image());
    std::memcpy(file.data() + BMP_FILE_HEADER_SIZE, dib.packed.data(), std::size_t(dib.size));
    return {};
}

ImgStatus bmp_write(const DibImage& dib, const std::string& path)
{
    std::vector<uint8_t> file;
    if (ImgStatus s = bmp_encode(dib, file); !s)
        return s;
    // Through a temporary file, so a failed write never leaves a cut picture in place.
    return modbmp_write_file(path, file);
}
